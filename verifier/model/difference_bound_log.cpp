#include "verifier/model/difference_bound_log.h"

#include <algorithm>
#include <tuple>

bool DifferenceBoundLog::Entry::operator<(const Entry& other) const {
    return std::tie(i, j, bound) < std::tie(other.i, other.j, other.bound);
}

bool DifferenceBoundLog::contains(const Entry& entry) const {
    return std::binary_search(entries_.begin(), entries_.end(), entry);
}

void DifferenceBoundLog::insert(const Entry& entry) {
    entries_.insert(std::lower_bound(entries_.begin(), entries_.end(), entry), entry);
}

void DifferenceBoundLog::clear() {
    entries_.clear();
    read_ = false;
    readSize_ = 0;
    splitSize_ = 0;
}

void DifferenceBoundLog::beginSearch(bool everyValue) {
    read_ = false;
    readSize_ = 0;
    splitSize_ = 0;
    everyValue_ = everyValue;
}

void DifferenceBoundLog::markRead(std::size_t splitSize) {
    if (read_) return;
    read_ = true;
    readSize_ = entries_.size();
    splitSize_ = splitSize;
}
