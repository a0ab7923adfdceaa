#ifndef TESSEL_BASE_ROOM_FOR_MORE_H
#define TESSEL_BASE_ROOM_FOR_MORE_H

// Room for a few more elements at the end of a vector, taken before anything
// is appended so that a failed allocation leaves the vector as it was. The
// capacity at least doubles whenever it grows: appending n elements a few at
// a time then copies O(n) elements in all, where reserving exactly the new
// size would copy the whole vector on every append.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace base {

template <typename T, typename Allocator>
void roomForMore(std::vector<T, Allocator>& vector, std::size_t extra) {
    const std::size_t wanted = vector.size() + extra;
    if (wanted <= vector.capacity()) return;
    vector.reserve(std::max(wanted, 2 * vector.capacity()));
}

}  // namespace base

#endif
