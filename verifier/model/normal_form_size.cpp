#include "verifier/model/normal_form_size.h"

#include <algorithm>

#include "verifier/model/and_expr.h"
#include "verifier/model/or_expr.h"

namespace {

// Conjunctions and atoms of a normal form, each held at most at cap + 1.
struct Size {
    uint64_t conjunctions;
    uint64_t atoms;
};

uint64_t capped(uint64_t value, uint64_t cap) {
    return std::min(value, cap + 1);
}

// Both factors are at most cap + 1, so with caps far below 2^32 no product
// overflows.
Size sizeOf(const TCTLExpression* formula, uint64_t cap) {
    if (formula == nullptr) return {0, 0};
    if (const auto* conjunction = dynamic_cast<const AndExpr*>(formula)) {
        const Size a = sizeOf(conjunction->getFirst(), cap);
        const Size b = sizeOf(conjunction->getSecond(), cap);
        return {capped(a.conjunctions * b.conjunctions, cap),
                capped(a.atoms * b.conjunctions + b.atoms * a.conjunctions, cap)};
    }
    if (const auto* disjunction = dynamic_cast<const OrExpr*>(formula)) {
        const Size a = sizeOf(disjunction->getFirst(), cap);
        const Size b = sizeOf(disjunction->getSecond(), cap);
        return {capped(a.conjunctions + b.conjunctions, cap), capped(a.atoms + b.atoms, cap)};
    }
    return {1, 1};
}

}  // namespace

uint64_t normalFormAtoms(const TCTLExpression& formula, uint64_t cap) {
    return sizeOf(&formula, std::min<uint64_t>(cap, UINT32_MAX - 1)).atoms;
}
