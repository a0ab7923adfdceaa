#include "base/room_for_more.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

namespace {

// Appending a few elements at a time reallocates only when the capacity
// doubles, so n appends cost O(n) copies, not O(n^2).
TEST(RoomForMore, CapacityGrowsGeometrically) {
    std::vector<int> v;
    int reallocations = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::size_t before = v.capacity();
        base::roomForMore(v, 3);
        if (v.capacity() != before) ++reallocations;
        ASSERT_GE(v.capacity(), v.size() + 3);
        v.push_back(i);
    }
    EXPECT_LE(reallocations, 20);
}

// An allocator with a budget of elements per allocation.
template <typename T>
struct Limited {
    using value_type = T;
    std::size_t limit;
    explicit Limited(std::size_t limit) : limit(limit) {}
    template <typename U>
    Limited(const Limited<U>& other) : limit(other.limit) {}
    T* allocate(std::size_t n) {
        if (n > limit) throw std::bad_alloc();
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
    bool operator==(const Limited&) const { return true; }
};

TEST(RoomForMore, FailedGrowthLeavesTheVectorAsItWas) {
    std::vector<int, Limited<int>> v(Limited<int>(16));
    for (int i = 0; i < 16; ++i) {
        base::roomForMore(v, 1);
        v.push_back(i);
    }
    const std::size_t capacity = v.capacity();
    const int* data = v.data();
    EXPECT_THROW(base::roomForMore(v, 1), std::bad_alloc);
    EXPECT_EQ(v.size(), 16u);
    EXPECT_EQ(v.capacity(), capacity);
    EXPECT_EQ(v.data(), data);
    EXPECT_EQ(v.back(), 15);
}

}  // namespace
