#include "verifier/compiler/range_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "verifier/compiler/arithmetic_operator.h"

namespace range_rules {

namespace {

using QAMO::range_t;

constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

// The interval of 64-bit extremes; the whole range when a value can wrap.
range_t fromWide(int64_t lower, int64_t upper) {
    if (lower < kMin || upper > kMax) return everything();
    return range_t(static_cast<int32_t>(lower), static_cast<int32_t>(upper));
}

range_t hull(std::initializer_list<int64_t> values) {
    return fromWide(std::min(values), std::max(values));
}

bool isZero(const range_t& r) {
    return r.lower == 0 && r.upper == 0;
}

// Both are the same one value: their join holds one value.
bool sameSingleValue(const range_t& a, const range_t& b) {
    return a.lower == a.upper && b.lower == b.upper && a.lower == b.lower;
}

range_t boolean(bool lower, bool upper) {
    return range_t(lower ? 1 : 0, upper ? 1 : 0);
}

// Truncated quotients of a by a divisor interval that holds no 0: each
// operand moves the quotient one way, so the corners are the extremes.
range_t quotients(const range_t& a, int64_t divisorLower, int64_t divisorUpper) {
    const int64_t al = a.lower;
    const int64_t au = a.upper;
    return hull({al / divisorLower, al / divisorUpper, au / divisorLower, au / divisorUpper});
}

range_t divide(const range_t& a, const range_t& b) {
    range_t result;  // empty: a divisor that is always 0 never gives a value
    if (b.lower <= -1) {
        result = result.join(quotients(a, b.lower, std::min<int64_t>(b.upper, -1)));
    }
    if (b.upper >= 1) {
        result = result.join(quotients(a, std::max<int64_t>(b.lower, 1), b.upper));
    }
    return result;
}

range_t remainder(const range_t& a, const range_t& b) {
    if (a.lower == a.upper && b.lower == b.upper) {
        if (b.lower == 0) return range_t();
        if (a.lower == kMin && b.lower == -1) return range_t(0);
        return range_t(a.lower % b.lower);
    }
    // |r| < |divisor| and |r| <= |dividend|, with the dividend's sign.
    const int64_t m = std::max(std::abs(int64_t{b.lower}), std::abs(int64_t{b.upper}));
    const int64_t lower = std::min<int64_t>(0, std::max<int64_t>(a.lower, -m));
    const int64_t upper = std::max<int64_t>(0, std::min<int64_t>(a.upper, m));
    return fromWide(lower, upper);
}

// The number of bits below the sign that v needs in two's complement.
int bitsOf(int64_t v) {
    uint64_t magnitude = static_cast<uint64_t>(v < 0 ? ~v : v);
    int bits = 0;
    while (magnitude != 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

// Every operand value lies in [-2^k, 2^k - 1]; so does every result of and,
// or and xor on them, and a result is negative only when the operands allow.
range_t bitwise(QAMO::kind_t kind, const range_t& a, const range_t& b) {
    const int k = std::max({bitsOf(a.lower), bitsOf(a.upper), bitsOf(b.lower), bitsOf(b.upper)});
    const int64_t width = (int64_t{1} << k) - 1;
    const int64_t negativeEnd = -(int64_t{1} << k);
    const bool aNegative = a.lower < 0;
    const bool bNegative = b.lower < 0;
    const bool negative =
        kind == QAMO::BIT_AND ? (aNegative && bNegative) : (aNegative || bNegative);
    return fromWide(negative ? negativeEnd : 0, width);
}

// The shift counts that do not fail, modulo 32; empty when all fail.
range_t shiftCounts(const range_t& b) {
    if (b.upper < 0) return range_t();
    const int64_t lower = std::max<int64_t>(b.lower, 0);
    const int64_t upper = b.upper;
    if (upper - lower >= 31 || (lower & 31) > (upper & 31)) return range_t(0, 31);
    return range_t(static_cast<int32_t>(lower & 31), static_cast<int32_t>(upper & 31));
}

range_t shiftLeft(const range_t& a, const range_t& b) {
    const range_t s = shiftCounts(b);
    if (s.isEmpty()) return range_t();
    // x * 2^s is monotone in each operand.
    auto shifted = [](int64_t x, int32_t count) { return x * (int64_t{1} << count); };
    return hull({shifted(a.lower, s.lower), shifted(a.lower, s.upper), shifted(a.upper, s.lower),
                 shifted(a.upper, s.upper)});
}

range_t shiftRight(const range_t& a, const range_t& b) {
    const range_t s = shiftCounts(b);
    if (s.isEmpty()) return range_t();
    const int64_t al = a.lower;
    const int64_t au = a.upper;
    return hull({al >> s.lower, al >> s.upper, au >> s.lower, au >> s.upper});
}

}  // namespace

range_t everything() {
    return range_t(static_cast<int32_t>(kMin), static_cast<int32_t>(kMax));
}

range_t truth(const range_t& r) {
    return boolean(!r.contains(0), !isZero(r));
}

range_t negate(const range_t& r) {
    if (r.isEmpty()) return r;
    return fromWide(-int64_t{r.upper}, -int64_t{r.lower});
}

range_t logicalNot(const range_t& r) {
    const range_t t = truth(r);
    return boolean(t.upper == 0, t.lower == 0);
}

std::optional<range_t> binary(QAMO::kind_t kind, const range_t& a, const range_t& b) {
    switch (kind) {
        case QAMO::AND:
            return boolean(!a.contains(0) && !b.contains(0), !isZero(a) && !isZero(b));
        case QAMO::OR:
            return boolean(!a.contains(0) || !b.contains(0), !isZero(a) || !isZero(b));
        case QAMO::LT:
            return boolean(a.upper < b.lower, a.lower < b.upper);
        case QAMO::LEQ:
            return boolean(a.upper <= b.lower, a.lower <= b.upper);
        case QAMO::GEQ:
            return boolean(a.lower >= b.upper, a.upper >= b.lower);
        case QAMO::GT:
            return boolean(a.lower > b.upper, a.upper > b.lower);
        case QAMO::EQ:
            return boolean(sameSingleValue(a, b), !a.intersect(b).isEmpty());
        case QAMO::NEQ:
            return boolean(a.intersect(b).isEmpty(), !sameSingleValue(a, b));
        default:
            break;
    }
    if (!isArithmeticOperator(kind)) return std::nullopt;
    // Both operands are evaluated: when one never has a value, neither has
    // the result.
    if (a.isEmpty() || b.isEmpty()) return range_t();
    switch (kind) {
        case QAMO::PLUS:
            return fromWide(int64_t{a.lower} + b.lower, int64_t{a.upper} + b.upper);
        case QAMO::MINUS:
            return fromWide(int64_t{a.lower} - b.upper, int64_t{a.upper} - b.lower);
        case QAMO::MULT:
            return hull({int64_t{a.lower} * b.lower, int64_t{a.lower} * b.upper,
                         int64_t{a.upper} * b.lower, int64_t{a.upper} * b.upper});
        case QAMO::DIV:
            return divide(a, b);
        case QAMO::MOD:
            return remainder(a, b);
        case QAMO::BIT_AND:
        case QAMO::BIT_OR:
        case QAMO::BIT_XOR:
            return bitwise(kind, a, b);
        case QAMO::BIT_LSHIFT:
            return shiftLeft(a, b);
        case QAMO::BIT_RSHIFT:
            return shiftRight(a, b);
        case QAMO::MIN:
            return range_t(std::min(a.lower, b.lower), std::min(a.upper, b.upper));
        default:  // MAX
            return range_t(std::max(a.lower, b.lower), std::max(a.upper, b.upper));
    }
}

}  // namespace range_rules
