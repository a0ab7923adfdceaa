// Compiled expressions and the visitor walks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/verifier/model/network_builder.h"
#include "verifier/model/comma_expression.h"
#include "verifier/model/expression_visitor.h"
#include "verifier/model/model_visitor.h"
#include "verifier/model/not_expression.h"
#include "verifier/model/product.h"

namespace {

using testnet::constant;
using testnet::Failing;
using testnet::Logged;

// Both products are exactly 2^31, one past INT32_MAX, so evaluation wraps to INT32_MIN instead of
// failing.
TEST(Expressions, ProductWrapsAndRangesTakeTheExtremeCorners) {
    EXPECT_EQ(Product(constant(-1), constant(INT32_MIN)).evaluate(nullptr), INT32_MIN);
    EXPECT_EQ(Product(constant(65536), constant(32768)).evaluate(nullptr), INT32_MIN);
    Product p(constant(0), constant(0));
    // The range comes from the four corner products, not from the operands themselves, which are
    // both 0 here: -2 * -1 = 2, -2 * 4 = -8, 3 * -1 = -3 and 3 * 4 = 12 give (-8, 12).
    EXPECT_EQ(p.applyRange(-2, 3, -1, 4), std::make_pair(-8, 12));
    EXPECT_EQ(p.applyRange(-1, -1, 2, 5), std::make_pair(-5, -2));
}

TEST(Expressions, NotAndCommaValues) {
    EXPECT_EQ(NotExpression(constant(7)).evaluate(nullptr), 0);
    EXPECT_EQ(NotExpression(constant(0)).evaluate(nullptr), 1);
    std::vector<std::string> log;
    // The comma evaluates both operands, left to right, and yields the second one's value.
    CommaExpression comma(ExpressionRef(new Logged("a", 1, &log)),
                          ExpressionRef(new Logged("b", 2, &log)));
    EXPECT_EQ(comma.evaluate(nullptr), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST(Expressions, FailureStopsEvaluationAtTheFailingOperand) {
    std::vector<std::string> log;
    // The failing operand sits second here but first in the comma below, because a product
    // evaluates its second operand first. In both cases the logging operand must never be reached,
    // so one log serves both.
    Product product(ExpressionRef(new Logged("first", 1, &log)), ExpressionRef(new Failing()));
    EXPECT_THROW(product.evaluate(nullptr), CannotEvaluateExpression);
    CommaExpression comma(ExpressionRef(new Failing()),
                          ExpressionRef(new Logged("second", 1, &log)));
    try {
        comma.evaluate(nullptr);
        FAIL();
    } catch (const CannotEvaluateExpression& e) {
        EXPECT_EQ(e.getPosition(), QAMO::position_t(10, 20));
    }
    EXPECT_TRUE(log.empty());

    // The second operand goes first.
    Product ordered(ExpressionRef(new Logged("first", 2, &log)),
                    ExpressionRef(new Logged("second", 3, &log)));
    EXPECT_EQ(ordered.evaluate(nullptr), 6);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
}

class RecordingVisitor : public ExpressionVisitor {
  public:
    void visitProduct(Product*) override { seen.push_back("product"); }
    void visitCommaExpression(CommaExpression*) override { seen.push_back("comma"); }
    // Constants are recorded by value, so the test can tell the left operand's visit from the
    // right one's.
    void visitConstant(Constant* c) override { seen.push_back(std::to_string(c->getValue())); }
    void visitNotExpression(NotExpression*) override { seen.push_back("not"); }
    std::vector<std::string> seen;
};

TEST(Expressions, VisitsOperandsBeforeTheirExpression) {
    // The tree is (not (-1 * (2 * 3))), 4. The inner product is reported after its own 2 and 3 but
    // before the outer product, which still waits for its right operand.
    ExpressionRef inner(new Product(constant(2), constant(3)));
    ExpressionRef outer(new Product(constant(-1), inner));
    ExpressionRef tree(new CommaExpression(ExpressionRef(new NotExpression(outer)), constant(4)));
    RecordingVisitor visitor;
    tree->accept(visitor);
    EXPECT_EQ(visitor.seen, (std::vector<std::string>{"-1", "2", "3", "product", "product", "not",
                                                      "4", "comma"}));
}

}  // namespace
