#include "verifier/compiler/scalarset_orbits.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// The permutation of indices that exchanging two elements makes, as the
// exchanges of their lists' entries one after another do it: image[c] is
// the index whose place c's content takes.
std::vector<uint32_t> exchange(const std::vector<int32_t>& first,
                               const std::vector<int32_t>& second, std::size_t size) {
    // at[p]: the index whose content lies at place p.
    std::vector<uint32_t> at(size);
    std::iota(at.begin(), at.end(), 0u);
    for (std::size_t k = 0; k < first.size() && k < second.size(); ++k) {
        std::swap(at[static_cast<std::size_t>(first[k])], at[static_cast<std::size_t>(second[k])]);
    }
    std::vector<uint32_t> image(size);
    for (std::size_t p = 0; p < size; ++p) image[at[p]] = static_cast<uint32_t>(p);
    return image;
}

std::size_t largestIndex(const ScalarInfo& info, bool clocks) {
    std::size_t size = 0;
    for (const Scalarset& set : info.getScalarsets()) {
        for (const ElementData& element : set.elements) {
            for (int32_t index : clocks ? element.clocks : element.variables) {
                size = std::max(size, static_cast<std::size_t>(index) + 1);
            }
        }
    }
    return size;
}

std::size_t root(std::vector<std::size_t>& parent, std::size_t k) {
    while (parent[k] != k) k = parent[k] = parent[parent[k]];
    return k;
}

}  // namespace

ClockPermutations clockPermutationsOf(const ScalarInfo& info) {
    ClockPermutations permutations;
    const std::size_t clocks = largestIndex(info, true);
    for (const Scalarset& set : info.getScalarsets()) {
        for (std::size_t k = 1; k < set.elements.size(); ++k) {
            if (set.elements[0].clocks.empty()) break;
            permutations.addGenerator(
                exchange(set.elements[0].clocks, set.elements[k].clocks, clocks));
        }
    }
    return permutations;
}

void uniteOverOrbits(ReachableValues& values, const ScalarInfo& info) {
    std::vector<ValueSet>& sets = values.ordinary;
    const std::size_t indices = largestIndex(info, false);
    const std::size_t size = std::min(sets.size(), indices);
    // The orbits of the variables, as classes of a union of each variable
    // with what every exchange makes of it.
    std::vector<std::size_t> parent(size);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    for (const Scalarset& set : info.getScalarsets()) {
        for (std::size_t k = 1; k < set.elements.size(); ++k) {
            const std::vector<uint32_t> image =
                exchange(set.elements[0].variables, set.elements[k].variables, indices);
            for (std::size_t v = 0; v < size; ++v) {
                if (image[v] < size) parent[root(parent, v)] = root(parent, image[v]);
            }
        }
    }
    std::vector<ValueSet> united(size);
    for (std::size_t v = 0; v < size; ++v) united[root(parent, v)].add(sets[v]);
    for (std::size_t v = 0; v < size; ++v) sets[v] = united[root(parent, v)];
    // A renaming maps an element to any other.
    for (const Scalarset& set : info.getScalarsets()) {
        if (set.size < 1) continue;
        const ValueSet elements = ValueSet::range(0, set.size - 1);
        for (int32_t d : set.data) {
            const auto v = static_cast<std::size_t>(d);
            if (v >= sets.size()) continue;
            if (!sets[v].within(0, set.size - 1).empty()) sets[v].add(elements);
        }
    }
}
