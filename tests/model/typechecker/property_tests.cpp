// Queries: typed, free of side effects, and made of constraints.

#include <gtest/gtest.h>

#include "check_support.h"
#include "model/typechecker/type_checker.h"

namespace QAMO::testing {
namespace {

const char* const kDeclarations =
    "clock x, y; int i; bool b; chan c; int g; bool setG() { g = 1; return true; }\n";

struct Case {
    kind_t kind;
    // For a leads-to, "p || q" stands for "p --> q": the query keeps the
    // position of the whole text.
    const char* text;
    std::vector<std::string> errors;
};

expression_t makeQuery(kind_t kind, const expression_t& parsed) {
    if (kind == LEADSTO) {
        return expression_t::createBinary(LEADSTO, parsed[0], parsed[1], parsed.getPosition());
    }
    return expression_t::createUnary(kind, parsed, parsed.getPosition());
}

TEST(Properties, AreSideEffectFreeConstraints) {
    for (const Case& row : std::vector<Case>{
             {EF, "i > 3", {}},
             {AG, "x - y <= 2 || b", {}},
             {EG, "x != 1", {}},
             {AF, "forall (q : int[0,2]) x > q", {}},
             {EF, "c", {"Property must be a constraint @ c"}},
             {AG, "x", {"Property must be a constraint @ x"}},
             {EF, "setG() && i > 0", {"Property must be side effect free @ setG() && i > 0"}},
             {EF,
              "(g = 1) + x - y",
              {"Property must be side effect free @ (g = 1) + x - y",
               "Property must be a constraint @ (g = 1) + x - y"}},
             {LEADSTO, "x < 1 || b", {}},
             {LEADSTO, "x < 1 || x - y", {"Property must be a constraint @ x - y"}},
             {LEADSTO,
              "x || c",
              {"Property must be a constraint @ x", "Property must be a constraint @ c"}},
             // A type error stands alone, even in a query that writes a variable.
             {EF, "(g = 1) + c", {"Type error @ (g = 1) + c"}},
         }) {
        SCOPED_TRACE(row.text);
        CheckedModel model = checkDeclarations(kDeclarations);
        ASSERT_TRUE(model.accepted);
        expression_t query = makeQuery(row.kind, parseUnchecked(*model.system, row.text));
        TypeChecker checker(model.system.get());
        checker.checkProperty(query);
        EXPECT_EQ(describeAll(model.system->getErrors(), row.text), row.errors);
        EXPECT_TRUE(query.getType().unknown());  // the query itself gets no type
    }
}

TEST(Properties, TheDeadlockPredicateIsAConstraint) {
    CheckedModel model = checkDeclarations(kDeclarations);
    TypeChecker checker(model.system.get());
    expression_t notDeadlock = expression_t::createUnary(NOT, expression_t::createDeadlock());
    checker.checkProperty(expression_t::createUnary(AG, notDeadlock));
    EXPECT_TRUE(model.system->getErrors().empty());
    EXPECT_EQ(typeClass(notDeadlock), "constraint");
}

TEST(Properties, EveryCheckRecordsAgain) {
    const std::string text = "c";
    CheckedModel model = checkDeclarations(kDeclarations);
    TypeChecker checker(model.system.get());
    expression_t query = makeQuery(EF, parseUnchecked(*model.system, text));
    checker.checkProperty(query);
    checker.checkProperty(query);
    EXPECT_EQ(describeAll(model.system->getErrors(), text),
              (std::vector<std::string>{"Property must be a constraint @ c",
                                        "Property must be a constraint @ c"}));
}

}  // namespace
}  // namespace QAMO::testing
