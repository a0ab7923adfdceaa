/*
 * Holds one integer per progress measure, filled by evaluating the measures on a state in their
 * order, and compares such vectors component by component.
 */
#include "verifier/storage/progress_vector.h"

#include <ostream>

#include "verifier/model/symbolic_state.h"
#include "verifier/storage/progress_expression.h"

ProgressVector::ProgressVector(SymbolicState* state, const std::vector<ExpressionRef>& measures) {
    evaluate(state, measures);
}

ProgressVector::ProgressVector(const std::vector<ExpressionRef>& measures)
    : values(measures.size(), ProgressExpression::kMinusInfinity) {}

void ProgressVector::evaluate(SymbolicState* state, const std::vector<ExpressionRef>& measures) {
    values.resize(measures.size());
    for (size_t k = 0; k < measures.size(); ++k) values[k] = measures[k]->evaluate(state);
}

ProgressVector& ProgressVector::operator++() {
    for (int32_t& value : values) ++value;
    return *this;
}

bool operator!=(const ProgressVector& a, const ProgressVector& b) {
    for (size_t k = 0; k < a.values.size(); ++k) {
        if (a.values[k] != b.values[k]) return true;
    }
    return false;
}

// Only a partial order: (1, 2) and (2, 1) give false both ways, so false does not mean that the
// left vector is smaller.
bool operator>=(const ProgressVector& a, const ProgressVector& b) {
    for (size_t k = 0; k < a.values.size(); ++k) {
        if (a.values[k] < b.values[k]) return false;
    }
    return true;
}

// Strict in every component, so not the same as >= together with !=: (2, 1) against (1, 1) passes
// both of those but fails here at k = 1. An empty left vector gives true.
bool operator>(const ProgressVector& a, const ProgressVector& b) {
    for (size_t k = 0; k < a.values.size(); ++k) {
        if (a.values[k] <= b.values[k]) return false;
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const ProgressVector& vector) {
    out << "(";
    for (size_t k = 0; k < vector.values.size(); ++k) {
        if (k != 0) out << " ";
        out << vector.values[k];
    }
    return out << ")";
}
