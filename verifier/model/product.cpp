/*
 * Visits a product after its operands and bounds its value over operand ranges.
 */
#include "verifier/model/product.h"

#include <algorithm>

#include "verifier/model/expression_visitor.h"

void Product::accept(ExpressionVisitor& visitor) {
    first->accept(visitor);
    second->accept(visitor);
    visitor.visitProduct(this);
}

std::pair<int32_t, int32_t> Product::applyRange(int32_t lo1, int32_t hi1, int32_t lo2,
                                                int32_t hi2) {
    // Without overflow the extremes lie at the corners: -2..3 times -5..4 gives 10, -8, -15 and
    // 12, hence -15..12.
    const int32_t corners[4] = {wrappingProduct(lo1, lo2), wrappingProduct(lo1, hi2),
                                wrappingProduct(hi1, lo2), wrappingProduct(hi1, hi2)};
    const auto [least, greatest] = std::minmax_element(corners, corners + 4);
    return {*least, *greatest};
}
