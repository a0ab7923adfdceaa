#include "cdd/level.h"

#include <algorithm>

#include "cdd/error.h"
#include "cdd/node.h"
#include "cdd/package_state.h"

namespace {

constexpr uint64_t pairs_below(uint64_t clocks) {
    return clocks * (clocks - (clocks > 0 ? 1 : 0)) / 2;
}

// Level numbers are 20 bits wide and the largest belongs to the terminal.
bool levels_fit(uint64_t extra) {
    return cdd_package.levels.size() + extra < cdd_terminal_level;
}

// Room for `extra` more levels, and for the frames of the release and
// revival walks over them, taken before any level is added: a package that
// cannot have it keeps the levels it had.
void reserve_levels(uint64_t extra) {
    cdd_package_t& p = cdd_package;
    const size_t total = p.levels.size() + static_cast<size_t>(extra);
    if (total <= p.levels.capacity() && total <= p.walkRoom) return;
    // Grown as appending would, so many small additions stay linear.
    const size_t room = std::max(total, 2 * p.levels.capacity());
    p.levels.reserve(room);
    if (p.walkRoom < room) {
        // No walk is under way while levels are added: nothing to copy.
        p.walk.reset(new cdd_walk_frame_t[room]);
        p.walkRoom = room;
    }
}

}  // namespace

bool cdd_clocks_fit(int n) {
    if (n < 0) return false;
    const uint64_t c = cdd_package.clockCount;
    return levels_fit(pairs_below(c + static_cast<uint64_t>(n)) - pairs_below(c));
}

int cdd_max_clocks() {
    uint64_t clocks = 1;
    while (pairs_below(clocks + 1) < cdd_terminal_level) ++clocks;
    return static_cast<int>(clocks);
}

int cdd_add_clocks(int n) {
    cdd_package_t& p = cdd_package;
    if (!p.initialised || !cdd_clocks_fit(n)) return cdd_report_error(cdd_error_memory);
    const uint64_t c = p.clockCount;
    const uint64_t total = c + static_cast<uint64_t>(n);
    reserve_levels(pairs_below(total) - pairs_below(c));
    p.pairLevel.resize(pairs_below(total));
    for (uint64_t i = c; i < total; ++i) {
        for (uint64_t j = 0; j < i; ++j) {
            const int32_t pair = static_cast<int32_t>(j + i * (i - 1) / 2);
            p.pairLevel[pair] = static_cast<uint32_t>(p.levels.size());
            p.levels.push_back({cdd_level_clock_difference, static_cast<int32_t>(i),
                                static_cast<int32_t>(j), pair});
        }
    }
    p.clockCount = static_cast<uint32_t>(total);
    return static_cast<int>(total);
}

int cdd_add_bool_levels(int n) {
    cdd_package_t& p = cdd_package;
    if (!p.initialised || n < 0 || !levels_fit(static_cast<uint64_t>(n))) {
        return cdd_report_error(cdd_error_memory);
    }
    reserve_levels(static_cast<uint64_t>(n));
    const int first = static_cast<int>(p.levels.size());
    for (int k = 0; k < n; ++k) p.levels.push_back({cdd_level_boolean, 0, 0, 0});
    return first;
}

cdd_level_t* cdd_get_level(int level) {
    return &cdd_package.levels[static_cast<uint32_t>(level)];
}

int cdd_level_count() {
    return static_cast<int>(cdd_package.levels.size());
}

int cdd_clock_count() {
    return static_cast<int>(cdd_package.clockCount);
}

uint32_t cdd_pair_level(uint32_t i, uint32_t j) {
    if (i < j) {
        const uint32_t t = i;
        i = j;
        j = t;
    }
    return cdd_package.pairLevel[j + i * (i - 1) / 2];
}

void cdd_clock_levels(uint32_t* mask, uint32_t clock) {
    for (uint32_t k = 0; k < cdd_package.clockCount; ++k) {
        if (k != clock) mask[cdd_pair_level(clock, k)] = 1;
    }
}
