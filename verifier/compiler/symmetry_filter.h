#ifndef TESSEL_VERIFIER_COMPILER_SYMMETRY_FILTER_H
#define TESSEL_VERIFIER_COMPILER_SYMMETRY_FILTER_H

// Symmetry reduction over scalarsets ("symmetry-filter"): every successor
// state is rewritten into a canonical representative of the states that
// differ from it only by a renaming of scalarset elements, so equivalent
// states meet in the passed list. The elements of each scalarset are sorted
// by what the state holds for them (locations of their processes, values of
// their variables, their clocks), and the state is permuted accordingly.
//
// Configured with "old-quellant:SCALARSET_INFO" (a ScalarInfo*) and
// "old-quellant:SYSTEM" (a System*).

#include <cstdint>
#include <utility>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "verifier/compiler/scalar_info.h"
#include "verifier/model/const_edge_array.h"

class Location;
class SymbolicState;

class SymmetryFilter : public pipeline::AbstractFilter<std::pair<SymbolicState*, ConstEdgeArray>,
                                                       std::pair<SymbolicState*, ConstEdgeArray>> {
  public:
    using Pair = std::pair<SymbolicState*, ConstEdgeArray>;

    void initialise() override;
    // Unknown keys are ignored. A System whose location table is not ordered
    // by location number within each process raises Bug "Location index
    // mismatch in SymmetryFilter".
    void setProperty(const char* key, const void* value) override;
    // Canonicalises the pair's state in place and passes the pair on.
    bool put(Pair* pair) override;

  private:
    // 1: a stays before b; -1: b must come before a; 0: undecided.
    int32_t compare(const Scalarset& set, const ElementData& a, const ElementData& b,
                    SymbolicState& state) const;
    void swap(const Scalarset& set, const ElementData& a, const ElementData& b,
              SymbolicState& state) const;
    void sort(const Scalarset& set, std::vector<int32_t>& order, SymbolicState& state) const;

    std::vector<Scalarset> scalarsets;
    std::vector<std::vector<Location*>> locationsByProcess;
    std::vector<std::vector<int32_t>> permutations;
};

#endif
