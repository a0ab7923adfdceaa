// Checks on forms that the readers never build (const clocks, clock fields,
// arrays without a range, cost variables and their rates), on models made
// through the model core itself.

#include <gtest/gtest.h>

#include "check_support.h"
#include "model/statement.h"
#include "model/typechecker/type_checker.h"

namespace QAMO::testing {
namespace {

// A model whose one text is `source`: positions are offsets into it.
class InMemoryModel : public ::testing::Test {
  protected:
    // The blank default gives 200 characters for positions to fall into when a test has no text of
    // its own.
    explicit InMemoryModel(std::string text = std::string(200, ' ')) : source(std::move(text)) {
        system.addPosition(1, 0, 1, "");
    }

    // The span of the n-th occurrence of `text` in the source.
    position_t at(const std::string& text, size_t n = 0) {
        // n counts from zero. Positions start at 1 and their end is exclusive: clock in const
        // clock is at offset 6 and gives position_t(7, 12).
        size_t offset = source.find(text);
        while (n-- > 0) offset = source.find(text, offset + 1);
        EXPECT_NE(offset, std::string::npos) << text;
        return position_t(static_cast<uint32_t>(offset + 1),
                          static_cast<uint32_t>(offset + 1 + text.size()));
    }

    // Without a text the type gets a default position, enough where no expected error points at
    // it.
    type_t prim(kind_t kind, const std::string& text = "") {
        return type_t::createPrimitive(kind, text.empty() ? position_t() : at(text));
    }

    expression_t constant(int32_t value) { return expression_t::createConstant(value); }

    // The list is not cleared between checks, so within one test it holds the errors of all checks
    // made so far.
    std::vector<std::string> errors() { return describeAll(system.getErrors(), source); }

    std::string source;
    TimedAutomataSystem system;
};

class DeclaredTypesInMemory : public InMemoryModel {
  protected:
    DeclaredTypesInMemory() : InMemoryModel("const clock; struct { clock c; int i; } a[bool]") {}
};

// The types go straight to the checker without being declared in the model. The prefix and the
// clock carry separate positions, so the report shows which of them was blamed.
TEST_F(DeclaredTypesInMemory, ClocksUnderConstAndInRecordsAndArraysWithoutRange) {
    TypeChecker checker(&system);
    // The clock is at fault, not the prefix.
    checker.checkDeclaredType(prim(TYPE_CLOCK, "clock").createPrefix(CONSTANT, at("const")), false);
    type_t fields = type_t::createRecord({prim(TYPE_CLOCK, "clock c"), prim(TYPE_INT, "int i")},
                                         {"c", "i"}, at("struct { clock c; int i; }"));
    // The element is checked even when the size is not a range.
    checker.checkDeclaredType(type_t::createArray(fields, prim(TYPE_BOOL, "bool"), at("a[bool]")),
                              false);
    // The second and third errors both come from the array type: first its size, then the clock in
    // its element, although no const stands before that clock.
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "This type cannot be declared const or meta @ clock",
                            "Invalid array size @ a[bool]",
                            "This type cannot be declared const or meta @ clock c",
                        }));
}

class CostRates : public InMemoryModel {
  protected:
    CostRates() : InMemoryModel("cost x y 1 2 3 4") {
        cost =
            id(system.addVariable(system.getGlobals(), prim(TYPE_COST), "cost", {}).symbol, "cost");
        x = id(system.addVariable(system.getGlobals(), prim(TYPE_CLOCK), "x", {}).symbol, "x");
        y = id(system.addVariable(system.getGlobals(), prim(TYPE_CLOCK), "y", {}).symbol, "y");
        templ = &system.addTemplate("P", frame_t());
    }

    expression_t id(const symbol_t& symbol, const std::string& text) {
        return expression_t::createIdentifier(symbol, at(text));
    }
    // The rate takes the position of its operand, so an error on the rate of x is shown as x
    // alone.
    expression_t rate(const expression_t& of) {
        return expression_t::createUnary(RATE, of, of.getPosition());
    }
    expression_t binary(kind_t kind, const expression_t& a, const expression_t& b) {
        return expression_t::createBinary(kind, a, b);
    }

    // Adds a location under a new name and visits only that one, not the whole model. The visit
    // changes the location, so callers read the remaining invariant and the split-off rate through
    // the returned reference.
    location_t& check(const expression_t& invariant) {
        location_t& location =
            system.addLocation(*templ, std::string("L").append(std::to_string(count++)), invariant);
        TypeChecker checker(&system);
        checker.visitLocation(location);
        return location;
    }

    expression_t cost, x, y;
    template_t* templ = nullptr;
    int count = 0;
};

// In (x < 4 && cost' == 2) && y <= 3 the rate sits inside a nested conjunction: its value 2
// becomes costRate, and the two bounds around it are joined in their old order.
TEST_F(CostRates, RateEquationsAreTypedAndSplitOffTheInvariant) {
    expression_t two = constant(2);
    expression_t equation = binary(EQ, rate(cost), two);
    expression_t bound = binary(LT, x, constant(4));
    expression_t upper = binary(LEQ, y, constant(3));
    location_t& mixed = check(binary(AND, binary(AND, bound, equation), upper));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(equation.getType().getKind(), TYPE_INVARIANT_RATE);
    EXPECT_EQ(mixed.invariant.toString(), "x < 4 && y <= 3");
    EXPECT_EQ(mixed.invariant[0], bound);  // conjuncts are kept, the conjunction is new
    EXPECT_EQ(mixed.invariant[1], upper);
    EXPECT_EQ(mixed.costRate, two);

    expression_t three = constant(3);
    // The rate may stand on either side of the equation. With nothing but rates, no invariant is
    // left.
    location_t& ratesOnly =
        check(binary(AND, binary(EQ, three, rate(cost)), binary(EQ, rate(cost), constant(5))));
    EXPECT_TRUE(ratesOnly.invariant.empty());
    EXPECT_EQ(ratesOnly.costRate, three);  // the first rate; the others are dropped

    expression_t plain = binary(AND, bound, upper);
    location_t& withoutRates = check(plain);
    EXPECT_EQ(withoutRates.invariant, plain);
    EXPECT_TRUE(withoutRates.costRate.empty());
    EXPECT_TRUE(errors().empty());
}

// The rate of a clock is refused, and so is a cost rate joined with x > 1, because that lower
// bound makes a guard and not an invariant.
TEST_F(CostRates, OnlyCostsHaveRatesAndOnlyInvariantsHoldThem) {
    TypeChecker checker(&system);
    expression_t clockRate = binary(EQ, rate(x), constant(1));
    EXPECT_FALSE(checker.typeCheckExpression(clockRate));
    EXPECT_EQ(errors(), (std::vector<std::string>{"Type error @ x"}));

    expression_t increment = binary(ASSPLUS, cost, constant(1));
    EXPECT_TRUE(checker.typeCheckExpression(increment));
    EXPECT_EQ(typeClass(increment), "cost");

    // A rate is not a constraint: as a guard it is refused, as an invariant kept.
    expression_t rateAndGuard =
        binary(AND, binary(EQ, rate(cost), constant(2)), binary(GT, x, constant(1)));
    EXPECT_FALSE(checker.typeCheckExpression(rateAndGuard));
    // One error comes from the clock rate and one from this conjunction; the increment between
    // them added none.
    EXPECT_EQ(errors().size(), 2u);
}

class FunctionsInMemory : public InMemoryModel {};

TEST_F(FunctionsInMemory, ABareReturnIsNeverComparedWithTheReturnType) {
    function_t* f = nullptr;
    // addFunction fills in f, which is null until then, so the body can be attached only after
    // this call.
    system.addFunction(system.getGlobals(), type_t::createFunction(prim(TYPE_INT), {}, {}), "f", f);
    f->body = new BlockStatement(frame_t::createFrame(system.getGlobals().frame));
    f->body->push(new ReturnStatement());
    TypeChecker checker(&system);
    // Walking the model is what brings the checker to the function and its body.
    system.accept(checker);
    EXPECT_TRUE(errors().empty());
}

TEST_F(FunctionsInMemory, AnInitialiserCallingAFunctionThatWritesTheStateHasASideEffect) {
    variable_t& g = system.addVariable(system.getGlobals(), prim(TYPE_INT), "g", expression_t());
    function_t* bump = nullptr;
    system.addFunction(system.getGlobals(), type_t::createFunction(prim(TYPE_INT), {}, {}), "bump",
                       bump);
    bump->changes.insert(g.symbol);  // it writes g without reading anything
    // The call spans positions 1 to 7, the first six characters of the blank source, which is what
    // the expected error quotes. Its type is passed in by hand.
    expression_t call = expression_t::createNary(
        FUNCALL, {expression_t::createIdentifier(bump->symbol, position_t(1, 5))}, position_t(1, 7),
        prim(TYPE_INT));
    // The initialiser names only bump, which has no body here; the write to g is known solely from
    // the function's set of changes.
    system.addVariable(system.getGlobals(), prim(TYPE_INT), "v", call);
    TypeChecker checker(&system);
    system.accept(checker);
    EXPECT_EQ(errors(), (std::vector<std::string>{"Initialiser must not have side effects @ " +
                                                  source.substr(0, 6)}));
}

}  // namespace
}  // namespace QAMO::testing
