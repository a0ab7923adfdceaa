#include "cdd/reference_count.h"

#include "cdd/error.h"
#include "cdd/node.h"
#include "cdd/package_state.h"
#include "cdd/protect.h"

namespace {

void push_children(std::vector<cdd_ref_t>& stack, cdd_ref_t node) {
    const uint32_t* words = cdd_node_words(node);
    if (cdd_package.levels[words[1] & cdd_level_mask].type == cdd_level_boolean) {
        stack.push_back(words[2]);
        stack.push_back(words[3]);
        return;
    }
    const uint32_t n = cdd_node_pair_count(node);
    const cdd_pair_t* pairs = cdd_node_pairs(node);
    for (uint32_t k = 0; k < n; ++k) stack.push_back(pairs[k].child);
}

void count_death(cdd_ref_t node) {
    cdd_node_table_t* table = cdd_owning_table(node);
    --table->usedNodes;
    ++table->deadNodes;
    ++cdd_subtable(table, cdd_node_level(node))->dead;
}

void count_revival(cdd_ref_t node) {
    cdd_node_info(node) &= ~cdd_dead_bit;
    cdd_node_table_t* table = cdd_owning_table(node);
    ++table->usedNodes;
    --table->deadNodes;
    --cdd_subtable(table, cdd_node_level(node))->dead;
}

}  // namespace

void cdd_ref(cdd_ref_t r) {
    if (r == cdd_null || cdd_is_terminal(r) || !cdd_package.initialised) return;
    cdd_protect(r);
}

int cdd_deref(cdd_ref_t r) {
    if (r == cdd_null || cdd_is_terminal(r) || !cdd_package.initialised) return 0;
    std::vector<cdd_ref_t>& stack = cdd_package.traversal;
    const size_t base = stack.size();
    stack.push_back(cdd_regular(r));
    while (stack.size() > base) {
        const cdd_ref_t node = cdd_regular(stack.back());
        stack.pop_back();
        if (cdd_is_terminal(node)) continue;
        uint32_t& info = cdd_node_info(node);
        const uint32_t count = (info & cdd_count_mask) >> cdd_count_shift;
        if (count == 0) {
            stack.resize(base);
            return cdd_report_error(cdd_error_double_release);
        }
        if (count == cdd_count_max) continue;
        info -= 1u << cdd_count_shift;
        if (count == 1) {
            info |= cdd_dead_bit;
            count_death(node);
            push_children(stack, node);
        }
    }
    return 0;
}

void cdd_revive(cdd_ref_t r) {
    if (r == cdd_null || cdd_is_terminal(r) || !cdd_node_is_dead(r)) return;
    std::vector<cdd_ref_t>& stack = cdd_package.traversal;
    const size_t base = stack.size();
    count_revival(cdd_regular(r));
    stack.push_back(cdd_regular(r));
    while (stack.size() > base) {
        const cdd_ref_t node = stack.back();
        stack.pop_back();
        const size_t first = stack.size();
        push_children(stack, node);
        // Each child takes back the reference this node holds on it; a dead one
        // is revived and its own children follow.
        size_t keep = first;
        for (size_t k = first; k < stack.size(); ++k) {
            const cdd_ref_t child = cdd_regular(stack[k]);
            if (cdd_is_terminal(child)) continue;
            uint32_t& info = cdd_node_info(child);
            const bool revive = (info & cdd_dead_bit) != 0;
            if (revive) count_revival(child);
            if ((info & cdd_count_mask) != cdd_count_mask) info += 1u << cdd_count_shift;
            if (revive) stack[keep++] = child;
        }
        stack.resize(keep);
    }
}
