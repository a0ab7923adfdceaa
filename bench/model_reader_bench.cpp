// Reading model documents: one pass over the document, every label text
// parsed into the model. The cost per transition should not grow with the
// number of transitions a template already has.

#include <benchmark/benchmark.h>

#include <string>

#include "model/parser/system_builder.h"
#include "model/parser/xml_reader.h"
#include "model/timed_automata_system.h"

namespace {

// A ring of `locations` locations with `transitions` edges between them,
// each guarded, synchronised and updated.
std::string ringModel(int locations, int transitions) {
    std::string xml =
        "<nta><declaration>const int N = 8; typedef int[0,N-1] id_t; chan c[N]; int v;"
        "</declaration><template><name>P</name><parameter>const id_t id</parameter>"
        "<declaration>clock x;</declaration>";
    for (int i = 0; i < locations; ++i) {
        std::string id = std::to_string(i);
        xml += "<location id='l" + id + "'><name>L" + id +
               "</name><label kind='invariant'>x &lt;= 10</label></location>";
    }
    xml += "<init ref='l0'/>";
    for (int i = 0; i < transitions; ++i) {
        std::string source = std::to_string(i % locations);
        std::string target = std::to_string((i + 1) % locations);
        xml += "<transition><source ref='l" + source + "'/><target ref='l" + target +
               "'/><label kind='select'>e : id_t</label><label kind='guard'>x &gt;= 1 &amp;&amp; "
               "v != e</label><label kind='synchronisation'>c[e]!</label>"
               "<label kind='assignment'>x = 0, v = e</label><nail x='1' y='2'/></transition>";
    }
    xml += "</template><system>system P;</system></nta>";
    return xml;
}

void BM_ReadRingModel(benchmark::State& state) {
    int transitions = static_cast<int>(state.range(0));
    std::string xml = ringModel(64, transitions);
    for (auto _ : state) {
        QAMO::TimedAutomataSystem system;
        QAMO::SystemBuilder builder(&system);
        QAMO::readXMLBuffer(xml.c_str(), &builder, true);
        if (system.hasErrors()) state.SkipWithError("the model has errors");
        benchmark::DoNotOptimize(system.getTemplates().front().edges.size());
    }
    state.SetItemsProcessed(state.iterations() * transitions);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ReadRingModel)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
