#include "verifier/model/difference_bound_log.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

bool DifferenceBoundLog::Entry::operator<(const Entry& other) const {
    return std::tie(i, j, bound) < std::tie(other.i, other.j, other.bound);
}

const std::vector<DifferenceBoundLog::Entry>& DifferenceBoundLog::entries() const {
    if (sorted_.size() != logged_.size()) {
        sorted_.assign(logged_.begin(), logged_.end());
        std::sort(sorted_.begin(), sorted_.end());
    }
    return sorted_;
}

void DifferenceBoundLog::Runs::add(int32_t constant) {
    const int64_t c = constant;
    // Not held: the runs before lie below, the runs after above.
    const auto next = runs.upper_bound(constant);
    const auto previous = next != runs.begin() ? std::prev(next) : runs.end();
    const bool joinsPrevious = previous != runs.end() && int64_t{previous->second.last} + 1 == c;
    const bool joinsNext = next != runs.end() && int64_t{next->second.first} - 1 == c;
    if (joinsPrevious && joinsNext) {
        previous->second.last = next->second.last;
        runs.erase(next);
    } else if (joinsPrevious) {
        previous->second.last = constant;
    } else if (joinsNext) {
        next->second.first = constant;
    } else {
        runs.emplace_hint(next, constant, Run{constant, constant});
    }
}

void DifferenceBoundLog::insert(uint32_t i, uint32_t j, int32_t constant, bool strict,
                                Runs* runs) {
    if (symmetry_ != nullptr && !symmetry_->empty()) {
        // The images first, the entry itself last: until it is held, the
        // next evaluation that meets it logs its images again, so memory
        // that runs out half-way leaves no image missing for long.
        symmetry_->orbitOf(i, j, orbit_);
        for (std::size_t k = 1; k < orbit_.size(); ++k) {
            const auto [a, b] = orbit_[k];
            Runs* image = runsOf(a, b, strict);
            if (image == nullptr || !image->holds(constant)) {
                insertOne(a, b, constant, strict, image);
            }
        }
        runs = runsOf(i, j, strict);
    }
    insertOne(i, j, constant, strict, runs);
}

void DifferenceBoundLog::insertOne(uint32_t i, uint32_t j, int32_t constant, bool strict,
                                   Runs* runs) {
    // The entry first, then the runs: an allocation that fails leaves the
    // log as it was, or with empty runs for the pair.
    logged_.push_back(Entry{i, j, dbm_bound(constant, strict)});
    try {
        if (runs == nullptr) {
            const Key key{i, j, strict};
            runs = &index_[key];
            last_ = runs;
            lastKey_ = key;
        }
        runs->add(constant);
    } catch (...) {
        logged_.pop_back();
        throw;
    }
    if (lost_ && read_) callLossHandler();
}

void DifferenceBoundLog::clear() {
    logged_.clear();
    sorted_.clear();
    index_.clear();
    last_ = nullptr;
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
