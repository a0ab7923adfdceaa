/*
 * Builds small models through TimedAutomataSystem and checks what it records, which names win and
 * what a visitor is shown. Variables, functions, locations, instances and processes each get a
 * symbol whose data pointer leads back to their record; most checks follow that link in one
 * direction or the other. Duplicates are reported only after the new record exists, so a model
 * stays usable and the last definition of a name is found. The error cases need positions added
 * first, since an error copies its line records when it is added. The walk cases share one fixture
 * and compare the full visiting order.
 */
#include "model/timed_automata_system.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/system_visitor.h"
#include "model/type_exception.h"

namespace QAMO {
namespace {

type_t prim(kind_t kind) {
    return type_t::createPrimitive(kind);
}

expression_t num(int32_t v) {
    return expression_t::createConstant(v);
}

// The clock t(0) is already in the global scope, so later counts of global symbols or variables
// are one higher than what a test adds itself.
TEST(SystemTest, ANewModelHoldsOnlyTheReferenceClock) {
    TimedAutomataSystem system;
    declarations_t& globals = system.getGlobals();
    ASSERT_EQ(globals.frame.getSize(), 1u);
    symbol_t clock = globals.frame[0];
    EXPECT_EQ(clock.getName(), "t(0)");
    EXPECT_EQ(clock.getType().getKind(), TYPE_CLOCK);
    ASSERT_EQ(globals.variables.size(), 1u);
    // The symbol points at the stored element itself, not at a copy.
    EXPECT_EQ(clock.getData(), &globals.variables.front());
    EXPECT_TRUE(globals.variables.front().initialiser.empty());
    EXPECT_FALSE(globals.frame.hasParent());
    EXPECT_FALSE(system.hasPriorities());
    EXPECT_EQ(system.getDefaultChanPriority(), 0);
    EXPECT_TRUE(system.getTemplates().empty());
    EXPECT_TRUE(system.getProcesses().empty());
    EXPECT_TRUE(system.getChanPriorities().empty());
    EXPECT_TRUE(system.getBeforeUpdate().empty());
    EXPECT_TRUE(system.getAfterUpdate().empty());
    EXPECT_FALSE(system.hasErrors());
    EXPECT_FALSE(system.hasWarnings());
    EXPECT_FALSE(system.hasPositions());

    try {
        // The built-in clock holds its name like a declared variable, so reusing it is a
        // duplicate.
        system.addVariable(globals, prim(TYPE_INT), "t(0)", num(1));
        FAIL();
    } catch (const TypeException& e) {
        EXPECT_STREQ(e.what(), "Duplicate definition of identifier t(0)");
    }
}

TEST(SystemTest, DuplicatesAreRecordedAndTheLastNameWins) {
    TimedAutomataSystem system;
    declarations_t& globals = system.getGlobals();
    variable_t& first = system.addVariable(globals, prim(TYPE_INT), "x", num(1));
    try {
        system.addVariable(globals, prim(TYPE_BOOL), "x", num(2));
        FAIL();
    } catch (const TypeException& e) {
        // The exception arrives after the variable has been appended, which is why the checks
        // below find two records named x.
        EXPECT_STREQ(e.what(), "Duplicate definition of identifier x");
    }
    // t(0) and both variables named x.
    ASSERT_EQ(globals.variables.size(), 3u);
    variable_t& second = globals.variables.back();
    // The second record exists, but num(2) was not stored in it.
    EXPECT_TRUE(second.initialiser.empty());
    // first is still used after another variable was appended, so the container must not move its
    // elements when it grows.
    EXPECT_EQ(first.initialiser.getValue(), 1);
    symbol_t resolved;
    ASSERT_TRUE(globals.frame.resolve("x", resolved));
    EXPECT_EQ(resolved, second.symbol);
    EXPECT_EQ(resolved.getData(), &second);

    // A nested scope or a template may reuse a global name.
    template_t& t = system.addTemplate("T", frame_t::createFrame());
    // Only the template's own frame is searched for duplicates; the global x in the parent frame
    // does not count.
    EXPECT_NO_THROW(system.addVariable(t, prim(TYPE_INT), "x", num(3)));
    function_t* f = nullptr;
    EXPECT_TRUE(system.addFunction(t, type_t::createFunction(prim(TYPE_VOID), {}, {}), "f", f));
    EXPECT_EQ(f->symbol.getData(), f);
    frame_t block = frame_t::createFrame(t.frame);
    EXPECT_NO_THROW(system.addVariableToFunction(*f, block, prim(TYPE_INT), "x", num(4)));
    // The block already has its own x from the line above. The throw again follows the append, so
    // the function ends up with two variables.
    EXPECT_THROW(system.addVariableToFunction(*f, block, prim(TYPE_INT), "x", num(5)),
                 TypeException);
    EXPECT_EQ(f->variables.size(), 2u);

    // A second function of a name is declared anyway.
    function_t* again = nullptr;
    // A duplicate function is reported by the return value instead of an exception, and the out
    // parameter is set all the same. From then on the name leads to the new record.
    EXPECT_FALSE(system.addFunction(t, prim(TYPE_INT), "f", again));
    EXPECT_NE(again, f);
    EXPECT_EQ(t.functions.size(), 2u);
    ASSERT_TRUE(t.frame.resolve("f", resolved));
    EXPECT_EQ(resolved.getData(), again);
}

TEST(SystemTest, TemplatesLocationsAndEdges) {
    TimedAutomataSystem system;
    frame_t params = frame_t::createFrame();
    symbol_t id = params.addSymbol("id", prim(TYPE_INT));
    template_t& a = system.addTemplate("A", params);
    EXPECT_EQ(a.templateRecord, &a);
    // A template starts as an instance of itself: its one parameter is unbound and no argument has
    // been given.
    EXPECT_EQ(a.unboundCount, 1);
    EXPECT_EQ(a.argumentCount, 0);
    EXPECT_EQ(a.symbol.getType().toString(), "(instance id:(int))");
    // The data pointer holds the address of the instance_t part. A template_t also serves as a set
    // of declarations, so the address of the whole object need not be the same, and the cast picks
    // the right one.
    EXPECT_EQ(a.symbol.getData(), static_cast<instance_t*>(&a));
    // The parameter symbol itself is put into the template's frame, so expressions that refer to
    // id need no translation.
    EXPECT_EQ(a.frame[0], id);
    EXPECT_EQ(a.frame.getParent(), system.getGlobals().frame);

    location_t& l0 = system.addLocation(a, "idle", expression_t());
    location_t& l1 = system.addLocation(a, "busy", num(1));
    EXPECT_EQ(l0.number, 0);
    EXPECT_EQ(l1.number, 1);
    EXPECT_EQ(l1.symbol.getType().getKind(), TYPE_LOCATION);
    EXPECT_EQ(l1.symbol.getData(), &l1);
    try {
        system.addLocation(a, "idle", num(2));
        FAIL();
    } catch (const TypeException& e) {
        EXPECT_STREQ(e.what(), "Duplicate definition of idle");
    }
    // The duplicate location takes the next number and, unlike a duplicate variable, keeps the
    // expression it was given.
    EXPECT_EQ(a.locations.back().number, 2);
    EXPECT_EQ(a.locations.back().invariant.getValue(), 2);

    template_t& b = system.addTemplate("B", frame_t::createFrame());
    location_t& only = system.addLocation(b, "only", expression_t());
    edge_t& e0 = system.addEdge(a, l0.symbol, l1.symbol, true);
    edge_t& f0 = system.addEdge(b, only.symbol, only.symbol, false);
    // An edge of B was added in between, yet this one is number 1, because numbers are counted per
    // template.
    edge_t& e1 = system.addEdge(a, l1.symbol, l0.symbol, true);
    EXPECT_EQ(e0.number, 0);
    EXPECT_EQ(e1.number, 1);
    EXPECT_EQ(f0.number, 0);
    // The edge is given symbols but stores pointers to the locations, found through the symbols'
    // data.
    EXPECT_EQ(e0.source, &l0);
    EXPECT_EQ(e0.target, &l1);
    EXPECT_TRUE(e0.control);
    EXPECT_FALSE(f0.control);
    EXPECT_TRUE(e0.guard.empty());
    // Without a select part the frame handle is null, not an empty frame.
    EXPECT_TRUE(e0.select.isNull());
}

TEST(SystemTest, InstancesBindArgumentsAndProcessesShadowTheirNames) {
    TimedAutomataSystem system;
    frame_t params = frame_t::createFrame();
    symbol_t p = params.addSymbol("p", prim(TYPE_INT));
    symbol_t q = params.addSymbol("q", prim(TYPE_INT));
    symbol_t r = params.addSymbol("r", prim(TYPE_INT));
    template_t& t = system.addTemplate("T", params);
    system.addVariable(t, prim(TYPE_CLOCK), "x", expression_t());

    // I(s) = T(1, s): one free parameter, two arguments.
    frame_t own = frame_t::createFrame();
    symbol_t s = own.addSymbol("s", prim(TYPE_INT));
    instance_t& partial =
        system.addInstance("I", t, own, {num(1), expression_t::createIdentifier(s)});
    // Counts the instance's own free parameter s; the r left over from T is not included.
    EXPECT_EQ(partial.unboundCount, 1);
    EXPECT_EQ(partial.argumentCount, 2);
    EXPECT_EQ(partial.templateRecord, &t);
    // The type lists just the free parameter, although the frame behind it grows to hold T's
    // parameters as well.
    EXPECT_EQ(partial.symbol.getType().toString(), "(instance s:(int))");
    // s comes first, followed by p, q and r. Frame handles share their content, so own shows the
    // change.
    ASSERT_EQ(own.getSize(), 4u);  // the caller's frame sees the appended parameters
    EXPECT_EQ(own[1], p);
    EXPECT_EQ(partial.bindings.size(), 2u);
    EXPECT_EQ(partial.bindings[p].getValue(), 1);
    EXPECT_EQ(partial.bindings[q].getSymbol(), s);

    // J = I(7): binds s and keeps the earlier bindings.
    instance_t& full = system.addInstance("J", partial, frame_t::createFrame(), {num(7)});
    EXPECT_EQ(full.unboundCount, 0);
    EXPECT_EQ(full.bindings.size(), 3u);
    EXPECT_EQ(full.bindings[s].getValue(), 7);
    // Nothing was ever bound to r, so it has no entry, not even an empty one.
    EXPECT_EQ(full.bindings.count(r), 0u);
    EXPECT_TRUE(full.scalarSizeSymbols.empty());

    system.addProcess(full);
    system.setProcPriority("J", 2);
    system.addProcess(partial);
    system.setProcPriority("I", 0);
    ASSERT_EQ(system.getProcesses().size(), 2u);
    instance_t& pj = system.getProcesses().front();
    instance_t& pi = system.getProcesses().back();
    // The process type lists the template's frame, parameters first and then the clock x. The
    // instance parameter s is not part of it.
    EXPECT_EQ(pj.symbol.getType().toString(), "(process p:(int) q:(int) r:(int) x:(clock))");
    EXPECT_EQ(pi.symbol.getType().getKind(), TYPE_PROCESS_SET);
    EXPECT_EQ(pi.symbol.getType().toString(), "(type(663) s:(int))");
    EXPECT_EQ(pj.bindings.size(), 3u);
    symbol_t found;
    ASSERT_TRUE(system.getGlobals().frame.resolve("J", found));
    // The instance and the process both put J into the global frame. The process was added later,
    // so the name now leads to the process record.
    EXPECT_EQ(found.getData(), &pj);
    EXPECT_EQ(system.getProcPriority("J"), 2);
    // An unknown name gives 0, the same as a process set to 0 explicitly.
    EXPECT_EQ(system.getProcPriority("nobody"), 0);
    EXPECT_TRUE(system.hasPriorities());
}

TEST(SystemTest, PrioritiesOnceUsedStayUsed) {
    TimedAutomataSystem system;
    system.setDefaultChanPriority(0);
    system.addChanPriority(num(1), 0);
    system.setProcPriority("P", 0);
    // Setting a priority of 0 does not count as using priorities.
    EXPECT_FALSE(system.hasPriorities());
    system.setDefaultChanPriority(3);
    system.setDefaultChanPriority(0);
    // The value 3 switched priorities on, and going back to 0 does not switch them off.
    EXPECT_TRUE(system.hasPriorities());
    EXPECT_EQ(system.getDefaultChanPriority(), 0);
    system.setProcPriority("P", 4);
    system.setProcPriority("P", 5);
    // Setting a name again replaces its earlier priority.
    EXPECT_EQ(system.getProcPriority("P"), 5);
    system.addChanPriority(num(2), 1);
    ASSERT_EQ(system.getChanPriorities().size(), 2u);
    EXPECT_EQ(system.getChanPriorities().back().level, 1);
    system.setBeforeUpdate(num(8));
    EXPECT_EQ(system.getBeforeUpdate().getValue(), 8);
}

// Line and column as the server reports them: columns from 1.
std::string place(const error_t& e) {
    std::ostringstream out;
    // The record's position is where its line starts, so position 12 in a line starting at 8 is
    // column 12 - 8 + 1 = 5.
    out << e.startLine.path << ' ' << e.startLine.line << ':' << e.start - e.startLine.position + 1
        << '-' << e.endLine.line << ':' << e.end - e.endLine.position + 1;
    return out.str();
}

TEST(SystemErrorTest, ErrorsArePlacedByLineAndColumnAcrossTexts) {
    TimedAutomataSystem system;
    // Two texts, as the scanner would place them:
    //   /nta/declaration:  "int x;\nint x;"  from position 1
    //   /nta/template[1]/declaration:  "clock y;" from position 15
    system.addPosition(1, 0, 1, "/nta/declaration");
    // The second line starts 7 characters into the text, after "int x;" and the line break, hence
    // 1 + 7 = 8.
    system.addPosition(8, 7, 2, "/nta/declaration");
    system.addPosition(15, 0, 1, "/nta/template[1]/declaration");
    EXPECT_TRUE(system.hasPositions());

    try {
        system.addVariable(system.getGlobals(), prim(TYPE_INT), "x", expression_t());
        system.addVariable(system.getGlobals(), prim(TYPE_INT), "x", expression_t());
    } catch (const TypeException& e) {
        system.addError(12, 13, e.what());  // the second "x"
    }
    system.addWarning(7, 8, "line end");
    // Start and end are looked up separately: 10 falls under the record at 8, and 18 under the one
    // at 15.
    system.addError(10, 18, "spans two texts");
    system.addError(12, 13, "Duplicate definition of identifier x");

    ASSERT_EQ(system.getErrors().size(), 3u);
    const error_t& dup = system.getErrors()[0];
    EXPECT_EQ(dup.message, "Duplicate definition of identifier x");
    EXPECT_EQ(place(dup), "/nta/declaration 2:5-2:6");
    EXPECT_EQ(place(system.getWarnings()[0]), "/nta/declaration 1:7-2:1");
    const error_t& spanning = system.getErrors()[1];
    EXPECT_EQ(spanning.startLine.path, "/nta/declaration");
    EXPECT_EQ(spanning.endLine.path, "/nta/template[1]/declaration");
    EXPECT_EQ(spanning.endLine.line, 1u);
    EXPECT_EQ(spanning.end - spanning.endLine.position, 3u);
    // The same error twice is kept twice.
    EXPECT_EQ(place(system.getErrors()[2]), place(dup));

    // Records are copies: later positions do not move earlier errors.
    system.addPosition(30, 15, 2, "/nta/template[1]/declaration");
    // The new record lies after the error's end, and the error keeps the line data it was given.
    EXPECT_EQ(system.getErrors()[1].endLine.position, 15u);
    EXPECT_EQ(system.findPosition(31).line, 2u);

    // Errors and warnings are cleared independently of each other.
    system.clearErrors();
    EXPECT_FALSE(system.hasErrors());
    EXPECT_TRUE(system.hasWarnings());
    system.clearWarnings();
    EXPECT_FALSE(system.hasWarnings());
}

TEST(SystemErrorTest, UnplacedSpansReportTheDocumentStart) {
    TimedAutomataSystem unplaced;
    // No position has been added yet, and this must still produce an error rather than the
    // exception an empty position index throws.
    unplaced.addError(0, UINT32_MAX, "before any text");
    ASSERT_EQ(unplaced.getErrors().size(), 1u);
    const error_t& early = unplaced.getErrors()[0];
    EXPECT_EQ(early.startLine.line, 1u);
    EXPECT_EQ(place(early), " 1:1-1:1");
    EXPECT_EQ(unplaced.findPosition(5).line, 1u);

    TimedAutomataSystem system;
    system.addPosition(1, 0, 1, "/nta/declaration");
    system.addPosition(20, 19, 2, "/nta/declaration");
    // Position 0 lies before the first record at 1. The start is moved up to 1, otherwise the
    // unsigned difference 0 - 1 would wrap to a huge column.
    system.addError(0, UINT32_MAX, "made by the system");
    system.addError(21, UINT32_MAX, "open end");
    std::ostringstream text;
    text << system.getErrors()[0];
    // The printed text counts columns from 0, whereas place() counts them from 1.
    EXPECT_EQ(text.str(),
              "made by the system in /nta/declaration at line 1 column 0 to line 1 column 0");
    // An open end closes at the start: 21 - 20 + 1 = 2 for both.
    EXPECT_EQ(place(system.getErrors()[1]), "/nta/declaration 2:2-2:2");
}

// Logs every visit of the walk.
class WalkLog : public SystemVisitor {
  public:
    std::vector<std::string> log;
    std::string skip;

    void visitSystemBefore(TimedAutomataSystem&) override { log.push_back("before"); }
    void visitSystemAfter(TimedAutomataSystem&) override { log.push_back("after"); }
    void visitVariable(variable_t& v) override { log.push_back("var " + v.symbol.getName()); }
    bool visitTemplateBefore(template_t& t) override {
        log.push_back("template " + t.symbol.getName());
        // Returning false makes the walk pass over the template's contents and its closing visit.
        return t.symbol.getName() != skip;
    }
    void visitTemplateAfter(template_t& t) override { log.push_back("end " + t.symbol.getName()); }
    void visitLocation(location_t& l) override { log.push_back("loc " + l.symbol.getName()); }
    void visitEdge(edge_t& e) override {
        log.push_back("edge " + e.source->symbol.getName() + "->" + e.target->symbol.getName());
    }
    void visitInstance(instance_t& i) override { log.push_back("inst " + i.symbol.getName()); }
    void visitProcess(instance_t& p) override { log.push_back("proc " + p.symbol.getName()); }
    void visitFunction(function_t& f) override { log.push_back("fun " + f.symbol.getName()); }
    void visitTypeDef(symbol_t s) override { log.push_back("typedef " + s.getName()); }
    void visitProgressMeasure(progress_t& p) override {
        log.push_back("progress " + p.measure.toString());
    }
};

// Each test gets a fresh model with one entry of nearly every kind the walk can report. Names are
// unique within their scope, as a duplicate would throw during set-up.
class WalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        declarations_t& g = system.getGlobals();
        type_t intType = prim(TYPE_INT);
        // The type name is only a symbol in the frame, with no variable record behind it, so the
        // walk has to recognise it by its type.
        g.frame.addSymbol("Small", type_t::createTypeDef("Small", intType));
        system.addVariable(g, intType, "n", num(1));
        type_t size = type_t::createRange(intType, num(0), num(3));
        system.addVariable(g, type_t::createArray(intType, size), "arr", expression_t());
        system.addVariable(g, type_t::createRecord({intType}, {"f"}), "rec", expression_t());
        system.addVariable(g, prim(TYPE_CHANNEL).createPrefix(TYPE_URGENT), "go", expression_t());
        function_t* f = nullptr;
        system.addFunction(g, type_t::createFunction(intType, {}, {}), "f", f);
        system.addProgressMeasure(g, expression_t(), num(9));

        frame_t params = frame_t::createFrame();
        params.addSymbol("id", intType);
        template_t& a = system.addTemplate("A", params);
        system.addVariable(a, prim(TYPE_CLOCK), "x", expression_t());
        location_t& l0 = system.addLocation(a, "l0", expression_t());
        location_t& l1 = system.addLocation(a, "l1", expression_t());
        system.addEdge(a, l0.symbol, l1.symbol, true);
        system.addEdge(a, l1.symbol, l0.symbol, true);
        system.addProgressMeasure(a, num(1), num(5));

        template_t& b = system.addTemplate("B", frame_t::createFrame());
        system.addLocation(b, "m", expression_t());

        instance_t& ia = system.addInstance("A1", a, frame_t::createFrame(), {num(1)});
        // One process comes from an instance and the next directly from a template, which works
        // because a template is an instance too.
        system.addProcess(ia);
        system.addProcess(b);
    }

    TimedAutomataSystem system;
};

TEST_F(WalkTest, VisitsInDeclarationOrder) {
    WalkLog walk;
    walk.skip = "B";
    system.accept(walk);
    // Within a scope, variables and type names follow the order of the frame, then come functions
    // and progress measures. A template shows its locations and progress measure before its edges,
    // although the edges were added earlier. B is skipped, so its location m and its end are
    // missing, yet it still appears as an instance and a process. Templates are listed as
    // instances ahead of A1.
    std::vector<std::string> expected = {
        "before", "var t(0)",   "typedef Small", "var n",       "var arr", "var rec",
        "var go", "fun f",      "progress 9",    "template A",  "var x",   "loc l0",
        "loc l1", "progress 5", "edge l0->l1",   "edge l1->l0", "end A",   "template B",
        "inst A", "inst B",     "inst A1",       "proc A1",     "proc B",  "after",
    };
    EXPECT_EQ(walk.log, expected);
}

TEST_F(WalkTest, AVisitorThatOverridesNothingSeesNothing) {
    // The base class can be created as it is, so a visitor needs to override only the visits it
    // wants.
    SystemVisitor nothing;
    EXPECT_NO_THROW(system.accept(nothing));
}

}  // namespace
}  // namespace QAMO
