/*
 * Reads whole model documents through a SystemBuilder into a TimedAutomataSystem and compares what
 * the system holds afterwards. The outcomes fall into three groups: models that load without
 * errors, faults of the model that are recorded as diagnostics while the call still succeeds, and
 * faults of the document that end the reading with a std::runtime_error. Small helpers flatten
 * templates, edges and processes into strings, so that one comparison covers content and order
 * together. The builder writes into the system it was given, so each case uses a fresh pair and
 * the system has to outlive the builder.
 */
#include "model/parser/xml_reader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>

#include "model/parser/system_builder.h"
#include "model/statement.h"
#include "model/timed_automata_system.h"
#include "model/type_exception.h"
#include "xml_test_support.h"

namespace QAMO {
namespace {

using testing::Diagnostic;
using testing::diagnostics;
using testing::loadXML;
using Diagnostics = std::vector<Diagnostic>;

// Adds no line breaks, so a fault's line in the document is one more than the breaks before it in
// the body. Documents whose root is left open or followed by something are written out by hand.
std::string nta(const std::string& body) {
    return "<nta>" + body + "</nta>";
}

// Walks to the template without a bounds check, so i must be below the number of templates. The
// reference points into the system and is valid no longer than it.
const template_t& templateAt(TimedAutomataSystem& system, size_t i) {
    return *std::next(system.getTemplates().begin(), i);
}

std::vector<std::string> locationNames(const template_t& t) {
    std::vector<std::string> names;
    for (const location_t& l : t.locations) names.push_back(l.symbol.getName());
    return names;
}

// Guard and update are written for each edge, and one without such a label shows the value 1
// there: an unlabelled edge from _k to _id7 reads "_k -> _id7 guard 1 update 1". The sync part is
// left out when it is empty. Of the select variables only the first is shown, so a second one
// would go unnoticed.
std::vector<std::string> edgeTexts(const template_t& t) {
    std::vector<std::string> texts;
    for (const edge_t& e : t.edges) {
        std::string text = e.source->symbol.getName() + " -> " + e.target->symbol.getName();
        if (e.select.getSize() > 0) text += " select " + e.select[0].getName();
        text += " guard " + e.guard.toString();
        if (!e.synchronisation.empty()) text += " sync " + e.synchronisation.toString();
        text += " update " + e.assignment.toString();
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> processNames(TimedAutomataSystem& system) {
    std::vector<std::string> names;
    for (const instance_t& p : system.getProcesses()) names.push_back(p.symbol.getName());
    return names;
}

// Returns a pointer into the declarations, or null when no function has the name. Callers assert
// on null before they look into the body.
const function_t* findFunction(const declarations_t& declarations, const std::string& name) {
    for (const function_t& f : declarations.functions) {
        if (f.symbol.getName() == name) return &f;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Classic models load whole

TEST(XMLReaderModels, FischersProtocolOverABoundedIdType) {
    auto system = std::make_unique<TimedAutomataSystem>();
    SystemBuilder builder(system.get());
    // A return of 0 says that the document was read to its end, not that the model is correct, so
    // the errors and warnings are checked separately.
    ASSERT_EQ(readXMLFile(testing::modelPath("fischer.xml").c_str(), &builder, true), 0);
    EXPECT_EQ(diagnostics(system->getErrors()), Diagnostics{});
    EXPECT_TRUE(system->getWarnings().empty());

    std::vector<std::string> globals;
    for (uint32_t i = 0; i < system->getGlobals().frame.getSize(); ++i) {
        globals.push_back(system->getGlobals().frame[i].getName());
    }
    // The frame starts with t(0), an entry that is also there in a model whose declarations hold
    // nothing but x and y. P is listed twice, so a frame can hold two symbols of one name and a
    // lookup by name alone would not tell them apart.
    EXPECT_EQ(globals, (std::vector<std::string>{"t(0)", "N", "id_t", "id", "P", "P"}));

    ASSERT_EQ(system->getTemplates().size(), 1u);
    const template_t& p = templateAt(*system, 0);
    EXPECT_EQ(p.symbol.getName(), "P");
    ASSERT_EQ(p.parameters.getSize(), 1u);
    // The type prints as nested terms from the outside in. The name id_t is kept as a label around
    // the range, and the upper bound stays the expression N instead of its value.
    EXPECT_EQ(p.parameters[0].getType().toString(),
              "(const (label id_t:(range (int) \"1\" \"N\")))");
    EXPECT_EQ(locationNames(p), (std::vector<std::string>{"wait", "req", "A", "cs"}));
    // The second location is req, since locations keep the order they are added in. The initial
    // one, A, is third, so the initial location cannot be taken from the front of the list.
    EXPECT_EQ(std::next(p.locations.begin())->invariant.toString(), "x <= k");
    EXPECT_EQ(p.initial.getName(), "A");
    EXPECT_EQ(edgeTexts(p), (std::vector<std::string>{
                                "A -> req guard id == 0 update x = 0",
                                "req -> wait guard x <= k update x = 0, id = pid",
                                "wait -> req guard id == 0 update x = 0",
                                "wait -> cs guard x > k && id == pid update 1",
                                "cs -> A guard 1 update id = 0",
                            }));
    EXPECT_EQ(processNames(*system), std::vector<std::string>{"P"});
    // P is listed as a process while it still has its parameter, and is therefore typed as a set
    // of processes instead of a single one.
    EXPECT_EQ(system->getProcesses().front().symbol.getType().getKind(), TYPE_PROCESS_SET);
    EXPECT_FALSE(system->hasPriorities());
}

TEST(XMLReaderModels, TrainGateWithChannelsRecordsFunctionsSelectsAndPriorities) {
    auto system = loadXML(testing::modelDocument("train_gate.xml"));
    EXPECT_EQ(diagnostics(system->getErrors()), Diagnostics{});

    ASSERT_EQ(system->getTemplates().size(), 3u);
    const template_t& train = templateAt(*system, 0);
    const template_t& gate = templateAt(*system, 1);
    const template_t& observer = templateAt(*system, 2);
    EXPECT_EQ(locationNames(train),
              (std::vector<std::string>{"Safe", "Appr", "Stop", "Start", "Cross"}));
    EXPECT_EQ(train.edges.size(), 7u);
    // Edges are picked by position, counted from 0, so an edge inserted earlier in the model file
    // shifts these two checks.
    EXPECT_EQ(edgeTexts(train)[2],
              "Appr -> Stop guard x <= 10 sync stop[id]? update trains[id].moving = 0");
    EXPECT_EQ(edgeTexts(train)[6], "Safe -> Safe guard 1 sync alarm? update 1");

    EXPECT_EQ(locationNames(gate),
              (std::vector<std::string>{"Free", "Occ", "Enqueued", "Release"}));
    // The committed and urgent flags are part of the location symbol's type, wrapped around the
    // plain location type. They are not separate fields of the location.
    EXPECT_EQ(std::next(gate.locations.begin(), 2)->symbol.getType().toString(),
              "(committed (location))");
    EXPECT_EQ(std::next(gate.locations.begin(), 3)->symbol.getType().toString(),
              "(urgent (location))");
    EXPECT_EQ(gate.initial.getName(), "Free");
    EXPECT_EQ(edgeTexts(gate), (std::vector<std::string>{
                                   "Free -> Occ select e guard len == 0 && !queued(e) sync "
                                   "appr[e]? update enqueue(e)",
                                   "Free -> Release guard len > 0 update 1",
                                   "Release -> Occ guard 1 sync go[front()]! update 1",
                                   "Occ -> Free select e guard e == front() sync leave[e]? "
                                   "update dequeue()",
                                   "Occ -> Enqueued select e guard 1 sync appr[e]? update "
                                   "enqueue(e)",
                                   "Enqueued -> Occ guard 1 sync stop[tail()]! update 1",
                               }));
    std::vector<std::string> functions;
    for (const function_t& f : gate.functions) functions.push_back(f.symbol.getName());
    EXPECT_EQ(functions,
              (std::vector<std::string>{"enqueue", "dequeue", "front", "tail", "queued"}));
    const function_t* dequeue = findFunction(gate, "dequeue");
    ASSERT_NE(dequeue, nullptr);
    ASSERT_NE(dequeue->body, nullptr);
    EXPECT_EQ(dequeue->variables.size(), 1u);
    std::vector<Statement*> body(dequeue->body->begin(), dequeue->body->end());
    // This has to be an ASSERT: it leaves the test when the size is wrong, where an EXPECT would
    // go on and read body[1] out of range.
    ASSERT_EQ(body.size(), 3u);
    EXPECT_NE(dynamic_cast<WhileStatement*>(body[1]), nullptr);
    const function_t* queued = findFunction(gate, "queued");
    ASSERT_NE(queued, nullptr);
    EXPECT_NE(dynamic_cast<ForStatement*>(*queued->body->begin()), nullptr);
    EXPECT_TRUE(queued->body->returns());

    const function_t* moving = findFunction(system->getGlobals(), "moving");
    ASSERT_NE(moving, nullptr);
    ASSERT_EQ(moving->variables.size(), 2u);  // count and the iteration's i
    // The iteration's variable comes last in the list and is typed as a constant, unlike an
    // ordinary local variable.
    EXPECT_EQ(moving->variables.back().symbol.getType().getKind(), CONSTANT);
    EXPECT_NE(dynamic_cast<IterationStatement*>(*moving->body->begin()), nullptr);

    const variable_t* trains = nullptr;
    for (const variable_t& v : system->getGlobals().variables) {
        if (v.symbol.getName() == "trains") trains = &v;
    }
    ASSERT_NE(trains, nullptr);
    EXPECT_EQ(trains->initialiser.getKind(), LIST);
    // Four entries make 3 the last index. The type of an entry carries the field names of the
    // record, so a label can be read from the value as well as from the declared type, once
    // stripArray has taken the array off.
    EXPECT_EQ(trains->initialiser.getSize(), 4u);
    EXPECT_EQ(trains->initialiser[3].getType().getRecordLabel(0), "speed");
    EXPECT_EQ(trains->symbol.getType().stripArray().getRecordLabel(1), "moving");

    EXPECT_EQ(observer.parameters[0].getType().getKind(), TYPE_REF);
    EXPECT_EQ(processNames(*system), (std::vector<std::string>{"Train", "watch", "gate"}));
    // Train and watch share the lowest level and gate is one above them. A process is asked for by
    // its name, and 0 is a real level here.
    EXPECT_EQ(system->getProcPriority("Train"), 0);
    EXPECT_EQ(system->getProcPriority("watch"), 0);
    EXPECT_EQ(system->getProcPriority("gate"), 1);
    EXPECT_EQ(system->getDefaultChanPriority(), 1);
    std::vector<std::string> chanPriorities;
    for (const chan_priority_t& c : system->getChanPriorities()) {
        chanPriorities.push_back(c.channel.toString() + "@" + std::to_string(c.level));
    }
    // The default level is 1, so leave at 0 ranks below the channels that are not listed, and go
    // at 2 ranks above them.
    EXPECT_EQ(chanPriorities, (std::vector<std::string>{"leave@0", "go@2"}));
}

// ---------------------------------------------------------------------------
// Faults of the model, each at its path, line and column

struct BrokenDocument {
    // Shown by SCOPED_TRACE when a case fails. It has no part in the comparison.
    const char* name;
    std::string xml;
    // The complete list in the order of reporting, so an error too many fails the case just as a
    // missing one does. Lines count from 1 and columns from 0, both within the text of the element
    // and not within the document.
    Diagnostics expected;
};

// A valid template on a single line, with id a and name A. Cases add it when the fault lies
// elsewhere, and its lack of line breaks keeps their line numbers simple.
const std::string simpleTemplate =
    "<template><name>P</name><location id='a'><name>A</name></location>"
    "<init ref='a'/></template>";

std::vector<BrokenDocument> brokenDocuments() {
    return {
        {"missing system", nta("<imports/>"), {{"/nta", 1, 0, "Missing system tag"}}},
        {"syntax error in the declarations",
         nta("<declaration>int x</declaration><system>system;</system>"),
         {{"/nta/declaration", 1, 4, "syntax error, unexpected $end, expecting ';' or ','"},
          {"/nta/system", 1, 6, "syntax error, unexpected ';', expecting T_ID"}}},
        {"lines and columns count within the text",
         nta("<declaration>int x;\nint y;\n  int z = w;</declaration>" + simpleTemplate +
             "<system>system P;</system>"),
         {{"/nta/declaration", 3, 10, "Unknown identifier: w"}}},
        {"name checks",
         nta("<template><name> 1P </name><location id='a'><name>int</name></location>"
             "<location id='b'><name>P 1</name></location><location id='c'><name>while</name>"
             "</location><init ref='c'/></template><system>system _1;</system>"),
         {{"/nta/template[1]/name", 1, 0, "Invalid identifier"},
          {"/nta/template[1]/location[1]/name", 1, 0, "Keywords are not allowed here"},
          {"/nta/template[1]/location[2]/name", 1, 0, "Invalid identifier"},
          {"/nta/system", 1, 7, "No such process: _1"}}},
        {"missing initial locations",
         nta("<template><name>P</name><location id='a'/></template>"
             "<template><name>Q</name><location id='b'/><init/></template>"
             "<system>system P, Q;</system>"),
         {{"/nta/template[1]", 1, 0, "Missing initial state"},
          {"/nta/template[2]", 1, 0, "Missing initial state"}}},
        {"location without an id",
         nta("<template><name>P</name><location><name>A</name></location>"
             "<location id='b'/><init ref='b'/></template><system>system P;</system>"),
         {{"/nta/template[1]/location[1]", 1, 0, "Missing id attribute"}}},
        {"duplicate location",
         nta("<template><name>P</name><location id='a'><name>A</name></location>"
             "<location id='b'><name>A</name><urgent/></location><init ref='a'/></template>"
             "<system>system P;</system>"),
         {{"/nta/template[1]/location[2]", 1, 0, "Duplicate definition of A"}}},
        {"an edge to a location of another template",
         nta(simpleTemplate +
             "<template><name>Q</name><location id='q'/><init ref='q'/>"
             "<transition><source ref='q'/><target ref='a'/><label kind='guard'>1</label>"
             "</transition><transition><source ref='q'/><target ref='q'/></transition>"
             "</template><system>system P, Q;</system>"),
         {{"/nta/template[2]/transition[1]", 1, 0, "No such location (destination)"}}},
        {"a template inside a template",
         nta("<template><name>P</name><declaration>int v;\nprocess Q() { state X; init X; }"
             "</declaration><location id='a'/><init ref='a'/></template>"
             "<system>system P, Q;</system>"),
         {{"/nta/template[1]/declaration", 2, 0,
           "Templates cannot be declared inside a template"}}},
        {"a declaration split by comments",
         nta("<declaration>int x;<!-- a\ncomment -->int y = z;<?note here\n?>int w = q;"
             "</declaration><system>system;</system>"),
         {{"/nta/declaration", 2, 19, "Unknown identifier: z"},
          {"/nta/declaration", 3, 10, "Unknown identifier: q"},
          {"/nta/system", 1, 6, "syntax error, unexpected ';', expecting T_ID"}}},
        {"texts of labels",
         nta("<template><name>P</name><declaration>clock x;</declaration><location id='a'>"
             "<label kind='invariant'>x &lt;</label></location><init ref='a'/><transition>"
             "<source ref='a'/><target ref='a'/><label kind='guard'/>"
             "<label kind='comments'>what y</label><label kind='assignment'>y = 1</label>"
             "</transition></template><system>system P;</system>"),
         {{"/nta/template[1]/location[1]/label[1]", 1, 2, "syntax error, unexpected $end"},
          {"/nta/template[1]/transition[1]/label[3]", 1, 0, "Unknown identifier: y"}}},
    };
}

TEST(XMLReaderFaults, AreReportedAtTheirDocumentPathLineAndColumn) {
    for (const BrokenDocument& document : brokenDocuments()) {
        SCOPED_TRACE(document.name);
        auto system = loadXML(document.xml);
        // Reading goes on after a fault of the model, so one document can give several errors. The
        // name checks, for example, give three from the template and a fourth from the system
        // line.
        EXPECT_EQ(diagnostics(system->getErrors()), document.expected);
    }
}

TEST(XMLReaderFaults, AnInvariantThatDoesNotParseIsNoInvariant) {
    auto system =
        loadXML(nta("<template><name>P</name><declaration>clock x;</declaration><location id='a'>"
                    "<label kind='invariant'>x &lt;</label></location><init ref='a'/></template>"
                    "<system>system P;</system>"));
    // The half that could be scanned, "x <", leaves nothing behind. Code that uses an invariant
    // has to expect an empty expression here.
    EXPECT_TRUE(templateAt(*system, 0).locations.front().invariant.empty());
}

TEST(XMLReaderFaults, ATemplateInsideATemplateKeepsItsLocationsApart) {
    auto system = loadXML(
        nta("<template><name>P</name><declaration>process Q() { state X; init X; }"
            "</declaration><location id='a'><name>A</name></location><init ref='a'/></template>"
            "<system>system P, Q;</system>"));
    // Q is an error where it stands, yet it is kept as a template of its own after P, and the
    // system line can name it as a process.
    ASSERT_EQ(system->getTemplates().size(), 2u);
    // Location a is read after Q has ended, so it must go to P again. Were Q still the current
    // template, A would turn up next to X.
    EXPECT_EQ(locationNames(templateAt(*system, 0)), std::vector<std::string>{"A"});
    EXPECT_EQ(templateAt(*system, 0).initial.getName(), "A");
    EXPECT_EQ(locationNames(templateAt(*system, 1)), std::vector<std::string>{"X"});
    EXPECT_EQ(processNames(*system), (std::vector<std::string>{"P", "Q"}));
}

TEST(XMLReaderFaults, LocationsAreNamedByTheirIdWhenUnnamed) {
    auto system =
        loadXML(nta("<template><name> P1 </name><location id='id7'/><location id='k'><name>3</name>"
                    "</location><init ref='id7'/><transition><source ref='k'/><target ref='id7'/>"
                    "</transition></template><system>system P1;</system>"));
    const template_t& p = templateAt(*system, 0);
    EXPECT_EQ(p.symbol.getName(), "P1");
    // The fallback name is an underscore followed by the id. Location k does have a name, but 3 is
    // no identifier, so it is reported and then replaced in the same way. The spaces around P1 are
    // dropped before the name is checked.
    EXPECT_EQ(locationNames(p), (std::vector<std::string>{"_id7", "_k"}));
    // The transition refers to k and id7, so references go by the id and are not affected by the
    // name a location ends up with.
    EXPECT_EQ(edgeTexts(p), std::vector<std::string>{"_k -> _id7 guard 1 update 1"});
    EXPECT_EQ(diagnostics(system->getErrors()),
              (Diagnostics{{"/nta/template[1]/location[2]/name", 1, 0, "Invalid identifier"}}));
}

TEST(XMLReaderFaults, AReferenceResolvesToTheLastLocationWithThatId) {
    auto system =
        loadXML(nta("<template><name>P</name><location id='a'><name>A</name></location>"
                    "<location id='a'><name>B</name></location><init ref='a'/></template>"
                    "<system>system P;</system>"));
    // Both locations stay legal because their names differ. The second one takes over the id, so a
    // reference written after both reaches B.
    EXPECT_EQ(templateAt(*system, 0).initial.getName(), "B");
}

// The reading stops at the first element out of its place; later steps find
// nothing and the system line is missing.
TEST(XMLReaderFaults, AnElementOutOfOrderEndsTheTemplate) {
    // The urgent flag has to come before the committed one. Here urgent is found after it, and the
    // location is not read any further.
    const std::string flagsOutOfOrder =
        nta("<template><name>P</name><location id='a'><committed/><urgent/></location>"
            "<location id='b'/><init ref='a'/></template><system>system P;</system>");
    // A location takes one label at this place, and a label of kind comments uses it up. The
    // invariant is then an element out of its place.
    const std::string secondLabel =
        nta("<template><name>P</name><location id='a'><label kind='comments'>c</label>"
            "<label kind='invariant'>true</label></location><init ref='a'/></template>"
            "<system>system P;</system>");
    for (const std::string& xml : {flagsOutOfOrder, secondLabel}) {
        auto system = loadXML(xml);
        // The two errors follow from the stop: init is never reached, so the template has no
        // initial state, and the system element is not found where the reader still stands.
        EXPECT_EQ(diagnostics(system->getErrors()),
                  (Diagnostics{{"/nta/template[1]", 1, 0, "Missing initial state"},
                               {"/nta", 1, 0, "Missing system tag"}}));
        // Location a was added before the stop and stays. Location b comes after it and is
        // missing.
        EXPECT_EQ(templateAt(*system, 0).locations.size(), 1u);
    }
}

TEST(XMLReaderFaults, ShortEmptyElementsArePassedOverOrReadAsEmpty) {
    auto system = loadXML(
        nta("<declaration/><template/><template><name/><parameter/><declaration/>"
            "<location id='a'/><init ref='a'/><transition/><transition><source ref='a'/>"
            "<target ref='a'/><label/><label kind='guard'/><nail/><nail x='1'/></transition>"
            "</template><instantiation/><system>system _a;</system>"));
    // The bare template element adds nothing, while the one with an empty name is a template
    // called "". The bare transition is passed over likewise, which leaves one edge.
    EXPECT_EQ(system->getTemplates().size(), 1u);
    EXPECT_EQ(templateAt(*system, 0).symbol.getName(), "");
    EXPECT_EQ(templateAt(*system, 0).edges.size(), 1u);
    // None of the short elements is reported, not even the label without a kind. The system line
    // is the sole source of an error.
    EXPECT_EQ(diagnostics(system->getErrors()),
              (Diagnostics{{"/nta/system", 1, 7, "No such process: _a"}}));

    // An empty system element counts as present. Its text is parsed as empty and gives a syntax
    // error at column 0, not the missing system tag of a document without one.
    auto empty = loadXML(nta("<system/>"));
    EXPECT_EQ(diagnostics(empty->getErrors()),
              (Diagnostics{{"/nta/system", 1, 0, "syntax error, unexpected $end"}}));
}

TEST(XMLReaderFaults, NothingAfterTheSystemElementIsRead) {
    for (const char* rest : {"<bogus/><oops>text</oops>", "text<!-- c --><label/>"}) {
        // An unknown element such as bogus throws when it stands before the system element. That
        // these documents load shows that the reader does not look past it.
        auto system =
            loadXML("<nta>" + simpleTemplate + "<system>system P;</system>" + rest + "</nta>");
        EXPECT_EQ(system->getProcesses().size(), 1u);
        EXPECT_TRUE(system->getErrors().empty());
    }
    // Nor after the system element's text, split by a comment or not.
    for (const char* system : {"system P;<foo>x</foo>", "system<!-- c --> P;<foo/>"}) {
        // The text of the system element comes first here. Without text before it, an unknown
        // element inside system is a structural fault and throws.
        auto model = loadXML("<nta>" + simpleTemplate + "<system>" + system + "</system></nta>");
        EXPECT_EQ(model->getProcesses().size(), 1u);
        EXPECT_TRUE(model->getErrors().empty());
    }
}

// A builder whose scanner query fails, as a fatal scanner error would: the
// exception leaves the parse and ends the template step.
class FailingBuilder : public SystemBuilder {
  public:
    using SystemBuilder::SystemBuilder;
    bool isType(const char* name) override {
        // Other names get the real answer, which the parser needs to take T for a type. The
        // failure thus comes in the middle of a declaration, with the template's scope open.
        if (std::string(name) == "boom") throw TypeException("scanner failed at boom");
        return SystemBuilder::isType(name);
    }
};

TEST(XMLReaderFaults, AFailingTemplateStepStillEndsItsTemplate) {
    TimedAutomataSystem system;
    FailingBuilder builder(&system);
    std::string xml =
        nta("<template><name>P</name><declaration>typedef int T; T boom;</declaration>"
            "<location id='a'/><init ref='a'/></template><system>system P;</system>");
    // The exception does not reach the caller. It becomes a diagnostic, and the call returns 0 as
    // for a readable document.
    ASSERT_EQ(readXMLBuffer(xml.c_str(), &builder, true), 0);
    // In "typedef int T; T boom;" the name boom starts at column 17. There is no error about a
    // missing initial state, since the step was left before that check, and the system element is
    // not found afterwards.
    EXPECT_EQ(diagnostics(system.getErrors()),
              (Diagnostics{{"/nta/template[1]/declaration", 1, 17, "scanner failed at boom"},
                           {"/nta", 1, 0, "Missing system tag"}}));
    EXPECT_FALSE(builder.isType("T"));  // the template's scope is closed
}

// ---------------------------------------------------------------------------
// Structural faults end the reading

struct StructuralFault {
    std::string xml;
    // The whole text of the exception. Null stands for a document that must be read without an
    // exception and without diagnostics.
    const char* message;
};

TEST(XMLReaderStructure, FaultsOfTheDocumentThrow) {
    // Leaves the transition and the template open, so each case adds its own contents and end
    // tags.
    const std::string transitionStart =
        "<template><name>P</name><location id='a'/><init ref='a'/><transition>";
    // The message depends on what is found in place of the expected element. After the source, a
    // label gives "Missing target element", while an end tag right away gives "Unexpected end of
    // XML document". At the root, system is a known name and gives "Missing nta element", but
    // model is not in the table and gives "Unknown tag in XML file". A reference fails alike
    // whether its id is unknown or its ref attribute is absent.
    std::vector<StructuralFault> faults = {
        {"<system/>", "Missing nta element"},
        {"<!-- a model --><template><nta/></template>", "Missing nta element"},
        {"<model><nta/></model>", "Unknown tag in XML file"},
        {"<nta/>", "Unexpected end of XML document"},
        {"<nta><declaration>int x;</declaration></nta>", "Unexpected end of XML document"},
        {"<nta><declaration>int x;</nta>", "Unexpected end of XML document"},
        {"", "Unexpected end of XML document"},
        {"<nta><declaration/><bogus/><system/></nta>", "Unknown tag in XML file"},
        {"<nta><system><bogus/></system></nta>", "Unknown tag in XML file"},
        {nta(transitionStart + "<label kind='guard'>1</label></transition></template>"),
         "Missing source element"},
        {nta(transitionStart + "<source ref='a'/><label kind='guard'>1</label></transition>"
                               "</template>"),
         "Missing target element"},
        {nta(transitionStart + "<source ref='a'/></transition></template>"),
         "Unexpected end of XML document"},
        {nta(simpleTemplate + "<system>system P;"), "Unexpected end of XML document"},
        {nta(transitionStart + "<source ref='a'/><target ref='b'/></transition></template>"),
         "Missing reference"},
        {nta(transitionStart + "<source/><target ref='a'/></transition></template>"),
         "Missing reference"},
        {nta("<template><name>P</name><location id='a'/><init ref='x'/></template>"),
         "Missing reference"},
    };
    for (const StructuralFault& fault : faults) {
        SCOPED_TRACE(fault.xml);
        TimedAutomataSystem system;
        SystemBuilder builder(&system);
        try {
            readXMLBuffer(fault.xml.c_str(), &builder, true);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), fault.message);
        }
    }
}

// Texts and names at and beyond libxml2's limits, and entity and character
// faults: each refused with a message saying what is wrong and where, and
// libxml2 itself silent on standard error.
TEST(XMLReaderStructure, FaultsLibxmlFindsAreNamedQuietly) {
    const std::string rest =
        "<template><name>P</name><location id='a'/><init ref='a'/>"
        "</template><system>system P;</system>";
    const auto declaration = [&](const std::string& text) {
        return nta("\n\n<declaration>" + text + "</declaration>" + rest);
    };
    // The two slashes open a line comment of the model language, so the filling behind them is not
    // parsed as a declaration and only the length of the text counts.
    const std::string comment = "int a; //";
    // The prefix has 9 characters and 9999991 are filled in, which makes exactly 10000000. This is
    // still accepted, and the next case adds one more to go over.
    const std::string lineOfLimit = comment + std::string(10000000 - comment.size(), 'x');
    // Limits are tried on both sides: a name of 50000 characters gets as far as being an unknown
    // tag, and one of 50001 is refused for its length. The nested entities grow tenfold at each
    // step, from 10 characters for a to 10000000 for g. The predefined entities and character
    // references are read as usual, so &#49; gives the digit 1.
    std::vector<StructuralFault> faults = {
        {declaration(lineOfLimit), nullptr},
        {declaration(lineOfLimit + "x"),
         "Text longer than 10000000 characters in XML document at line 3"},
        {nta("\n\n<" + std::string(50000, 'n') + "/>"), "Unknown tag in XML file"},
        {nta("\n\n<" + std::string(50001, 'n') + "/>"),
         "Name longer than 50000 characters in XML document at line 3"},
        {nta("\n\n<!--" + std::string(10000001, 'c') + "-->" + rest),
         "Markup too long in XML document at line 3 (the limit is 10000000 characters)"},
        {declaration("int a = 1 &lt; 2 &amp;&amp; 2 &gt; 1; int b = &#49;;"), nullptr},
        {declaration("int a = &undefined;"),
         "Unsupported entity reference in XML document at line 3"},
        // Found while the entities declared on line 1 are expanded.
        {"<!DOCTYPE nta [<!ENTITY a '&b;'><!ENTITY b '&a;'>]>" + declaration("&a;"),
         "Unsupported entity reference in XML document at line 1"},
        {"<!DOCTYPE nta [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
         "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
         "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
         "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>]>" +
             declaration("&g;"),
         "Unsupported entity reference in XML document at line 1"},
        {"<!DOCTYPE nta [<!ENTITY a SYSTEM 'file:///etc/hostname'>]>" +
             nta("\n\n<template><name>P</name><location id='&a;'/>"),
         "Unsupported entity reference in XML document at line 3"},
        {nta(rest + "\n\n<system>system P;&undefined;</system>"),
         "Unsupported entity reference in XML document at line 3"},
        {declaration("bool b = true && false;"),
         "Malformed entity reference in XML document at line 3 (write & as &amp;)"},
        {declaration("int a = &amp"),
         "Malformed entity reference in XML document at line 3 (write & as &amp;)"},
        {declaration("int a = &#0;"), "Invalid character in XML document at line 3"},
        {declaration("int a = \x01;"), "Invalid character in XML document at line 3"},
    };
    for (const StructuralFault& fault : faults) {
        // Some of these documents have ten million characters, so the trace shows just their
        // start.
        SCOPED_TRACE(fault.xml.substr(0, 200));
        TimedAutomataSystem system;
        SystemBuilder builder(&system);
        ::testing::internal::CaptureStderr();
        try {
            readXMLBuffer(fault.xml.c_str(), &builder, true);
            // Fails when an exception was expected but none came. In the opposite case the
            // comparison with null in the handler fails and prints the message.
            EXPECT_EQ(fault.message, nullptr) << "no exception";
            EXPECT_EQ(diagnostics(system.getErrors()), Diagnostics{});
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), fault.message);
        }
        // Reached with and without an exception, so the capture is ended before the next round
        // begins one. GoogleTest allows one capture of standard error at a time.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST(XMLReaderStructure, WhatWasReadBeforeAFaultStays) {
    TimedAutomataSystem system;
    SystemBuilder builder(&system);
    std::string xml = nta("<declaration>int x = y;</declaration>" + simpleTemplate + "<bad/>");
    // The unknown element comes last on purpose: the declaration and the template before it have
    // been handed to the builder by then, and nothing is rolled back.
    EXPECT_THROW(readXMLBuffer(xml.c_str(), &builder, true), std::runtime_error);
    EXPECT_EQ(diagnostics(system.getErrors()),
              (Diagnostics{{"/nta/declaration", 1, 8, "Unknown identifier: y"}}));
    EXPECT_EQ(system.getTemplates().size(), 1u);
}

TEST(XMLReaderStructure, NoReaderForNoText) {
    TimedAutomataSystem system;
    SystemBuilder builder(&system);
    // No text and no file are answered with -1. An empty text is different: it is a document that
    // ends too early, and throws.
    EXPECT_EQ(readXMLBuffer(nullptr, &builder, true), -1);
    EXPECT_EQ(readXMLFile("/nonexistent/model.xml", &builder, true), -1);
    EXPECT_FALSE(system.hasPositions());
}

// A NUL byte would end the text libxml2 is given: what follows it, a model
// or trailing text, would be dropped unseen. The whole text is refused
// instead, before anything is read, with the line of the byte, also when
// the NUL comes from converting the text to UTF-8.
TEST(XMLReaderStructure, ANulByteRefusesTheDocument) {
    using namespace std::string_literals;
    const std::string model = nta(simpleTemplate + "<system>system P;</system>");
    const std::vector<std::string> documents = {
        model + "\n\n\0trailing text"s,
        "<nta>\n\n<declaration>int a;\0int b;</declaration></nta>"s,
        "<nta\n\n\0>"s + model.substr(4),
        "\n\n\0"s,
        // Written by the converter of the document's encoding.
        "<?xml version='1.0' encoding='UTF-7'?>\n<nta>\n+AAA-</nta>"s,
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(::testing::PrintToString(document));
        TimedAutomataSystem system;
        SystemBuilder builder(&system);
        try {
            // The length has to be passed along. The form that takes just a pointer stops at the
            // first NUL and could not see it.
            readXMLBuffer(document.data(), document.size(), &builder, true);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid character in XML document at line 3");
        }
        EXPECT_FALSE(system.hasPositions());
    }
    // Up to the NUL, the first document is a model that reads.
    TimedAutomataSystem system;
    SystemBuilder builder(&system);
    // c_str() without a length ends at the NUL, leaving the model and two line breaks. It reads
    // without errors, so the refusal above is due to the NUL alone.
    EXPECT_EQ(readXMLBuffer(documents.front().c_str(), &builder, true), 0);
    EXPECT_FALSE(system.hasErrors());
}

TEST(XMLReaderStructure, EntitiesAreNeverExpandedNorLoaded) {
    // An external entity would read a file, an internal one could multiply the
    // document: neither is substituted, and a reference in a text is reported
    // while the text around it is read on.
    std::string xml =
        "<?xml version='1.0'?><!DOCTYPE nta [<!ENTITY secret SYSTEM 'file:///etc/hostname'>"
        "<!ENTITY a 'int leaked;'>]><nta><declaration>int x;&secret;&a;int y = z;"
        "</declaration><system>system;</system></nta>";
    auto system = loadXML(xml);
    std::vector<std::string> globals;
    for (const variable_t& v : system->getGlobals().variables) {
        globals.push_back(v.symbol.getName());
    }
    // The name leaked is absent, so the declaration inside entity a was not put into the text. x
    // and y on either side of the references are there.
    EXPECT_EQ(globals, (std::vector<std::string>{"t(0)", "x", "y"}));
    // Two references in one text give a single error at column 0. They still count for the columns
    // at their written length: "int x;" takes 6, &secret; 8 and &a; 3, so int starts at 17 and z
    // is at 25.
    EXPECT_EQ(diagnostics(system->getErrors()),
              (Diagnostics{{"/nta/declaration", 1, 0, "Entity references are not supported"},
                           {"/nta/declaration", 1, 25, "Unknown identifier: z"},
                           {"/nta/system", 1, 6, "syntax error, unexpected ';', expecting T_ID"}}));
}

}  // namespace
}  // namespace QAMO
