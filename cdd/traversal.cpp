/*
 * Visits each node of a diagram once, however many paths lead to it. Marking, unmarking and
 * counting share one walk, which keeps its state in the nodes' visited bits and its pending nodes
 * on the package's traversal stack. Counting marks the diagram and then unmarks it, so it needs
 * the marks clear at the start. cdd_check keeps its own set and stack and leaves the marks alone.
 */
#include "cdd/traversal.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "cdd/apply_internal.h"
#include "cdd/error.h"

namespace {

// With marking true it enters nodes whose bit is clear and sets it; with false it enters marked
// nodes and clears it. Nodes already in the wanted state end the descent.
template <typename Visit>
void walk(cdd_ref_t root, bool marking, Visit&& visit) {
    std::vector<cdd_ref_t>& stack = cdd_package.traversal;
    // Entries below base belong to a walk already under way and stay untouched.
    const size_t base = stack.size();
    stack.push_back(root);
    while (stack.size() > base) {
        const cdd_ref_t node = stack.back();
        stack.pop_back();
        if (cdd_is_terminal(node)) continue;
        uint32_t& info = cdd_node_info(node);
        if (((info & cdd_visited_bit) != 0) == marking) continue;
        // Flipped before the children are pushed, so a node pushed twice is visited only at its
        // first pop.
        info ^= cdd_visited_bit;
        visit(node);
        const uint32_t level = info & cdd_level_mask;
        if (cdd_level_is_boolean(level)) {
            stack.push_back(cdd_node_low(node));
            stack.push_back(cdd_node_high(node));
        } else {
            const cdd_pair_t* pairs = cdd_node_pairs(node);
            const uint32_t n = cdd_node_pair_count(node);
            for (uint32_t k = 0; k < n; ++k) stack.push_back(pairs[k].child);
        }
    }
}

int count(cdd_ref_t cdd, bool edges) {
    if (cdd == cdd_null) return cdd_report_error(cdd_error_null_count);
    int total = 0;
    walk(cdd, true, [&](cdd_ref_t node) {
        if (!edges) {
            ++total;
        } else if (cdd_level_is_boolean(cdd_node_level(node))) {
            total += 2;
        } else {
            total += static_cast<int>(cdd_node_pair_count(node));
        }
    });
    // Without this the next count would stop at the root and return 0.
    cdd_unmark(cdd);
    return total;
}

}  // namespace

void cdd_mark(cdd_ref_t cdd) {
    walk(cdd, true, [](cdd_ref_t) {});
}

void cdd_unmark(cdd_ref_t cdd) {
    walk(cdd, false, [](cdd_ref_t) {});
}

int cdd_node_count(cdd_ref_t cdd) {
    return count(cdd, false);
}

int cdd_edge_count(cdd_ref_t cdd) {
    return count(cdd, true);
}

void cdd_check(cdd_ref_t cdd) {
    std::unordered_set<cdd_ref_t> seen;
    std::vector<cdd_ref_t> stack{cdd_regular(cdd)};
    // The terminal has no count, so it passes without a look at one.
    auto held = [](cdd_ref_t child) {
        return cdd_is_terminal(child) || (cdd_node_refs(child) > 0 && !cdd_node_is_dead(child));
    };
    while (!stack.empty()) {
        const cdd_ref_t node = stack.back();
        stack.pop_back();
        if (cdd_is_terminal(node) || !seen.insert(node).second) continue;
        if (cdd_level_is_boolean(cdd_node_level(node))) {
            const cdd_ref_t low = cdd_node_low(node);
            const cdd_ref_t high = cdd_node_high(node);
            if (held(low) && held(high)) {
                stack.push_back(cdd_regular(low));
                stack.push_back(cdd_regular(high));
            } else {
                std::fputs("Invalid CDD\n", stderr);
            }
            continue;
        }
        const cdd_pair_t* pairs = cdd_node_pairs(node);
        const uint32_t n = cdd_node_pair_count(node);
        // Children pushed before an unheld one are still checked; those after it are not reached
        // from this node.
        for (uint32_t k = 0; k < n; ++k) {
            if (!held(pairs[k].child)) {
                std::fputs("Invalid CDD\n", stderr);
                break;
            }
            stack.push_back(cdd_regular(pairs[k].child));
        }
    }
}
