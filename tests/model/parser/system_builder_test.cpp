/*
 * Calls the operations of SystemBuilder one by one, without a parser, and checks what they leave
 * in a TimedAutomataSystem. Operands come first: types and expressions are pushed by their own
 * calls and taken by the operation that follows, such as exprNar before procGuard. A scope that
 * one call opens is closed by its end operation or by abandon, and the tests look names up before
 * and after to see which scope is open. Mistakes show up in two ways, as messages collected in the
 * system or as a thrown TypeException, and the tests fix which way applies.
 */
#include "model/parser/system_builder.h"

#include <gtest/gtest.h>

#include <iterator>

#include "model/statement.h"
#include "model/timed_automata_system.h"
#include "model/type_exception.h"

namespace QAMO {
namespace {

using Construct = ParserBuilder::OpenConstruct;

// Drives the builder operation by operation, as a reader would.
class SystemBuilderTest : public ::testing::Test
{
protected:
    // Declared before the builder, which is constructed with its address, so that it is there
    // first and is destroyed last.
    TimedAutomataSystem system;
    SystemBuilder builder{&system};

    // The messages in the order of the system's list, without positions. Tests compare the whole
    // list, so an extra error fails them too.
    std::vector<std::string> errors()
    {
        std::vector<std::string> messages;
        for (const error_t& error : system.getErrors()) messages.push_back(error.message);
        return messages;
    }

    // This and the next two walk i steps from the front and return a reference into the system
    // itself. i must be less than the number of elements, as nothing checks it.
    template_t& templ(size_t i) { return *std::next(system.getTemplates().begin(), i); }
    edge_t& edge(template_t& t, size_t i) { return *std::next(t.edges.begin(), i); }
    location_t& location(template_t& t, size_t i) { return *std::next(t.locations.begin(), i); }

    std::vector<std::string> locationNames(template_t& t)
    {
        std::vector<std::string> names;
        for (const location_t& l : t.locations) names.push_back(l.symbol.getName());
        return names;
    }

    // A parser duplicates the type before declVar and pops it at the end, so that several names
    // can share it. Here one name uses up the type, and both steps are left out.
    void intVariable(const char* name)
    {
        builder.typeInt(ParserBuilder::PREFIX_NONE);
        builder.declVar(name, false);
    }

    // A template with the locations A and B.
    template_t& twoLocations(const char* name)
    {
        // The template is left open so that the caller can add edges. The caller closes it with
        // procEnd or abandon.
        builder.procBegin(name);
        builder.procState("A", false);
        builder.procState("B", false);
        builder.procStateInit("A");
        return *currentTemplate();
    }

    // The template added last, which is the one being built as long as no other is nested in it.
    template_t* currentTemplate() { return &system.getTemplates().back(); }

    // Tells whether the name is visible from the scope open at the moment, so the answer changes
    // with the calls made before.
    bool resolves(const char* name)
    {
        try {
            builder.exprId(name);
        } catch (const TypeException&) {
            // exprId leaves an expression on the stack even when it throws, so it is popped on
            // both paths. Otherwise a later operation would take it as an operand.
            builder.getExpressions().pop();
            return false;
        }
        builder.getExpressions().pop();
        return true;
    }
};

TEST_F(SystemBuilderTest, LabelsOfAnEdgeThatCouldNotBeMadeTouchNoOtherEdge)
{
    template_t& t = twoLocations("P");
    builder.procEdgeBegin("A", "B", true);
    builder.exprTrue();
    builder.procGuard();
    builder.procEdgeEnd("A", "B");
    // Kept so that the test can tell whether a label of the failed edge overwrote it.
    expression_t guard = edge(t, 0).guard;

    // P has no location C, so this edge is not made. Its labels still arrive, as they would from a
    // parser, and have to be dropped instead of landing on edge 0. They must also take their
    // operands, 7, 8 and the name A, off the stack.
    builder.procEdgeBegin("A", "C", true);
    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.procSelect("s");
    builder.exprNar(7);
    builder.procGuard();
    builder.exprNar(8);
    builder.procUpdate();
    builder.exprId("A");
    builder.procSync(1);
    builder.procEdgeEnd("A", "C");
    builder.procEdgeBegin("Z", "B", true);
    builder.procEdgeEnd("Z", "B");

    EXPECT_EQ(errors(), (std::vector<std::string>{"No such location (destination)",
                                                  "No such location (source)"}));
    ASSERT_EQ(t.edges.size(), 1u);
    EXPECT_EQ(edge(t, 0).guard, guard);
    // Edge 0 had no update, so it keeps the default 1; an 8 here would come from the failed edge.
    EXPECT_EQ(edge(t, 0).assignment.toString(), "1");
    EXPECT_TRUE(edge(t, 0).synchronisation.empty());
    EXPECT_TRUE(builder.getExpressions().empty());
    builder.procEnd();
    EXPECT_TRUE(resolves("P"));  // the failed edges closed no scope of their own
    // procEnd closed the template's scope, so its locations are out of reach while its name stays
    // visible.
    EXPECT_FALSE(resolves("A"));
}

TEST_F(SystemBuilderTest, AnEdgeWithoutLabelsIsGuardedAndUpdatedByOne)
{
    template_t& t = twoLocations("P");
    builder.procEdgeBegin("B", "A", false);
    builder.procEdgeEnd("B", "A");
    builder.procEnd();
    ASSERT_EQ(t.edges.size(), 1u);
    const edge_t& e = edge(t, 0);
    // B was declared second and is therefore location 1.
    EXPECT_EQ(e.source, &location(t, 1));
    EXPECT_EQ(e.target, &location(t, 0));
    EXPECT_FALSE(e.control);
    // A missing guard or update is filled in with the constant 1, so an expression can be found
    // there. A missing synchronisation stays empty instead.
    EXPECT_EQ(e.guard.toString(), "1");
    EXPECT_EQ(e.assignment.toString(), "1");
    EXPECT_TRUE(e.synchronisation.empty());
    EXPECT_EQ(e.select.getSize(), 0u);
}

TEST_F(SystemBuilderTest, SelectVariablesAreConstantRangesSeenByTheirEdgeOnly)
{
    twoLocations("P");
    builder.procEdgeBegin("A", "B", true);
    // The bounds 0 and 3 are pushed before typeBoundedInt, which takes them.
    builder.exprNar(0);
    builder.exprNar(3);
    builder.typeBoundedInt(ParserBuilder::PREFIX_NONE);
    builder.procSelect("i");
    // An int without bounds is refused with the first message below and the bool k with the
    // second, so neither joins i in the select frame.
    builder.typeInt(ParserBuilder::PREFIX_CONST);
    builder.procSelect("j");
    builder.typeBool(ParserBuilder::PREFIX_NONE);
    builder.procSelect("k");
    builder.exprId("i");
    builder.exprNar(2);
    builder.exprBinary(LT);
    builder.procGuard();
    builder.procEdgeEnd("A", "B");
    // The scope of the edge ended with procEdgeEnd, although the template is still open.
    EXPECT_FALSE(resolves("i"));
    builder.procEnd();

    EXPECT_EQ(errors(),
              (std::vector<std::string>{"Range expected", "Scalar set or integer expected"}));
    const edge_t& e = edge(templ(0), 0);
    ASSERT_EQ(e.select.getSize(), 1u);
    // The type was given with PREFIX_NONE; const is added because it belongs to a select variable.
    EXPECT_EQ(e.select[0].getType().toString(), "(const (range (int) \"0\" \"3\"))");
    // guard[0] is the left operand of i < 2. It must refer to the symbol of the select variable
    // itself, not merely to one with the same name.
    EXPECT_EQ(e.guard[0].getSymbol(), e.select[0]);
}

TEST_F(SystemBuilderTest, ATemplateInsideATemplateIsReportedAndKeptApart)
{
    builder.procBegin("Outer");
    builder.procState("A", false);
    builder.procBegin("Inner");  // as a template's declarations may hold
    builder.procState("X", false);
    builder.procStateInit("X");
    builder.procEnd();
    // Inner has ended, so B joins A in Outer. The builder has to come back to the outer template
    // and its scope after the inner one.
    builder.procState("B", false);
    builder.procStateInit("A");
    builder.procEdgeBegin("A", "B", true);
    builder.procEdgeEnd("A", "B");
    builder.procEdgeBegin("A", "X", true);  // not a location of Outer
    builder.procEdgeEnd("A", "X");
    builder.procEnd();

    EXPECT_EQ(errors(), (std::vector<std::string>{"Templates cannot be declared inside a template",
                                                  "No such location (destination)"}));
    // The nesting is reported, but Inner is still kept as a template with its own locations and
    // initial location. Outer began first and has index 0.
    ASSERT_EQ(system.getTemplates().size(), 2u);
    EXPECT_EQ(locationNames(templ(0)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(templ(0).initial.getName(), "A");
    EXPECT_EQ(templ(0).edges.size(), 1u);
    EXPECT_EQ(locationNames(templ(1)), std::vector<std::string>{"X"});
    EXPECT_EQ(templ(1).initial.getName(), "X");
    EXPECT_FALSE(resolves("A"));
}

TEST_F(SystemBuilderTest, LocationQualifiers)
{
    builder.procBegin("P");
    for (const char* name : {"A", "B", "C", "D"}) builder.procState(name, false);
    // Committed and urgent exclude each other in either order, as A and B show, and losing is
    // refused after winning on C. D takes one qualifier from both pairs, and the later one becomes
    // the outer layer of its type.
    builder.procStateCommit("A");
    builder.procStateUrgent("A");  // the first qualifier stays
    builder.procStateUrgent("B");
    builder.procStateCommit("B");
    builder.procStateWinning("C");
    builder.procStateLosing("C");
    builder.procStateLosing("D");
    builder.procStateUrgent("D");
    intVariable("v");
    // v is a variable and "nowhere" is not declared at all. Both get the same message, three times
    // in all with the two calls for v.
    builder.procStateCommit("v");
    builder.procStateInit("v");
    builder.procStateInit("nowhere");
    EXPECT_TRUE(builder.isLocation("A"));
    EXPECT_FALSE(builder.isLocation("v"));
    builder.procEnd();

    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "States cannot be committed and urgent at the same time",
                            "States cannot be committed and urgent at the same time",
                            "States cannot be winning and losing at the same time",
                            "Location expected", "Location expected", "Location expected"}));
    template_t& t = templ(0);
    EXPECT_EQ(location(t, 0).symbol.getType().toString(), "(committed (location))");
    EXPECT_EQ(location(t, 1).symbol.getType().toString(), "(urgent (location))");
    EXPECT_EQ(location(t, 2).symbol.getType().toString(), "(winning (location))");
    EXPECT_EQ(location(t, 3).symbol.getType().toString(), "(urgent (losing (location)))");
    // The failed calls of procStateInit leave the template without an initial location.
    EXPECT_TRUE(t.initial.isNull());
}

TEST_F(SystemBuilderTest, DuplicateLocationsAndTemplates)
{
    intVariable("v");
    // The name is taken by a variable. This is reported and the template is added nevertheless, so
    // the location that follows has a place to go.
    builder.procBegin("v");
    builder.procState("A", false);
    // A duplicate location is thrown and not collected, so it is absent from the list of errors
    // below. The second A is nevertheless added, which is why the names show it twice.
    EXPECT_THROW(builder.procState("A", false), TypeException);
    builder.procEnd();
    EXPECT_EQ(errors(), std::vector<std::string>{"Identifier defined multiple times"});
    EXPECT_EQ(locationNames(templ(0)), (std::vector<std::string>{"A", "A"}));
}

TEST_F(SystemBuilderTest, AbandonedFunctionClosesItsBlocksAndScopes)
{
    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.declFuncBegin("f");
    intVariable("local");
    builder.blockBegin();
    intVariable("inner");
    builder.emptyStatement();
    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.iterationBegin("i");
    EXPECT_TRUE(resolves("i"));
    // Abandoning goes from the innermost construct outwards, and one call closes one scope: i goes
    // out of sight first, then inner, then local.
    builder.abandon(Construct::iteration);
    EXPECT_FALSE(resolves("i"));
    EXPECT_TRUE(resolves("inner"));
    builder.abandon(Construct::block);
    EXPECT_FALSE(resolves("inner"));
    builder.abandon(Construct::function);
    EXPECT_FALSE(resolves("local"));

    intVariable("global");  // a declaration after it is global again
    ASSERT_EQ(system.getGlobals().functions.size(), 1u);
    const function_t& f = system.getGlobals().functions.front();
    // The empty statement was made in the inner block, which was abandoned, so it does not reach
    // the body.
    EXPECT_TRUE(f.body->empty());
    // inner is not counted, as it was declared in the nested block, while the iteration variable i
    // is, although its loop stands in that block.
    EXPECT_EQ(f.variables.size(), 2u);  // local and i
    EXPECT_EQ(system.getGlobals().variables.back().symbol.getName(), "global");
    EXPECT_TRUE(errors().empty());
}

TEST_F(SystemBuilderTest, UnfinishedFunctionEndsWithTheNextFunctionOrTemplate)
{
    builder.typeVoid();
    builder.declFuncBegin("f");
    // Two blocks are still open when g begins, so the builder has to close them and f itself
    // before it can start g.
    builder.blockBegin();
    builder.blockBegin();
    builder.typeVoid();
    builder.declFuncBegin("g");  // f's end never came
    builder.declFuncEnd();
    builder.typeVoid();
    builder.declFuncBegin("h");
    builder.blockBegin();
    // The same with a template: h and its block are open at this point.
    builder.procBegin("P");
    builder.procState("A", false);
    builder.procEnd();
    EXPECT_TRUE(resolves("P"));
    // f, g and h are kept, and the missing ends are not reported as errors.
    EXPECT_EQ(system.getGlobals().functions.size(), 3u);
    EXPECT_TRUE(errors().empty());
}

TEST_F(SystemBuilderTest, AbandonedEdgeInstantiationAndTemplate)
{
    twoLocations("P");
    builder.procEdgeBegin("A", "B", true);
    builder.abandon(Construct::edge);
    builder.exprNar(1);
    builder.procGuard();  // no edge any more
    // The scope is closed, but P and its edge stay in the system: the edge is looked at below, and
    // P can still be instantiated.
    builder.abandon(Construct::process);
    EXPECT_FALSE(resolves("A"));
    EXPECT_EQ(edge(templ(0), 0).guard.toString(), "1");

    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.declParameter("k", false);
    builder.instantiationBegin("Q", 1, "P");
    // The parameter was declared beforehand and is visible once instantiationBegin has opened the
    // scope.
    EXPECT_TRUE(resolves("k"));
    builder.abandon(Construct::instantiation);
    EXPECT_FALSE(resolves("k"));
    // An abandoned instantiation leaves no symbol behind.
    EXPECT_FALSE(resolves("Q"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(SystemBuilderTest, InstantiationsCheckTheirArguments)
{
    // Parameters are declared before the procBegin that takes them, so P gets three.
    for (const char* name : {"a", "b", "c"}) {
        builder.typeInt(ParserBuilder::PREFIX_NONE);
        builder.declParameter(name, false);
    }
    builder.procBegin("P");
    builder.procState("A", false);
    builder.procStateInit("A");
    builder.procEnd();

    // Q has no parameters of its own and passes two arguments where P has three parameters. It is
    // refused, yet both arguments are taken off the stack.
    builder.instantiationBegin("Q", 0, "P");
    builder.exprNar(1);
    builder.exprNar(2);
    builder.instantiationEnd("Q", 0, "P", 2);
    EXPECT_TRUE(builder.getExpressions().empty());
    EXPECT_FALSE(resolves("Q"));

    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.declParameter("z", false);
    // z is a parameter of R itself and can be used in its arguments. It goes out of sight with
    // instantiationEnd.
    builder.instantiationBegin("R", 1, "P");
    builder.exprNar(1);
    builder.exprId("z");
    builder.instantiationEnd("R", 1, "P", 2);  // binds a and b, c stays free
    EXPECT_TRUE(builder.getExpressions().empty());
    EXPECT_FALSE(resolves("z"));

    // An unknown template name is reported once, and the matching end adds no second error.
    builder.instantiationBegin("S", 0, "nothing");
    builder.instantiationEnd("S", 0, "nothing", 0);
    intVariable("v");
    // Both mistakes of this instantiation are reported: the name belongs to a variable, and four
    // arguments are one more than P takes.
    builder.instantiationBegin("v", 0, "P");
    for (int i = 0; i < 4; ++i) builder.exprNar(i);
    builder.instantiationEnd("v", 0, "P", 4);

    EXPECT_EQ(errors(), (std::vector<std::string>{"Too few arguments", "Not a template",
                                                  "Identifier defined multiple times",
                                                  "Too many arguments"}));
    symbol_t r;
    // Looked up in the global frame directly, as the test needs the symbol and not an expression.
    ASSERT_TRUE(system.getGlobals().frame.resolve("R", r));
    EXPECT_EQ(r.getType().toString(), "(instance z:(range (int) \"-32767\" \"32767\"))");
    // The cast is unchecked and relies on R being an instantiation, whose symbol carries an
    // instance_t as its data.
    auto* record = static_cast<instance_t*>(r.getData());
    EXPECT_EQ(record->unboundCount, 1);
    // One parameter of R and three of P make four, and the two arguments give two bindings.
    EXPECT_EQ(record->parameters.getSize(), 4u);
    EXPECT_EQ(record->bindings.size(), 2u);
}

TEST_F(SystemBuilderTest, SystemLineAndPriorities)
{
    twoLocations("P");
    builder.procEnd();
    twoLocations("Q");
    builder.procEnd();
    intVariable("v");
    builder.typeChannel(ParserBuilder::PREFIX_NONE);
    builder.declVar("c", false);

    // Levels start at 0 and are raised by the two inc calls. c gets 0, and the default channel
    // priority, set after one increase, gets 1. P and Q get 0 and 1 in the same way; the increase
    // for channels does not carry over to P.
    builder.exprId("c");
    builder.chanPriority();
    builder.incChanPriority();
    builder.defaultChanPriority();
    builder.process("P");
    builder.incProcPriority();
    builder.process("Q");
    // An unknown name and a name of the wrong kind are both thrown, with different messages. FAIL
    // is reached if no exception comes.
    try {
        builder.process("nobody");
        FAIL() << "no exception";
    } catch (const TypeException& e) {
        EXPECT_STREQ(e.what(), "No such process: nobody");
    }
    try {
        builder.process("v");
        FAIL() << "no exception";
    } catch (const TypeException& e) {
        EXPECT_STREQ(e.what(), "Not a template: v");
    }
    try {
        builder.process("P");  // P now names the process
        FAIL() << "no exception";
    } catch (const TypeException& e) {
        EXPECT_STREQ(e.what(), "Not a template: P");
    }
    // Here an unknown name is collected as an error, while process throws for it.
    builder.procPriority("ghost");
    builder.done();

    EXPECT_EQ(errors(), std::vector<std::string>{"No such process: ghost"});
    // The three refused calls added no process.
    EXPECT_EQ(system.getProcesses().size(), 2u);
    EXPECT_EQ(system.getProcPriority("P"), 0);
    EXPECT_EQ(system.getProcPriority("Q"), 1);
    EXPECT_EQ(system.getDefaultChanPriority(), 1);
    ASSERT_EQ(system.getChanPriorities().size(), 1u);
    EXPECT_EQ(system.getChanPriorities().front().level, 0);
    EXPECT_TRUE(system.hasPriorities());
}

}  // namespace
}  // namespace QAMO
