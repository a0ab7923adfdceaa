#include "verifier/storage/random_sorting_filter.h"

#include <cstdlib>
#include <utility>

#include "verifier/model/symbolic_state.h"

RandomSortingFilter::~RandomSortingFilter() {
    drop();
}

bool RandomSortingFilter::put(SuccessorPair* item) {
    buffer.push_back(*item);
    return true;
}

bool RandomSortingFilter::afterPut(bool /*passed*/) {
    for (size_t i = 1; i < buffer.size(); ++i) {
        const auto r = static_cast<size_t>(std::rand());
        std::swap(buffer[i], buffer[r % i]);
    }
    // A state handed on is no longer ours; when the successor throws, the
    // states not yet handed on are dropped.
    try {
        for (size_t i = 0; i < buffer.size(); ++i) {
            SuccessorPair item = buffer[i];
            buffer[i].first = nullptr;
            next->put(&item);
        }
    } catch (...) {
        drop();
        throw;
    }
    buffer.clear();
    return true;
}

void RandomSortingFilter::drop() {
    for (SuccessorPair& item : buffer) SymbolicState::release(item.first);
    buffer.clear();
}
