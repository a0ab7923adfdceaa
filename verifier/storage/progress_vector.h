#ifndef TESSEL_VERIFIER_STORAGE_PROGRESS_VECTOR_H
#define TESSEL_VERIFIER_STORAGE_PROGRESS_VECTOR_H

// The values of the progress measures on one state, in the order of the
// measures. Vectors are ordered component by component; the comparisons run
// over the length of the left vector, the right one being at least as long.

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "verifier/model/expression.h"

class SymbolicState;

class ProgressVector {
  public:
    ProgressVector() = default;
    // Each measure's value on the state.
    ProgressVector(SymbolicState* state, const std::vector<ExpressionRef>& measures);
    // Minus infinity for every measure.
    explicit ProgressVector(const std::vector<ExpressionRef>& measures);

    // Re-evaluates the measures on a state in place, so that a vector kept
    // for the purpose allocates nothing.
    void evaluate(SymbolicState* state, const std::vector<ExpressionRef>& measures);

    // Adds 1 to every value.
    ProgressVector& operator++();

    uint32_t size() const { return static_cast<uint32_t>(values.size()); }
    int32_t operator[](uint32_t k) const { return values[k]; }

    friend bool operator!=(const ProgressVector& a, const ProgressVector& b);
    friend bool operator>=(const ProgressVector& a, const ProgressVector& b);
    friend bool operator>(const ProgressVector& a, const ProgressVector& b);
    // "(" values separated by blanks ")"
    friend std::ostream& operator<<(std::ostream& out, const ProgressVector& vector);

  private:
    std::vector<int32_t> values;
};

#endif
