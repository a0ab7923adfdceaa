/*
 * Multiplication node whose single values and range corners both go through wrappingProduct, so
 * they treat overflow alike.
 */
#ifndef TESSEL_VERIFIER_MODEL_PRODUCT_H
#define TESSEL_VERIFIER_MODEL_PRODUCT_H

// a * b in 32-bit two's-complement arithmetic (wraps on overflow).

#include "verifier/model/binary_expression.h"

class Product : public BinaryExpression {
  public:
    Product(ExpressionRef first, ExpressionRef second)
        : BinaryExpression(std::move(first), std::move(second)) {}

    void accept(ExpressionVisitor& visitor) override;
    int32_t apply(int32_t a, int32_t b) override { return wrappingProduct(a, b); }
    std::pair<int32_t, int32_t> applyRange(int32_t lo1, int32_t hi1, int32_t lo2,
                                           int32_t hi2) override;

    // Multiplies as unsigned because signed overflow is undefined in C++. For example, 2147483647
    // * 2 gives -2 and 65536 * 65536 gives 0.
    static int32_t wrappingProduct(int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    }
};

#endif
