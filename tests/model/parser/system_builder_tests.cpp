/*
 * Checks what a SystemBuilder writes into a TimedAutomataSystem and which problems it reports. The
 * first tests call the builder one operation at a time: types and expressions are pushed first,
 * and a later call such as declVar, procGuard or instantiationEnd takes them off again. Scopes
 * open and close with paired begin and end calls, or with abandon when the end never comes, and
 * resolves() probes what the current scope can see. The DeclarationTest cases send text through
 * parseText into the same builder, so they cover grammar and builder together. Problems surface
 * either as messages stored in the system or as a thrown TypeException.
 */
#include "model/parser/system_builder.h"

#include <gtest/gtest.h>

#include <iterator>

#include "model/parser/parser.h"
#include "model/statement.h"
#include "model/timed_automata_system.h"
#include "model/type_exception.h"

namespace QAMO {
namespace {

using Construct = ParserBuilder::OpenConstruct;

// Drives the builder operation by operation, as a reader would.
class SystemBuilderTest : public ::testing::Test {
  protected:
    // Must stay above builder, which is given its address: members are constructed in declaration
    // order and destroyed in reverse, so the system outlives the builder.
    TimedAutomataSystem system;
    SystemBuilder builder{&system};

    // Keeps just the texts, in the order the system holds them. Tests compare the whole list, so
    // an extra, lost or reordered message fails them as well.
    std::vector<std::string> errors() {
        std::vector<std::string> messages;
        for (const error_t& error : system.getErrors()) messages.push_back(error.message);
        return messages;
    }

    // Steps from begin() with no bounds check, as do the two helpers below, so an index past the
    // end is undefined behaviour. Assert the size first where a failure could leave the list
    // short.
    template_t& templ(size_t i) { return *std::next(system.getTemplates().begin(), i); }
    edge_t& edge(template_t& t, size_t i) { return *std::next(t.edges.begin(), i); }
    location_t& location(template_t& t, size_t i) { return *std::next(t.locations.begin(), i); }

    std::vector<std::string> locationNames(template_t& t) {
        std::vector<std::string> names;
        for (const location_t& l : t.locations) names.push_back(l.symbol.getName());
        return names;
    }

    // The type has to be pushed before declVar, which takes it from the builder; false means that
    // no initialiser is waiting on the expression stack.
    void intVariable(const char* name) {
        builder.typeInt(ParserBuilder::PREFIX_NONE);
        builder.declVar(name, false);
    }

    // A template with the locations A and B.
    template_t& twoLocations(const char* name) {
        // Opens the template's scope and leaves it open, so that callers can add edges. They must
        // close it themselves with procEnd or abandon(Construct::process).
        builder.procBegin(name);
        builder.procState("A", false);
        builder.procState("B", false);
        // Comes after both procState calls because the name is looked up at once; an unknown name
        // is reported as "Location expected".
        builder.procStateInit("A");
        return *currentTemplate();
    }

    // Relies on procBegin adding new templates at the end, and needs at least one template to
    // exist, since back() on an empty list is undefined.
    template_t* currentTemplate() { return &system.getTemplates().back(); }

    // Looks the name up from whichever scope is open at the moment of the call, so the same name
    // can give true before an end or abandon and false after it.
    bool resolves(const char* name) {
        try {
            builder.exprId(name);
        } catch (const TypeException&) {
            // A failed lookup is popped just like a successful one, which leaves the expression
            // stack as it was and lets tests probe names between other operations.
            builder.getExpressions().pop();
            return false;
        }
        builder.getExpressions().pop();
        return true;
    }
};

TEST_F(SystemBuilderTest, LabelsOfAnEdgeThatCouldNotBeMadeTouchNoOtherEdge) {
    template_t& t = twoLocations("P");
    builder.procEdgeBegin("A", "B", true);
    builder.exprTrue();
    builder.procGuard();
    builder.procEdgeEnd("A", "B");
    expression_t guard = edge(t, 0).guard;

    // There is no location C, so no edge is made, yet its labels still arrive. If they fell
    // through to the template's last edge, A to B would end up guarded by 7 and updated by 8.
    builder.procEdgeBegin("A", "C", true);
    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.procSelect("s");
    builder.exprNar(7);
    builder.procGuard();
    builder.exprNar(8);
    builder.procUpdate();
    // A is a location, not a channel. It serves here because it resolves inside the open template,
    // so exprId does not throw.
    builder.exprId("A");
    builder.procSync(1);
    builder.procEdgeEnd("A", "C");
    builder.procEdgeBegin("Z", "B", true);
    builder.procEdgeEnd("Z", "B");

    EXPECT_EQ(errors(), (std::vector<std::string>{"No such location (destination)",
                                                  "No such location (source)"}));
    ASSERT_EQ(t.edges.size(), 1u);
    EXPECT_EQ(edge(t, 0).guard, guard);
    // Still the default update that an edge gets when it has no label of its own, not the 8 pushed
    // above.
    EXPECT_EQ(edge(t, 0).assignment.toString(), "1");
    EXPECT_TRUE(edge(t, 0).synchronisation.empty());
    // The labels of the failed edge must take their expressions off the stack even though they
    // store them nowhere; leftovers would be picked up by later operations.
    EXPECT_TRUE(builder.getExpressions().empty());
    builder.procEnd();
    EXPECT_TRUE(resolves("P"));  // the failed edges closed no scope of their own
    EXPECT_FALSE(resolves("A"));
}

TEST_F(SystemBuilderTest, AnEdgeWithoutLabelsIsGuardedAndUpdatedByOne) {
    template_t& t = twoLocations("P");
    // Runs from B to A, against the order of declaration, so that swapped ends would show up
    // below. The false is the control flag, which the grammar passes for "-u->".
    builder.procEdgeBegin("B", "A", false);
    builder.procEdgeEnd("B", "A");
    builder.procEnd();
    ASSERT_EQ(t.edges.size(), 1u);
    const edge_t& e = edge(t, 0);
    // Compares addresses: an edge points at the location objects held by its own template, not at
    // copies of them.
    EXPECT_EQ(e.source, &location(t, 1));
    EXPECT_EQ(e.target, &location(t, 0));
    EXPECT_FALSE(e.control);
    EXPECT_EQ(e.guard.toString(), "1");
    EXPECT_EQ(e.assignment.toString(), "1");
    EXPECT_TRUE(e.synchronisation.empty());
    EXPECT_EQ(e.select.getSize(), 0u);
}

TEST_F(SystemBuilderTest, SelectVariablesAreConstantRangesSeenByTheirEdgeOnly) {
    twoLocations("P");
    builder.procEdgeBegin("A", "B", true);
    // Bounds are pushed lower first, so 0 and then 3 make the range int[0,3].
    builder.exprNar(0);
    builder.exprNar(3);
    builder.typeBoundedInt(ParserBuilder::PREFIX_NONE);
    builder.procSelect("i");
    // The prefix matters. With PREFIX_NONE an int carries the default range -32767 to 32767,
    // whereas a const int has no bounds and is refused with "Range expected".
    builder.typeInt(ParserBuilder::PREFIX_CONST);
    builder.procSelect("j");
    builder.typeBool(ParserBuilder::PREFIX_NONE);
    builder.procSelect("k");
    builder.exprId("i");
    builder.exprNar(2);
    builder.exprBinary(LT);
    builder.procGuard();
    builder.procEdgeEnd("A", "B");
    // The template is still open here, so it is procEdgeEnd that must have closed the scope
    // holding i.
    EXPECT_FALSE(resolves("i"));
    builder.procEnd();

    EXPECT_EQ(errors(),
              (std::vector<std::string>{"Range expected", "Scalar set or integer expected"}));
    const edge_t& e = edge(templ(0), 0);
    // Of the three selects only i is kept; j and k are reported and dropped.
    ASSERT_EQ(e.select.getSize(), 1u);
    // The type was pushed without a prefix, so the const is added by procSelect: an edge may read
    // its select variable but not assign it.
    EXPECT_EQ(e.select[0].getType().toString(), "(const (range (int) \"0\" \"3\"))");
    // Operand 0 is the left side of i < 2. It must refer to the select variable itself rather than
    // to another symbol of the same name.
    EXPECT_EQ(e.guard[0].getSymbol(), e.select[0]);
}

TEST_F(SystemBuilderTest, ATemplateInsideATemplateIsReportedAndKeptApart) {
    builder.procBegin("Outer");
    builder.procState("A", false);
    builder.procBegin("Inner");  // as a template's declarations may hold
    builder.procState("X", false);
    builder.procStateInit("X");
    // Ends Inner and has to make Outer current again, otherwise B and the edges below would land
    // in the wrong template.
    builder.procEnd();
    builder.procState("B", false);
    builder.procStateInit("A");
    builder.procEdgeBegin("A", "B", true);
    builder.procEdgeEnd("A", "B");
    builder.procEdgeBegin("A", "X", true);  // not a location of Outer
    builder.procEdgeEnd("A", "X");
    builder.procEnd();

    EXPECT_EQ(errors(), (std::vector<std::string>{"Templates cannot be declared inside a template",
                                                  "No such location (destination)"}));
    // The nested template is reported but not thrown away. It follows Outer in the list because it
    // was begun later.
    ASSERT_EQ(system.getTemplates().size(), 2u);
    EXPECT_EQ(locationNames(templ(0)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(templ(0).initial.getName(), "A");
    EXPECT_EQ(templ(0).edges.size(), 1u);
    EXPECT_EQ(locationNames(templ(1)), std::vector<std::string>{"X"});
    EXPECT_EQ(templ(1).initial.getName(), "X");
    EXPECT_FALSE(resolves("A"));
}

TEST_F(SystemBuilderTest, LocationQualifiers) {
    builder.procBegin("P");
    for (const char* name : {"A", "B", "C", "D"}) builder.procState(name, false);
    builder.procStateCommit("A");
    builder.procStateUrgent("A");  // the first qualifier stays
    builder.procStateUrgent("B");
    // The same conflict as for A with the order reversed, which shows that neither qualifier takes
    // precedence over the other.
    builder.procStateCommit("B");
    builder.procStateWinning("C");
    builder.procStateLosing("C");
    builder.procStateLosing("D");
    // Urgent and losing do not exclude each other, so both stay. The later one wraps the earlier,
    // giving urgent around losing.
    builder.procStateUrgent("D");
    // Gives the template a name that resolves but is no location. Committing it, or making it
    // initial, gets the same message as the unknown name "nowhere".
    intVariable("v");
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
    // Both procStateInit calls failed, and a failed one must not leave a half-set initial location
    // behind.
    EXPECT_TRUE(t.initial.isNull());
}

TEST_F(SystemBuilderTest, DuplicateLocationsAndTemplates) {
    intVariable("v");
    builder.procBegin("v");
    builder.procState("A", false);
    // A repeated location throws, while the repeated template name above is recorded in the
    // system. That is why the list below holds a single message.
    EXPECT_THROW(builder.procState("A", false), TypeException);
    builder.procEnd();
    EXPECT_EQ(errors(), std::vector<std::string>{"Identifier defined multiple times"});
    // The second A is in the list in spite of the exception, so code that walks the locations can
    // meet the same name twice.
    EXPECT_EQ(locationNames(templ(0)), (std::vector<std::string>{"A", "A"}));
}

TEST_F(SystemBuilderTest, AbandonedFunctionClosesItsBlocksAndScopes) {
    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.declFuncBegin("f");
    intVariable("local");
    // Nests three constructs: the function, this block and the iteration below. They are abandoned
    // from the inside out, and each abandon must close just its own scope.
    builder.blockBegin();
    intVariable("inner");
    builder.emptyStatement();
    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.iterationBegin("i");
    EXPECT_TRUE(resolves("i"));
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
    // The inner block never reached its end, so it was not added to the body, and its empty
    // statement went with it.
    EXPECT_TRUE(f.body->empty());
    EXPECT_EQ(f.variables.size(), 3u);  // local, inner and i
    EXPECT_EQ(system.getGlobals().variables.back().symbol.getName(), "global");
    EXPECT_TRUE(errors().empty());
}

TEST_F(SystemBuilderTest, UnfinishedFunctionEndsWithTheNextFunctionOrTemplate) {
    builder.typeVoid();
    builder.declFuncBegin("f");
    // Two blocks are left open as well, so beginning g has to close these before it can end f.
    builder.blockBegin();
    builder.blockBegin();
    builder.typeVoid();
    builder.declFuncBegin("g");  // f's end never came
    builder.declFuncEnd();
    builder.typeVoid();
    builder.declFuncBegin("h");
    builder.blockBegin();
    // A template does the same for h, which still has a block open.
    builder.procBegin("P");
    builder.procState("A", false);
    builder.procEnd();
    EXPECT_TRUE(resolves("P"));
    // f and h never got a declFuncEnd, but they remain in the system next to g.
    EXPECT_EQ(system.getGlobals().functions.size(), 3u);
    EXPECT_TRUE(errors().empty());
}

TEST_F(SystemBuilderTest, AbandonedEdgeInstantiationAndTemplate) {
    twoLocations("P");
    builder.procEdgeBegin("A", "B", true);
    builder.abandon(Construct::edge);
    builder.exprNar(1);
    builder.procGuard();  // no edge any more
    // Closes the template's scope without removing the template, whose edge is read two lines
    // below.
    builder.abandon(Construct::process);
    EXPECT_FALSE(resolves("A"));
    EXPECT_EQ(edge(templ(0), 0).guard.toString(), "1");

    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.declParameter("k", false);
    // The 1 is the number of parameters declared just before. They belong to the instantiation and
    // can be seen until it ends or is abandoned.
    builder.instantiationBegin("Q", 1, "P");
    EXPECT_TRUE(resolves("k"));
    builder.abandon(Construct::instantiation);
    EXPECT_FALSE(resolves("k"));
    // Abandoning also means that Q is never declared.
    EXPECT_FALSE(resolves("Q"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(SystemBuilderTest, InstantiationsCheckTheirArguments) {
    // Parameters are declared before procBegin, which collects them, so P has the three parameters
    // a, b and c.
    for (const char* name : {"a", "b", "c"}) {
        builder.typeInt(ParserBuilder::PREFIX_NONE);
        builder.declParameter(name, false);
    }
    builder.procBegin("P");
    builder.procState("A", false);
    builder.procStateInit("A");
    builder.procEnd();

    builder.instantiationBegin("Q", 0, "P");
    builder.exprNar(1);
    builder.exprNar(2);
    // Two arguments for three parameters. The arguments must still leave the stack, and Q must not
    // be declared.
    builder.instantiationEnd("Q", 0, "P", 2);
    EXPECT_TRUE(builder.getExpressions().empty());
    EXPECT_FALSE(resolves("Q"));

    builder.typeInt(ParserBuilder::PREFIX_NONE);
    builder.declParameter("z", false);
    builder.instantiationBegin("R", 1, "P");
    builder.exprNar(1);
    builder.exprId("z");
    builder.exprNar(3);
    builder.instantiationEnd("R", 1, "P", 3);  // binds a, b and c; z is free
    EXPECT_TRUE(builder.getExpressions().empty());
    EXPECT_FALSE(resolves("z"));

    // An unknown template is reported once for the pair of calls, not once for each.
    builder.instantiationBegin("S", 0, "nothing");
    builder.instantiationEnd("S", 0, "nothing", 0);
    intVariable("v");
    builder.instantiationBegin("v", 0, "P");
    // Pushes 0 to 3, four arguments for three parameters. The name clash with v is reported before
    // the count.
    for (int i = 0; i < 4; ++i) builder.exprNar(i);
    builder.instantiationEnd("v", 0, "P", 4);

    EXPECT_EQ(errors(), (std::vector<std::string>{"Too few arguments", "Not a template",
                                                  "Identifier defined multiple times",
                                                  "Too many arguments"}));
    symbol_t r;
    ASSERT_TRUE(system.getGlobals().frame.resolve("R", r));
    // The type lists what is still to be supplied: a, b and c are bound, so z alone remains.
    EXPECT_EQ(r.getType().toString(), "(instance z:(range (int) \"-32767\" \"32767\"))");
    auto* record = static_cast<instance_t*>(r.getData());
    EXPECT_EQ(record->unboundCount, 1);
    // Counts R's own z together with the three parameters taken over from P; 4 parameters less 3
    // bindings leave the 1 unbound.
    EXPECT_EQ(record->parameters.getSize(), 4u);
    EXPECT_EQ(record->bindings.size(), 3u);
    EXPECT_EQ(record->templateRecord, &templ(0));
}

TEST_F(SystemBuilderTest, SystemLineAndPriorities) {
    twoLocations("P");
    builder.procEnd();
    twoLocations("Q");
    builder.procEnd();
    intVariable("v");
    builder.typeChannel(ParserBuilder::PREFIX_NONE);
    builder.declVar("c", false);

    // Levels start at 0 and each inc call raises the current one. So c gets 0 and the default 1;
    // in the same way P gets 0 and Q gets 1.
    builder.exprId("c");
    builder.chanPriority();
    builder.incChanPriority();
    builder.defaultChanPriority();
    builder.process("P");
    builder.incProcPriority();
    builder.process("Q");
    // Written out as try and catch because EXPECT_THROW checks the type of an exception but not
    // its text. FAIL returns from the test if nothing is thrown.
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
    // Unlike process(), an unknown name is recorded here rather than thrown.
    builder.procPriority("ghost");
    builder.done();

    EXPECT_EQ(errors(), std::vector<std::string>{"No such process: ghost"});
    EXPECT_EQ(system.getProcesses().size(), 2u);
    EXPECT_EQ(system.getProcPriority("P"), 0);
    EXPECT_EQ(system.getProcPriority("Q"), 1);
    EXPECT_EQ(system.getDefaultChanPriority(), 1);
    ASSERT_EQ(system.getChanPriorities().size(), 1u);
    EXPECT_EQ(system.getChanPriorities().front().level, 0);
    EXPECT_TRUE(system.hasPriorities());
}

// ---------------------------------------------------------------------------
// Declarations as the grammar hands them over

class DeclarationTest : public SystemBuilderTest {
  protected:
    // Clears earlier messages, so the result covers this text alone. The system and the builder
    // are kept, so declarations pile up over several calls in one test.
    std::vector<std::string> declare(const char* text) {
        system.clearErrors();
        parseText(text, &builder, true, PART_DECLARATION, "/nta/declaration");
        return errors();
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. After a failed lookup
    // it carries on with an unset symbol.
    type_t typeOf(const char* name) {
        symbol_t symbol;
        EXPECT_TRUE(system.getGlobals().frame.resolve(name, symbol)) << name;
        return symbol.getType();
    }

    // The cast is unchecked, so the name must be that of a function; a variable's data would be
    // misread.
    const function_t& function(const char* name) {
        symbol_t symbol;
        EXPECT_TRUE(system.getGlobals().frame.resolve(name, symbol)) << name;
        return *static_cast<function_t*>(symbol.getData());
    }
};

using Messages = std::vector<std::string>;

TEST_F(DeclarationTest, ArraysAreIndexedByRanges) {
    EXPECT_EQ(declare("int a[3]; int b[const int]; typedef scalar[2] S; int c[S];"),
              Messages{"Array must be defined over an integer range or a scalar set"});
    // A size becomes an index range from 0 to size - 1. The upper bound stays an expression, hence
    // "3 - 1" and not "2".
    EXPECT_EQ(typeOf("a").toString(),
              "(array (range (int) \"-32767\" \"32767\") (range (int) \"0\" \"3 - 1\"))");
    EXPECT_EQ(typeOf("b").getKind(), ARRAY);  // declared all the same
    // Child 0 of an array type is the element type and child 1 the index type.
    EXPECT_EQ(typeOf("c")[1].toString(),
              "(label S:(label #scalarset0:(range (scalar) \"0\" "
              "\"2 - 1\")))");
}

TEST_F(DeclarationTest, InitialisersAndConstants) {
    // The messages belong to k, x and c, in that order; n is correct. Each of the four is declared
    // all the same.
    EXPECT_EQ(declare("const int k; clock x = 1; const int n = 2; chan c = 1;"),
              (Messages{"Constants must have an initialiser", "Cannot have initialiser",
                        "Cannot have initialiser"}));
    EXPECT_EQ(system.getGlobals().variables.size(), 5u);  // t(0) and the four

    EXPECT_EQ(declare("struct { int a; bool b; } r = { a: 1, true };"), Messages{});
    const expression_t& list = system.getGlobals().variables.back().initialiser;
    EXPECT_EQ(list.getKind(), LIST);
    EXPECT_EQ(list.toString(), "{ 1, 1 }");
    EXPECT_EQ(list.getType().getRecordLabel(0), "a");
    // The second value was given without a field name, so its label is empty.
    EXPECT_EQ(list.getType().getRecordLabel(1), "");
    // true prints as 1, so only the type tells it from the number.
    EXPECT_TRUE(list[1].getType().is(TYPE_BOOL));
}

TEST_F(DeclarationTest, RecordFields) {
    EXPECT_EQ(declare("struct { const int k; clock c; struct { int q; } r[2]; int a[3]; } s;"),
              (Messages{"Constant fields not allowed in struct", "Invalid type in structure",
                        "Constants must have an initialiser"}));
    type_t record = typeOf("s").strip();
    // The refused fields k and c keep their places, which puts r at index 2.
    ASSERT_EQ(record.getRecordSize(), 4u);
    EXPECT_EQ(record.getRecordLabel(2), "r");
}

TEST_F(DeclarationTest, TypeDefinitionsShadowWithoutReport) {
    // The second typedef wins: t is a bool, and no "Identifier defined multiple times" appears.
    EXPECT_EQ(declare("typedef int[0,3] T; typedef bool T; T t;"), Messages{});
    EXPECT_EQ(typeOf("t").toString(), "(label T:(bool))");
    EXPECT_TRUE(builder.isType("T"));
}

TEST_F(DeclarationTest, FunctionsAndTheirReturns) {
    // One function per message up to r, which calls itself. a2 may call a1 because that one is
    // already complete. The clock, the scalar and the array indexed by scalars in w give one
    // message each.
    EXPECT_EQ(
        declare("int f() { }\n"
                "void g() { return 1; }\n"
                "int h() { return; }\n"
                "int r(int n) { if (n > 0) return r(n - 1); else return 0; }\n"
                "int a1() { return 1; } int a2() { return a1(); }\n"
                "int v; void v() { }\n"
                "void w() { clock y; scalar[2] s; int z[scalar[2]]; }\n"),
        (Messages{"Return statement expected", "'return' with a value, in function returning void",
                  "`return' with no value, in function returning non-void",
                  "recursion is not allowed", "Duplicate definition",
                  "Type is not allowed in functions", "Type is not allowed in functions",
                  "Type is not allowed in functions"}));
    EXPECT_EQ(function("g").body->statements.size(), 1u);  // the return is built anyway
    EXPECT_FALSE(static_cast<ReturnStatement*>(function("g").body->back())->value.empty());
    EXPECT_TRUE(static_cast<ReturnStatement*>(function("h").body->back())->value.empty());
    EXPECT_TRUE(function("r").body->returns());
    // The refused types are still declared as variables of w.
    EXPECT_EQ(function("w").variables.size(), 3u);
}

TEST_F(DeclarationTest, StatementsNestInTheirBlocks) {
    EXPECT_EQ(declare("int f(int &x) {\n"
                      "  int i;\n"
                      "  for (i = 0; i < 3; i++) { int j = i; x += j; }\n"
                      "  while (x > 10) x--;\n"
                      "  do { ; } while (x < 0);\n"
                      "  for (k : int[0,2]) x = k;\n"
                      "  if (x == 1) { return 1; }\n"
                      "  return x;\n"
                      "}"),
              Messages{});
    const function_t& f = function("f");
    EXPECT_EQ(f.symbol.getType().toString(),
              "(function (range (int) \"-32767\" \"32767\") x:(ref (range (int) \"-32767\" "
              "\"32767\")))");
    std::vector<Statement*> body(f.body->begin(), f.body->end());
    // The for, while, do, iteration, if and return make six; the declaration of i is a variable,
    // not a statement.
    ASSERT_EQ(body.size(), 6u);
    auto* loop = dynamic_cast<ForStatement*>(body[0]);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->step.toString(), "i++");
    auto* block = dynamic_cast<BlockStatement*>(loop->body);
    ASSERT_NE(block, nullptr);
    // Likewise j does not count, which leaves x += j.
    EXPECT_EQ(block->statements.size(), 1u);
    EXPECT_NE(dynamic_cast<WhileStatement*>(body[1]), nullptr);
    EXPECT_NE(dynamic_cast<DoWhileStatement*>(body[2]), nullptr);
    auto* iteration = dynamic_cast<IterationStatement*>(body[3]);
    ASSERT_NE(iteration, nullptr);
    EXPECT_EQ(iteration->variable.getName(), "k");
    EXPECT_NE(dynamic_cast<ExprStatement*>(iteration->body), nullptr);
    auto* branch = dynamic_cast<IfStatement*>(body[4]);
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->elseBranch, nullptr);
    EXPECT_TRUE(f.body->returns());
    // The parameter x is not among them.
    EXPECT_EQ(f.variables.size(), 3u);  // i, j and k
}

TEST_F(DeclarationTest, BlocksDroppedByRecoveryCloseTheirScopes) {
    Messages messages = declare(
        "int f() { { int a; int ; } for (i : int[0,2]) { int ; } return 1; }\n"
        "void g() { { int b;\n"
        "int after;\n"
        "int later = a + b + i;");
    // Checks only that something was reported, since the exact messages depend on where the
    // recovery resumes.
    EXPECT_FALSE(messages.empty());
    // Whatever the recovery kept, the names of the broken functions stay in
    // them: the builder's scopes are as deep as before the text.
    for (const char* name : {"a", "b", "i"}) EXPECT_FALSE(resolves(name)) << name;
    // If a scope had stayed open, this variable would become local to it instead of the last
    // global one.
    intVariable("last");
    EXPECT_EQ(system.getGlobals().variables.back().symbol.getName(), "last");
}

}  // namespace
}  // namespace QAMO
