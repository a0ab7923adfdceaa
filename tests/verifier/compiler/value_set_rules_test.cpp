// The value rules on sets: value by value while few pairs are combined, run
// by run while few pairs of runs are, by the hulls beyond; what fails at
// run time gives nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verifier/compiler/value_set_rules.h"

namespace {

ValueSet set(std::vector<ValueSet::Run> runs) {
    return ValueSet::of(std::move(runs));
}

std::string text(const ValueSet& values) {
    std::string out;
    for (const ValueSet::Run& run : values.runs()) {
        if (!out.empty()) out += ",";
        out += std::to_string(run.first);
        if (run.last != run.first) out += ".." + std::to_string(run.last);
    }
    return out;
}

TEST(ValueSetRules, CombineValuesRunsOrHulls) {
    struct Case {
        QAMO::kind_t kind;
        ValueSet left;
        ValueSet right;
        std::string result;
    };
    // 5000 values: too many pairs to combine one by one.
    const ValueSet wide = set({{0, 4999}});
    const Case cases[] = {
        {QAMO::PLUS, set({{3, 3}, {7, 7}}), set({{1, 1}}), "4,8"},
        {QAMO::MULT, set({{2, 3}}), set({{10, 10}}), "20,30"},
        {QAMO::MINUS, set({{10, 10}, {20, 20}}), set({{1, 2}}), "8..9,18..19"},
        {QAMO::LT, set({{1, 2}}), set({{5, 5}}), "1"},
        {QAMO::DIV, set({{6, 6}}), set({{0, 0}}), ""},
        {QAMO::DIV, set({{6, 6}}), set({{0, 0}, {2, 2}}), "3"},
        // Run by run: each pair of runs by the interval rule.
        {QAMO::PLUS, set({{0, 4999}, {10000, 14999}}), set({{1, 1}}), "1..5000,10001..15000"},
        {QAMO::MULT, wide, set({{2, 2}}), "0..9998"},
        // Too many runs: the hulls.
        {QAMO::PLUS, ValueSet::of([] {
             std::vector<ValueSet::Run> even;
             for (int32_t v = 0; v < 20000; v += 2) even.push_back({v, v});
             return even;
         }()),
         set({{0, 0}}), "0..19998"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        const std::optional<ValueSet> result = value_set_rules::binary(k.kind, k.left, k.right);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(text(*result), k.result);
    }
    EXPECT_FALSE(value_set_rules::binary(QAMO::RATE, wide, wide).has_value());
    EXPECT_EQ(text(value_set_rules::unary(QAMO::UNARY_MINUS, set({{-3, -1}, {5, 5}}))), "-5,1..3");
    EXPECT_EQ(text(value_set_rules::unary(QAMO::NOT, set({{0, 0}, {4, 4}}))), "0..1");
}

}  // namespace
