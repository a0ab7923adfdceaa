/*
 * Drives ExpressionBuilder by hand, in the order a parser would, and looks at the expressions,
 * types and errors it leaves behind. Operands are pushed first and an operator call replaces them
 * with its result. Names must be declared in the system's globals before exprId or typeName can
 * find them. Failures show up in two ways: an unresolved name throws TypeException, while misuse
 * of a known one is recorded in the system's error list; the tests check what stays on the stack
 * afterwards so that building can go on.
 */
#include "model/parser/expression_builder.h"

#include <gtest/gtest.h>

#include "model/timed_automata_system.h"
#include "model/type_exception.h"

namespace QAMO {
namespace {

class ExpressionBuilderTest : public ::testing::Test {
  protected:
    // Must stay declared before the builder, which is given its address: members are constructed
    // in declaration order and destroyed in reverse, so the system outlives the builder.
    TimedAutomataSystem system;
    ExpressionBuilder builder{&system};

    // Needs at least one expression on the stack. The result is returned by value, so a test can
    // keep it and compare it after later calls have replaced the entry.
    expression_t top() { return builder.getExpressions().back(); }

    // Declares a global of the given type, as the system builder would.
    void declare(const char* name, const type_t& type) {
        // The empty expression means that the variable has no initialiser.
        system.addVariable(system.getGlobals(), type, name, expression_t());
    }

    // Messages come in the order they were recorded, which lets a test use back() for the latest
    // one. Errors pile up over a whole test and are not cleared between steps.
    std::vector<std::string> errors() {
        std::vector<std::string> messages;
        for (const error_t& error : system.getErrors()) messages.push_back(error.message);
        return messages;
    }
};

// The builder hands its types over on a stack it keeps to itself; a variable
// declared with the type is the way to look at it.
class TypeProbe : public ExpressionBuilder {
  public:
    using ExpressionBuilder::ExpressionBuilder;
    // Needs a non-empty type stack; the types are compared by their printed form, which shows
    // prefixes, labels and ranges together.
    std::string topType() { return typeFragments.back().toString(); }
    size_t types() const { return typeFragments.size(); }
};

TEST(ExpressionBuilderTypes, PrefixesAndDefaultRanges) {
    TimedAutomataSystem system;
    TypeProbe builder(&system);
    builder.typeInt(ParserBuilder::PREFIX_CONST);
    EXPECT_EQ(builder.topType(), "(const (int))");  // a constant has no range of its own
    builder.typeInt(ParserBuilder::PREFIX_NONE);
    EXPECT_EQ(builder.topType(), "(range (int) \"-32767\" \"32767\")");
    // Const together with meta is not handled like const alone: the default range is present, as
    // it is without a prefix.
    builder.typeInt(ParserBuilder::PREFIX_CONST | ParserBuilder::PREFIX_META);
    EXPECT_EQ(builder.topType(), "(range (int) \"-32767\" \"32767\")");
    builder.typeChannel(ParserBuilder::PREFIX_URGENT_BROADCAST);
    EXPECT_EQ(builder.topType(), "(broadcast (urgent (channel)))");
    builder.typeBool(ParserBuilder::PREFIX_META);
    EXPECT_EQ(builder.topType(), "(type(667) (bool))");

    // The lower bound is pushed first and the upper second. typeBoundedInt takes both off, which
    // is why the expression stack is empty afterwards.
    builder.exprNar(0);
    builder.exprNar(5);
    builder.typeBoundedInt(ParserBuilder::PREFIX_URGENT);
    EXPECT_EQ(builder.topType(), "(urgent (range (int) \"0\" \"5\"))");
    EXPECT_TRUE(builder.getExpressions().empty());
    // Nothing has been popped so far: three integers, a channel, a boolean and the bounded integer
    // make 6. The duplicate below raises this to 7 and two pops bring it to 5.
    EXPECT_EQ(builder.types(), 6u);
    builder.typeDuplicate();
    builder.typePop();
    builder.typePop();
    EXPECT_EQ(builder.types(), 5u);
}

// Two scalar sets of equal size must remain different types, so each gets a running number in its
// label. The upper bound stays an expression, "3 - 1" for size 3, and is not folded to 2.
TEST(ExpressionBuilderTypes, EveryScalarSetIsNamedApart) {
    TimedAutomataSystem system;
    TypeProbe builder(&system);
    for (int i = 0; i < 3; ++i) {
        builder.exprNar(3);
        builder.typeScalar(ParserBuilder::PREFIX_NONE);
        EXPECT_EQ(builder.topType(),
                  "(label #scalarset" + std::to_string(i) + ":(range (scalar) \"0\" \"3 - 1\"))");
    }
    // A second builder on the same system starts again at 0, so the number is counted per builder
    // and not per system.
    TypeProbe fresh(&system);
    fresh.exprNar(2);
    fresh.typeScalar(ParserBuilder::PREFIX_CONST);
    EXPECT_EQ(fresh.topType(), "(label #scalarset0:(const (range (scalar) \"0\" \"2 - 1\")))");
}

TEST(ExpressionBuilderTypes, TypeNamesResolveToTheirDefinition) {
    TimedAutomataSystem system;
    TypeProbe builder(&system);
    type_t defined = type_t::createPrimitive(TYPE_BOOL);
    system.getGlobals().frame.addSymbol("T", type_t::createTypeDef("T", defined));
    system.addVariable(system.getGlobals(), type_t::createPrimitive(TYPE_INT), "v", expression_t());
    EXPECT_TRUE(builder.isType("T"));
    // Being declared is not enough: v exists but is a variable, so it is no type name.
    EXPECT_FALSE(builder.isType("v"));
    EXPECT_FALSE(builder.isType("nothing"));

    builder.typeName(ParserBuilder::PREFIX_CONST, "T");
    EXPECT_EQ(builder.topType(), "(const (label T:(bool)))");
    try {
        // Caught by hand rather than with EXPECT_THROW, because the message and the type left
        // behind are both checked.
        builder.typeName(ParserBuilder::PREFIX_NONE, "v");
        FAIL() << "no exception";
    } catch (const TypeException& e) {
        EXPECT_STREQ(e.what(), "Identifier is undeclared or not a type name");
    }
    EXPECT_EQ(builder.topType(), "(void)");  // the grammar still finds a type
}

// The placeholder is pushed although the call throws, so a caller that catches the exception still
// finds one operand where the identifier would have been. It is the constant 0 with boolean type.
TEST_F(ExpressionBuilderTest, UnknownIdentifierLeavesFalseInItsPlace) {
    try {
        builder.exprId("ghost");
        FAIL() << "no exception";
    } catch (const TypeException& e) {
        EXPECT_STREQ(e.what(), "Unknown identifier: ghost");
    }
    ASSERT_EQ(builder.getExpressions().size(), 1u);
    EXPECT_EQ(top().getKind(), CONSTANT);
    EXPECT_EQ(top().getValue(), 0);
    EXPECT_TRUE(top().getType().is(TYPE_BOOL));
}

// Some results get their type at once and others leave it unknown for later checking.
// Pre-increment and assignment take the type of their operand a, while post-increment and unary
// minus stay unknown. The unary calls keep wrapping the same entry, which grows from "a" to
// "-++a++".
TEST_F(ExpressionBuilderTest, OperatorsKeepTheTypesTheCheckerStartsFrom) {
    declare("a", type_t::createPrimitive(TYPE_INT));
    declare("b", type_t::createPrimitive(TYPE_BOOL));
    builder.exprId("a");
    expression_t a = top();
    builder.exprUnary(PLUS);
    EXPECT_EQ(top(), a);  // unary plus is nothing at all
    builder.exprPreIncrement();
    EXPECT_EQ(top().getType(), a.getType());
    builder.exprPostIncrement();
    EXPECT_TRUE(top().getType().unknown());
    builder.exprUnary(MINUS);
    EXPECT_EQ(top().getKind(), UNARY_MINUS);
    EXPECT_TRUE(top().getType().unknown());

    // Condition, first branch and second branch are pushed in this order. The stack then holds 4
    // entries; exprInlineIf turns the last three into one, and exprComma joins the remaining two
    // into a single expression.
    builder.exprId("b");
    builder.exprId("a");
    builder.exprNar(1);
    builder.exprInlineIf();
    EXPECT_EQ(top().getKind(), INLINEIF);
    EXPECT_EQ(top().getType(), a.getType());
    builder.exprComma();
    EXPECT_EQ(top().toString(), "-++a++, b ? a : 1");
    EXPECT_EQ(builder.getExpressions().size(), 1u);

    builder.exprId("a");
    builder.exprNar(2);
    builder.exprAssignment(ASSIGN);
    EXPECT_EQ(top().toString(true), "a := 2");
    EXPECT_EQ(top().getType(), a.getType());
    builder.exprDeadlock();
    EXPECT_TRUE(top().getType().is(TYPE_CONSTRAINT));
    EXPECT_TRUE(system.getErrors().empty());
}

TEST_F(ExpressionBuilderTest, CallsCountTheirArguments) {
    type_t intType = type_t::createPrimitive(TYPE_INT);
    function_t* f = nullptr;
    function_t* g = nullptr;
    system.addFunction(system.getGlobals(), type_t::createFunction(intType, {}, {}), "f", f);
    system.addFunction(system.getGlobals(), type_t::createFunction(intType, {intType}, {"x"}), "g",
                       g);
    declare("v", intType);

    builder.exprId("f");
    builder.exprCallBegin();
    builder.exprCallEnd(0);
    EXPECT_EQ(top().getKind(), FUNCALL);
    // The size is 1 without any argument, because the function itself counts as a part of the
    // call.
    EXPECT_EQ(top().getSize(), 1u);
    EXPECT_EQ(top().getType(), intType);
    EXPECT_TRUE(system.getErrors().empty());

    builder.exprId("g");
    builder.exprNar(1);
    builder.exprNar(2);
    // The count given here decides how many entries are taken as arguments; the function lies
    // beneath them. The call proceeds without a preceding exprCallBegin.
    builder.exprCallEnd(2);
    EXPECT_EQ(top().toString(), "g(1, 2)");  // built all the same
    EXPECT_EQ(errors(), std::vector<std::string>{"Wrong number of arguments"});

    // Calling a variable leaves a constant in place of the call, so the stack still grows by one
    // entry per call and holds 3 at the end.
    builder.exprId("v");
    builder.exprCallEnd(0);
    EXPECT_EQ(top().getKind(), CONSTANT);
    EXPECT_EQ(errors().back(), "Function expected");
    EXPECT_EQ(builder.getExpressions().size(), 3u);
}

TEST_F(ExpressionBuilderTest, MembersOfRecordsAndProcesses) {
    type_t record = type_t::createRecord(
        {type_t::createPrimitive(TYPE_INT), type_t::createPrimitive(TYPE_BOOL)}, {"a", "b"});
    // The const prefix sits outside the label and the record, yet selecting a member must pass it
    // on: b comes out as a const bool.
    declare("r", record.createLabel("R").createPrefix(CONSTANT));
    declare("n", type_t::createPrimitive(TYPE_INT));

    builder.exprId("r");
    builder.exprDot("b");
    EXPECT_EQ(top().getKind(), DOT);
    // The index is the position of the field in the record, counted from 0, so b has 1.
    EXPECT_EQ(top().getIndex(), 1);
    EXPECT_EQ(top().getType().toString(), "(const (bool))");
    // A failed member access records an error and leaves the operand as it was, an identifier
    // instead of a DOT expression.
    builder.exprId("r");
    builder.exprDot("c");
    EXPECT_EQ(top().getKind(), IDENTIFIER);
    builder.exprId("n");
    builder.exprDot("a");
    EXPECT_EQ(top().getKind(), IDENTIFIER);
    EXPECT_EQ(errors(),
              (std::vector<std::string>{"r has no member named c", "n is not a structure"}));

    template_t& templ = system.addTemplate("T", frame_t::createFrame());
    system.addLocation(templ, "L", expression_t());
    system.addProcess(templ);
    // On a process the dot selects a location, and the result is a boolean expression.
    builder.exprId("T");
    builder.exprDot("L");
    EXPECT_EQ(top().getKind(), DOT);
    EXPECT_TRUE(top().getType().is(TYPE_BOOL));
    EXPECT_EQ(top().toString(), "T.L");
}

// Parameters left open make P a set of processes. A call with matching arguments becomes one index
// per argument, from left to right, so P(1, 2) turns into P[1][2]. The result is a process again,
// which is what lets exprDot pick a location from it.
TEST_F(ExpressionBuilderTest, AProcessSetAppliedToArgumentsIsIndexed) {
    frame_t parameters = frame_t::createFrame();
    type_t range =
        type_t::createRange(type_t::createPrimitive(TYPE_INT), expression_t::createConstant(0),
                            expression_t::createConstant(3));
    parameters.addSymbol("i", range.createPrefix(CONSTANT));
    parameters.addSymbol("j", range.createPrefix(CONSTANT));
    template_t& templ = system.addTemplate("P", parameters);
    system.addLocation(templ, "L", expression_t());
    system.addProcess(templ);

    builder.exprId("P");
    builder.exprNar(1);
    builder.exprNar(2);
    builder.exprCallEnd(2);
    EXPECT_EQ(top().toString(), "P[1][2]");
    EXPECT_TRUE(top().getType().is(TYPE_PROCESS));
    builder.exprDot("L");
    EXPECT_EQ(top().toString(), "P[1][2].L");

    builder.exprId("P");
    builder.exprNar(1);
    builder.exprNar(2);
    builder.exprNar(3);
    builder.exprCallEnd(3);  // one argument too many indexes nothing
    EXPECT_EQ(errors(), std::vector<std::string>{"Wrong number of arguments"});
    EXPECT_TRUE(top().getType().unknown());
}

// The variable's type is read from the type stack, so it must be pushed before the begin call.
// That call opens a scope in which the new name hides a global one, and the end call closes it.
TEST_F(ExpressionBuilderTest, QuantifiersOpenAScopeForTheirVariable) {
    declare("x", type_t::createPrimitive(TYPE_INT));
    builder.exprNar(0);
    builder.exprNar(3);
    builder.typeBoundedInt(ParserBuilder::PREFIX_NONE);
    builder.exprForAllBegin("x");  // hides the global x
    builder.exprId("x");
    builder.exprNar(1);
    builder.exprBinary(LT);
    builder.exprForAllEnd("x");
    EXPECT_EQ(top().toString(), "forall (x:(const (range (int) \"0\" \"3\"))) x < 1");
    // The first part is the bound variable and the second the body, "x < 1", whose left side is
    // the x that was looked up. Sharing one symbol proves that the body refers to the quantified x
    // and not to the global one.
    EXPECT_EQ(top()[0].getSymbol(), top()[1][0].getSymbol());
    builder.exprId("x");  // the scope is closed again: the global x
    EXPECT_TRUE(top().getType().is(TYPE_INT));
    EXPECT_FALSE(top().getType().is(CONSTANT));

    // A clock is not allowed here, but the error does not stop the quantifier: its scope is
    // opened, the body is accepted and an EXISTS expression results.
    builder.typeClock();
    builder.exprExistsBegin("c");
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Quantifier must range over integer or scalar set"});
    builder.exprTrue();
    builder.exprExistsEnd("c");
    EXPECT_EQ(top().getKind(), EXISTS);
    // Once the end call has run, c must be gone from both type and identifier lookup.
    EXPECT_FALSE(builder.isType("c"));
    EXPECT_THROW(builder.exprId("c"), TypeException);
}

// When the body never gets finished there is no end call, so abandon has to close the scope.
// Otherwise q would still resolve and the last line would not throw.
TEST_F(ExpressionBuilderTest, AbandonedQuantifierClosesItsScope) {
    builder.typeClock();
    builder.exprForAllBegin("q");
    builder.abandon(ParserBuilder::OpenConstruct::forAll);
    EXPECT_THROW(builder.exprId("q"), TypeException);
}

}  // namespace
}  // namespace QAMO
