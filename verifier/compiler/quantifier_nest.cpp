// Unrolling a nest of quantifiers is counted before the first copy is made:
// eight nested quantifiers over ten values each make a hundred million
// copies, and counting them one by one as they were made took the time and
// memory of the ten million made before the limit was reached.

#include <algorithm>
#include <utility>
#include <vector>

#include "verifier/compiler/compiler.h"
#include "verifier/compiler/evaluation_limits.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/compile_error.h"

namespace {

constexpr uint64_t kBeyondLimit = kUnrollingLimit + 1;

uint64_t saturatingProduct(uint64_t a, uint64_t b) {
    if (a != 0 && b > kBeyondLimit / a) return kBeyondLimit;
    return std::min(a * b, kBeyondLimit);
}

bool isQuantifier(const QAMO::expression_t& e) {
    return e.getKind() == QAMO::FORALL || e.getKind() == QAMO::EXISTS;
}

}  // namespace

Compiler::QuantifierNest::QuantifierNest(Compiler& compiler, const QAMO::expression_t& quantifier,
                                         int64_t values)
    : compiler(compiler), outermost(!compiler.insideQuantifierNest) {
    if (!outermost || values <= 0) return;
    const auto own = static_cast<uint64_t>(values);
    const uint64_t copies = std::min(own + compiler.nestedCopies(quantifier[1], own), kBeyondLimit);
    compiler.countUnrolled(static_cast<int64_t>(copies), quantifier.getPosition());
    compiler.insideQuantifierNest = true;
}

Compiler::QuantifierNest::~QuantifierNest() {
    if (outermost) compiler.insideQuantifierNest = false;
}

uint64_t Compiler::quantifierValues(const QAMO::expression_t& quantifier) {
    auto [lowerBound, upperBound] = quantifier[0].getSymbol().getType().getRange();
    int64_t lo = 0;
    int64_t hi = 0;
    try {
        lo = evaluateConstant(lowerBound);
        hi = evaluateConstant(upperBound);
    } catch (const CompileError&) {
        return 0;
    } catch (const CannotEvaluateExpression&) {
        return 0;
    }
    return hi < lo ? 0 : static_cast<uint64_t>(hi - lo + 1);
}

uint64_t Compiler::nestedCopies(const QAMO::expression_t& body, uint64_t times) {
    // Bodies can be operator chains as long as the text: walked by a loop.
    uint64_t total = 0;
    std::vector<std::pair<const QAMO::expression_t*, uint64_t>> pending{{&body, times}};
    while (!pending.empty() && total < kBeyondLimit) {
        const auto [e, factor] = pending.back();
        pending.pop_back();
        if (e->empty()) continue;
        if (isQuantifier(*e)) {
            const uint64_t copies = saturatingProduct(factor, quantifierValues(*e));
            total = std::min(total + copies, kBeyondLimit);
            if (copies > 0) pending.emplace_back(&(*e)[1], copies);
            continue;
        }
        for (uint32_t i = 0; i < e->getSize(); ++i) pending.emplace_back(&(*e)[i], factor);
    }
    return total;
}
