/*
 * Keeps a table of line records sorted by position, so that a lookup can bisect it. Appending
 * checks the order the lookup relies on, and truncation cuts from the end, which preserves it.
 */
#include "model/position_index.h"

#include <iostream>
#include <stdexcept>

namespace QAMO {

void position_index_t::add(uint32_t position, uint32_t offset, uint32_t line,
                           const std::string& path) {
    // An equal position is accepted; the later record then hides the earlier one from find.
    if (!lines.empty() && position < lines.back().position) {
        throw std::logic_error("Positions must be monotonically increasing");
    }
    lines.push_back(line_t{position, offset, line, path});
}

const position_index_t::line_t& position_index_t::find(uint32_t position) const {
    if (lines.empty()) {
        throw std::logic_error("No positions have been added");
    }
    // Bisection that lands on the last of several records with equal positions.
    size_t lo = 0;
    // With positions 0, 10, 10, 25 and a search for 10, lo goes to 2, hi to 3, and record 2 is
    // returned.
    size_t hi = lines.size();
    while (lo + 1 < hi) {
        size_t mid = (lo + hi) / 2;
        if (lines[mid].position > position) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return lines[lo];
}

void position_index_t::truncate(size_t count) {
    if (count < lines.size()) lines.resize(count);
}

void position_index_t::dump() const {
    for (const line_t& l : lines) {
        std::cout << l.position << ' ' << l.offset << ' ' << l.line << ' ' << l.path << std::endl;
    }
}

}  // namespace QAMO
