// Query texts become property records, or positioned errors of the model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/typechecker/parse_and_check.h"
#include "server/property_builder.h"

namespace {

// Supplies one name of each sort the queries need: a clock, an integer, two locations and the
// channel c, which parses as an expression but is no constraint.
const char* const kModel =
    "clock x; int i; chan c;\n"
    "process P() { state A, B; init A; trans A -> B { guard x > 1; sync c!; assign i = 1; }; }\n"
    "system P;\n";

struct Query {
    const char* text;
    std::vector<int32_t> kinds;  // of the records made
    const char* firstError;      // null when none
};

TEST(PropertyBuilder, RecordsCheckedPropertiesOnly) {
    const char* const deadlockRefused =
        "Cannot handle deadlock predicate in E[], A<> and --> formula";
    // The expected kind follows the form of the query: 0 for A[], 1 for E<>, 2 for E[], 3 for A<>
    // and 4 for the arrow. Rows with an error expect no record.
    for (const Query& row : std::vector<Query>{
             {"A[] i < 2", {0}, nullptr},
             {"E<> P.B && x > 2", {1}, nullptr},
             {"E[] i == 0", {2}, nullptr},
             {"A<> P.B", {3}, nullptr},
             {"P.A --> P.B", {4}, nullptr},
             {"E<> deadlock", {1}, nullptr},
             {"A[] !deadlock", {0}, nullptr},
             {"E[] !deadlock", {}, deadlockRefused},
             {"A<> (i == 1 || deadlock)", {}, deadlockRefused},
             {"deadlock --> P.B", {}, deadlockRefused},
             {"E<> i = 2", {}, "Property must be side effect free"},
             {"A[] i <", {}, "syntax error, unexpected $end"},
             {"E<> P.B\nA[] i >= 0", {1, 0}, nullptr},
             // After a type error no further property of the text is recorded.
             {"E<> c\nE<> P.B", {}, "Property must be a constraint"},
         }) {
        SCOPED_TRACE(row.text);
        // Errors are recorded in the model, so each row loads its own; otherwise one refused query
        // would make the later rows fail. Being declared before the builder, the model also
        // outlives it.
        QAMO::TimedAutomataSystem model;
        ASSERT_TRUE(QAMO::loadModelBuffer(kModel, &model, true));
        base::Ref<PropertyBuilder> builder(new PropertyBuilder(&model));
        builder->parse(row.text);
        std::vector<int32_t> kinds;
        // Checks both numberings with one counter: number counts from 0 and line from 1. For the
        // second record, number is compared with 1, then line with 2.
        int32_t number = 0;
        for (const PropertyRecord& record : *builder) {
            kinds.push_back(record.kind);
            EXPECT_EQ(record.number, number++);
            EXPECT_EQ(record.line, number);  // one property per line
        }
        EXPECT_EQ(kinds, row.kinds);
        if (row.firstError == nullptr) {
            EXPECT_FALSE(model.hasErrors());
        } else {
            ASSERT_TRUE(model.hasErrors());
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(model.getErrors().front().message.rfind(row.firstError, 0), 0u)
                << model.getErrors().front().message;
        }
    }
}

// Reuses one builder for two texts: the second parse must discard the two earlier records and
// number from 0 again.
TEST(PropertyBuilder, ParseStartsFromAnEmptyList) {
    QAMO::TimedAutomataSystem model;
    ASSERT_TRUE(QAMO::loadModelBuffer(kModel, &model, true));
    base::Ref<PropertyBuilder> builder(new PropertyBuilder(&model));
    builder->parse("E<> P.B\nE<> P.A");
    EXPECT_EQ(builder->getProperties().size(), 2u);
    builder->parse("A[] i < 5");
    ASSERT_EQ(builder->getProperties().size(), 1u);
    const PropertyRecord& record = builder->getProperties().front();
    EXPECT_EQ(record.number, 0);
    EXPECT_EQ(record.expression.getKind(), QAMO::AG);
    EXPECT_EQ(record.expression[0].toString(), "i < 5");
}

}  // namespace
