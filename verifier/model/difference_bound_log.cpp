#include "verifier/model/difference_bound_log.h"

#include <algorithm>
#include <tuple>

bool DifferenceBoundLog::Entry::operator<(const Entry& other) const {
    return std::tie(i, j, bound) < std::tie(other.i, other.j, other.bound);
}

uint64_t DifferenceBoundLog::hash(const Entry& entry) {
    uint64_t h = (uint64_t{entry.i} << 32 | entry.j) * 0x9e3779b97f4a7c15ULL;
    h ^= static_cast<uint32_t>(entry.bound) * 0xc2b2ae3d27d4eb4fULL;
    return h ^ (h >> 29);
}

const std::vector<DifferenceBoundLog::Entry>& DifferenceBoundLog::entries() const {
    if (sorted_.size() != logged_.size()) {
        sorted_ = logged_;
        std::sort(sorted_.begin(), sorted_.end());
    }
    return sorted_;
}

void DifferenceBoundLog::place(const Entry& entry) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t k = hash(entry) & mask;
    while (slots_[k].i != kEmpty) k = (k + 1) & mask;
    slots_[k] = entry;
}

void DifferenceBoundLog::insert(const Entry& entry, std::size_t free) {
    const bool grows = 2 * (logged_.size() + 1) > slots_.size();
    if (grows) {
        std::vector<Entry> grown(std::max<std::size_t>(16, 2 * slots_.size()),
                                 Entry{kEmpty, kEmpty, 0});
        slots_.swap(grown);
        for (const Entry& old : grown) {
            if (old.i != kEmpty) place(old);
        }
    }
    // Grown first: an allocation that fails leaves the log as it was.
    logged_.push_back(entry);
    if (grows) {
        place(entry);
    } else {
        slots_[free] = entry;
    }
    if (lost_ && read_) callLossHandler();
}

void DifferenceBoundLog::clear() {
    logged_.clear();
    sorted_.clear();
    slots_.clear();
    read_ = false;
    readSize_ = 0;
    splitSize_ = 0;
}

void DifferenceBoundLog::beginSearch(bool everyValue) {
    read_ = false;
    readSize_ = 0;
    splitSize_ = 0;
    everyValue_ = everyValue;
    growing_ = false;
    lost_ = false;
    lossHandler_ = nullptr;
    lossContext_ = nullptr;
}

void DifferenceBoundLog::beginGrowingSearch() {
    beginSearch(false);
    growing_ = true;
}

void DifferenceBoundLog::markRead(std::size_t splitSize) {
    if (read_) return;
    read_ = true;
    readSize_ = logged_.size();
    splitSize_ = splitSize;
}
