// Soundness of the interval rules against brute force: every value the
// byte code computes from operands inside two intervals lies in the rule's
// interval. The values come from running the interpreter itself, so the
// rules are checked against the machine's own arithmetic.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "tests/verifier/compiler/vm_fixture.h"
#include "verifier/compiler/range_rules.h"

namespace {

using QAMO::range_t;
using O = Operation;

// Builds 29 intervals: the 21 sub-intervals of -2..3, which mix signs and zero, and eight chosen
// ones. Those reach both ends of int32, lie on either side of 32 for shift counts, and surround
// 65536, whose square is 2^32 and no longer fits in 32 bits. Each interval holds at most six
// values, because the tests try every pair of values from every pair of intervals.
std::vector<range_t> sampleRanges() {
    std::vector<range_t> ranges;
    for (int32_t lower = -2; lower <= 3; ++lower) {
        for (int32_t upper = lower; upper <= 3; ++upper) ranges.emplace_back(lower, upper);
    }
    for (range_t edge : {range_t(INT_MAX - 2, INT_MAX), range_t(INT_MIN, INT_MIN + 2),
                         range_t(30, 34), range_t(-33, -31), range_t(65535, 65537),
                         range_t(-65537, -65535), range_t(-1, 1), range_t(4, 4)}) {
        ranges.push_back(edge);
    }
    return ranges;
}

// The byte code of each binary form, as the compiler emits it.
struct Form {
    QAMO::kind_t kind;
    // Runs with x pushed first and y on top. A form without its own instruction is built from
    // others: MINUS negates y and then adds, and GEQ is the negation of LT.
    std::vector<O> operations;
};

// The test must first set `program` to code that starts with two PUSH instructions; `compute` only
// overwrites their operands and runs it again.
class RangeRules : public vmtest::VmTest {
  protected:
    // x op y by the interpreter; nothing when the run fails.
    std::optional<int32_t> compute(const Form& form, int32_t x, int32_t y) {
        // Each PUSH takes two code words, the instruction and its operand, so the operands lie at
        // words 1 and 3.
        program->patch(1, x);
        program->patch(3, y);
        try {
            return program->getStackWord(program->run(nullptr, 0));
        } catch (const CannotEvaluateExpression&) {
            // A run without a value, such as a division by 0, puts no demand on the rule. Only
            // this exception is caught; another one fails the test.
            return std::nullopt;
        }
        (void)form;
    }
};

TEST_F(RangeRules, EveryComputedValueLiesInTheInterval) {
    const Form forms[] = {
        {QAMO::PLUS, {O::PLUS}},       {QAMO::MINUS, {O::UMINUS, O::PLUS}},
        {QAMO::MULT, {O::MULT}},       {QAMO::DIV, {O::DIV}},
        {QAMO::MOD, {O::MOD}},         {QAMO::BIT_AND, {O::BAND}},
        {QAMO::BIT_OR, {O::BOR}},      {QAMO::BIT_XOR, {O::BXOR}},
        {QAMO::BIT_LSHIFT, {O::BLSH}}, {QAMO::BIT_RSHIFT, {O::BRSH}},
        {QAMO::MIN, {O::MIN}},         {QAMO::MAX, {O::MAX}},
        {QAMO::AND, {O::AND}},         {QAMO::LT, {O::LT}},
        {QAMO::LEQ, {O::LE}},          {QAMO::EQ, {O::EQ}},
        {QAMO::NEQ, {O::EQ, O::NOT}},  {QAMO::GEQ, {O::LT, O::NOT}},
        {QAMO::GT, {O::LE, O::NOT}},
    };
    const std::vector<range_t> ranges = sampleRanges();
    for (const Form& form : forms) {
        // One program serves all operand pairs of a form, since only the two pushed constants
        // change between runs.
        program = new Program(table.get());
        vmtest::assemble(*program, {{O::PUSH, {0}}, {O::PUSH, {0}}});
        for (O operation : form.operations) program->emit({}, operation);
        program->emit({}, O::HALT);
        for (const range_t& a : ranges) {
            for (const range_t& b : ranges) {
                const std::optional<range_t> rule = range_rules::binary(form.kind, a, b);
                // Every form in the table must have a rule; a missing one stops the test here,
                // before the result is dereferenced.
                ASSERT_TRUE(rule.has_value());
                // The counters are 64 bits wide because some intervals end at INT_MAX: an int32_t
                // counter could never exceed that bound, and its increment would overflow.
                for (int64_t x = a.lower; x <= a.upper; ++x) {
                    for (int64_t y = b.lower; y <= b.upper; ++y) {
                        const std::optional<int32_t> value =
                            compute(form, static_cast<int32_t>(x), static_cast<int32_t>(y));
                        if (!value) continue;
                        ASSERT_TRUE(rule->contains(*value))
                            << "kind " << form.kind << ": " << x << ", " << y << " gives " << *value
                            << " outside [" << rule->lower << ", " << rule->upper << "] of ["
                            << a.lower << ", " << a.upper << "] and [" << b.lower << ", " << b.upper
                            << "]";
                    }
                }
            }
        }
    }
}

TEST_F(RangeRules, OrAndTheUnaryRulesCoverTheirValues) {
    for (const range_t& a : sampleRanges()) {
        for (const range_t& b : sampleRanges()) {
            // OR is not among the forms run by the interpreter above, so its expected truth value
            // is computed in C++.
            const range_t rule = *range_rules::binary(QAMO::OR, a, b);
            for (int64_t x = a.lower; x <= a.upper; ++x) {
                for (int64_t y = b.lower; y <= b.upper; ++y) {
                    ASSERT_TRUE(rule.contains(x != 0 || y != 0 ? 1 : 0));
                }
            }
        }
        for (int64_t x = a.lower; x <= a.upper; ++x) {
            const int32_t v = static_cast<int32_t>(x);
            // Negates in unsigned arithmetic, where wrapping is defined. For INT_MIN the result is
            // INT_MIN again, so the rule's interval has to contain it.
            ASSERT_TRUE(range_rules::negate(a).contains(
                static_cast<int32_t>(0u - static_cast<uint32_t>(v))));
            ASSERT_TRUE(range_rules::logicalNot(a).contains(v == 0 ? 1 : 0));
            ASSERT_TRUE(range_rules::truth(a).contains(v != 0 ? 1 : 0));
        }
    }
}

// Soundness alone would accept a rule that always answers `everything()`; these cases also pin how
// tight the intervals are.
TEST(RangeRuleValues, ExactWhereNothingWrapsAndWholeWhereItMay) {
    // MULT of -2..3 and -1..4 has the corner products 2, -8, -3 and 12, hence -8..12. A shift
    // count of 33 acts as 1, so 1 becomes 2, while counts up to 31 can reach the sign bit and give
    // the whole range. An expected interval may be wider than the values need: a remainder by 4
    // lies in -3..3, but -4..4 is expected.
    struct Case {
        QAMO::kind_t kind;
        range_t a, b, expected;
    } cases[] = {
        {QAMO::PLUS, {0, 10}, {1, 1}, {1, 11}},
        {QAMO::MINUS, {0, 10}, {2, 3}, {-3, 8}},
        {QAMO::MULT, {-2, 3}, {-1, 4}, {-8, 12}},
        {QAMO::PLUS, {INT_MAX - 1, INT_MAX}, {0, 1}, range_rules::everything()},
        {QAMO::DIV, {-7, 7}, {-2, 2}, {-7, 7}},
        {QAMO::DIV, {10, 20}, {0, 5}, {2, 20}},  // the divisor 0 gives no value
        {QAMO::MOD, {-10, 10}, {4, 4}, {-4, 4}},
        {QAMO::MOD, {7, 7}, {3, 3}, {1, 1}},
        {QAMO::BIT_AND, {0, 4}, {0, 4}, {0, 7}},  // 4 & 4 is 4
        {QAMO::BIT_OR, {-1, 3}, {0, 2}, {-4, 3}},
        {QAMO::BIT_LSHIFT, {1, 1}, {33, 33}, {2, 2}},
        {QAMO::BIT_LSHIFT, {1, 1}, {0, 31}, range_rules::everything()},
        {QAMO::BIT_RSHIFT, {-8, 8}, {1, 2}, {-4, 4}},
        {QAMO::EQ, {3, 3}, {3, 3}, {1, 1}},
        {QAMO::NEQ, {0, 2}, {3, 5}, {1, 1}},
        {QAMO::EQ, range_rules::everything(), {0, 0}, {0, 1}},
        {QAMO::LT, {0, 10}, {20, 30}, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*range_rules::binary(c.kind, c.a, c.b), c.expected) << c.kind;
    }
    // A kind without an interval rule yields an empty optional rather than the whole range.
    EXPECT_FALSE(range_rules::binary(QAMO::RATE, {0, 1}, {0, 1}).has_value());
    // INT_MIN negates to itself and INT_MIN + 1 to INT_MAX, so only the whole range covers both.
    EXPECT_EQ(range_rules::negate({INT_MIN, 0}), range_rules::everything());
    // An interval with 0 and another value allows both results; 21..30 lacks 0, so its negation is
    // 0 alone.
    EXPECT_EQ(range_rules::logicalNot({0, 1}), range_t(0, 1));
    EXPECT_EQ(range_rules::logicalNot({21, 30}), range_t(0, 0));
}

}  // namespace
