#ifndef TESSEL_VERIFIER_MODEL_VALUE_SET_H
#define TESSEL_VERIFIER_MODEL_VALUE_SET_H

// A set of 32-bit integers held as disjoint runs [first, last] in ascending
// order, no two of them adjacent: the values an integer expression can
// take. Its size follows the number of runs, not the number of values.

#include <cstdint>
#include <vector>

class ValueSet {
  public:
    struct Run {
        int32_t first;
        int32_t last;

        bool operator==(const Run& other) const {
            return first == other.first && last == other.last;
        }
    };

    ValueSet() = default;
    // Every value of [first, last]; empty when first > last.
    static ValueSet range(int32_t first, int32_t last);
    // The union of the given runs, in any order, overlapping or not; runs
    // with first > last add nothing.
    static ValueSet of(std::vector<Run> runs);

    bool empty() const { return runs_.empty(); }
    // Number of values.
    uint64_t count() const;
    bool contains(int32_t value) const;
    // Smallest and largest value; the set must not be empty.
    int32_t lowest() const { return runs_.front().first; }
    int32_t highest() const { return runs_.back().last; }
    const std::vector<Run>& runs() const { return runs_; }

    void add(const ValueSet& other);
    // The values that also lie in [first, last].
    ValueSet within(int32_t first, int32_t last) const;

    bool operator==(const ValueSet& other) const { return runs_ == other.runs_; }
    bool operator!=(const ValueSet& other) const { return !(*this == other); }

  private:
    std::vector<Run> runs_;
};

#endif
