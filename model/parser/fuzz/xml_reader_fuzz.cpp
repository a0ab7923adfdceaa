// libFuzzer target over the XML model reader with the system builder behind it.
// The first byte of an input chooses the syntax and what the rest is: a whole
// document, or the text of one element or label of a well-formed model, so that
// the builder is driven through every sub-language of the grammar.
//
// A structural fault of the document (std::runtime_error) is an answer, not a
// finding; anything else that leaves the reader is. After every document it checks
// what the builder made: each edge joins two locations of its own template, and
// every location is declared in its template's scope.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "model/parser/system_builder.h"
#include "model/parser/xml_reader.h"
#include "model/timed_automata_system.h"
#include "model/type_exception.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "xml_reader_fuzz: %s\n", what);
    std::abort();
}

// The texts of a small model; one of them is replaced by the fuzzed text.
enum Slot {
    GLOBALS,
    PARAMETERS,
    LOCALS,
    INVARIANT,
    SELECT,
    GUARD,
    SYNC,
    UPDATE,
    INSTANTIATION,
    SYSTEM,
    SLOTS
};

const char* const defaults[SLOTS] = {"int v; chan c[2]; typedef int[0,1] id_t;",
                                     "const id_t p",
                                     "clock x; int f(int a) { return a + p; }",
                                     "x <= 3",
                                     "e : id_t",
                                     "x > 1 && f(e) > 0",
                                     "c[e]!",
                                     "x = 0, v = f(v)",
                                     "Q = P(1);",
                                     "system P, Q;"};

std::string escaped(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '<') {
            result += "&lt;";
        } else if (c == '&') {
            result += "&amp;";
        } else {
            result += c;
        }
    }
    return result;
}

std::string modelWith(Slot slot, const std::string& text) {
    std::string t[SLOTS];
    for (int i = 0; i < SLOTS; ++i) t[i] = escaped(i == slot ? text : defaults[i]);
    return "<nta><declaration>" + t[GLOBALS] + "</declaration><template><name>P</name>" +
           "<parameter>" + t[PARAMETERS] + "</parameter><declaration>" + t[LOCALS] +
           "</declaration><location id='a'><name>A</name><label kind='invariant'>" + t[INVARIANT] +
           "</label></location><location id='b'><name>B</name><committed/>" +
           "</location><init ref='a'/><transition><source ref='a'/><target ref='b'/>" +
           "<label kind='select'>" + t[SELECT] + "</label><label kind='guard'>" + t[GUARD] +
           "</label><label kind='synchronisation'>" + t[SYNC] +
           "</label><label kind='assignment'>" + t[UPDATE] +
           "</label></transition><transition><source ref='b'/><target ref='a'/></transition>" +
           "</template><instantiation>" + t[INSTANTIATION] + "</instantiation><system>" +
           t[SYSTEM] + "</system></nta>";
}

bool ownsLocation(const QAMO::template_t& templ, const QAMO::location_t* location) {
    for (const QAMO::location_t& own : templ.locations) {
        if (&own == location) return true;
    }
    return false;
}

void checkModel(QAMO::TimedAutomataSystem& system) {
    for (const QAMO::template_t& templ : system.getTemplates()) {
        for (const QAMO::location_t& location : templ.locations) {
            if (location.symbol.getFrame() != templ.frame) fail("location outside its template");
        }
        for (const QAMO::edge_t& edge : templ.edges) {
            if (!ownsLocation(templ, edge.source) || !ownsLocation(templ, edge.target)) {
                fail("edge to a location of another template");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const bool newSyntax = (flags & 1) == 0;
    const int mode = (flags >> 1) % (SLOTS + 1);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // A text for one slot ends at its first NUL, as a C string would, so the
    // slot's language is fuzzed rather than the refusal of NUL bytes; a whole
    // document is read as it is.
    if (mode < SLOTS) {
        text.resize(std::char_traits<char>::length(text.c_str()));
        text = modelWith(static_cast<Slot>(mode), text);
    }

    QAMO::TimedAutomataSystem system;
    {
        QAMO::SystemBuilder builder(&system);
        try {
            QAMO::readXMLBuffer(text.data(), text.size(), &builder, newSyntax);
        } catch (const std::logic_error& e) {
            fail(e.what());
        } catch (const QAMO::TypeException& e) {
            fail(e.what());  // the reader reports these as faults of the model
        } catch (const std::runtime_error&) {
            // A structural fault of the document: reported, and the model is dropped.
        }
    }
    checkModel(system);
    return 0;
}
