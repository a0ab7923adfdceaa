#ifndef TESSEL_VERIFIER_MODEL_DIFFERENCE_BOUND_LOG_H
#define TESSEL_VERIFIER_MODEL_DIFFERENCE_BOUND_LOG_H

// The difference constraints x_i - x_j < k or <= k that a search has met,
// for the clock comparisons whose bound can take more than one value
// (ClockConstraint::boundsByEvaluation).
//
// The difference normalisation splits zones along the constraints of a
// network so that the extrapolation never joins valuations that a
// difference guard tells apart. It needs only the constraints that the
// search evaluates: a search in which every evaluated difference constraint
// lies in the split set explores exactly what it would with the
// constraints of the discrete states it visited and nothing else, since the
// bound of a comparison depends on the discrete part of a state only and
// the extrapolation never loses a valuation. So the normalisation splits
// along the constraints logged here, and a search that logs a new one
// while it runs has used an incomplete split set. Its answer still stands
// when nothing new was logged after the normalisation read the log, when
// it found nothing (a coarser split only adds valuations, so the explored
// graph covers every run of the network), or when the model checker
// replays the witness it found without extrapolation; otherwise the model
// checker searches again with what was logged, once the over-approximation
// of the dropped search has been explored to its end for every bound it
// evaluates (a survey), so that the next search splits along them all.
//
// A growing search takes each value into its split as it is logged, and
// logs the bounds of a successor's outgoing guards before the successor is
// extrapolated: a bound that grows with the discrete state is then split
// along, with its constant, by the time a zone reaches it. Its
// normalisation tells the log whether any extrapolation added a valuation;
// a growing search in which none did explored the network's own zones.
//
// One log per compiled network; the compiled comparisons of its guards,
// invariants and queries record into it as they are evaluated.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbm/bound.h"

class DifferenceBoundLog {
  public:
    struct Entry {
        uint32_t i;
        uint32_t j;
        // dbm_bound_t encoding of the evaluated bound.
        dbm_bound_t bound;

        bool operator<(const Entry& other) const;
        bool operator==(const Entry& other) const {
            return i == other.i && j == other.j && bound == other.bound;
        }
    };

    // x_i - x_j < constant (strict) or <= constant, as one evaluation found
    // it. Met again, it costs a look-up and allocates nothing; a new one
    // costs the same however many came before it (a bound that runs through
    // its values downwards would otherwise move every entry once per value).
    void record(uint32_t i, uint32_t j, int32_t constant, bool strict) {
        const Entry entry{i, j, dbm_bound(constant, strict)};
        std::size_t free = 0;
        if (!find(entry, free)) insert(entry, free);
    }

    // Ordered by (i, j, bound); sorted here when something was logged since
    // the last call.
    const std::vector<Entry>& entries() const;
    std::size_t size() const { return logged_.size(); }
    // The entries in the order they were logged, for a normalisation that
    // takes them in as they come: what it took stays where it was.
    const Entry& logged(std::size_t k) const { return logged_[k]; }

    // Forgets every entry: what one query's searches split along never
    // depends on the queries before it.
    void clear();
    // Starts a search. With `everyValue` the normalisation splits along
    // every value the bounds can have instead, and nothing is logged. Only
    // a caller that judges the answer of a search whose log grew may start
    // one without; until then, and after it, every search takes every value.
    void beginSearch(bool everyValue);
    // Starts a growing search: the normalisation reads the log as for
    // beginSearch(false), then takes in every entry logged after, and
    // reports each extrapolation that added a valuation (noteLoss).
    void beginGrowingSearch();
    bool everyValue() const { return everyValue_; }
    bool growing() const { return growing_; }
    // An extrapolation of the growing search added a valuation.
    void noteLoss() {
        if (lost_) return;
        lost_ = true;
        if (grewAfterRead()) callLossHandler();
    }
    // Called, with the context, once the growing search under way has both
    // lost a valuation and logged an entry after its first read (then its
    // answer can be kept neither as exact nor as split along everything it
    // met); beginSearch forgets it.
    using LossHandler = void (*)(void* context);
    void onLoss(LossHandler handler, void* context) {
        lossHandler_ = handler;
        lossContext_ = context;
    }
    // The search grew its split, read the log and no extrapolation of it
    // added a valuation: every zone it stored holds only valuations the
    // network reaches (up to clocks reset before they are read again).
    bool lossless() const { return growing_ && read_ && !lost_; }
    // The normalisation reads the entries for its split set, which holds
    // `splitSize` difference constraints in all.
    void markRead(std::size_t splitSize);
    // The difference constraints the search's first normalisation split
    // along, the network's own included; 0 before it read the log.
    std::size_t splitSize() const { return splitSize_; }
    // Something was logged after the search's first read: the search split
    // along too few constraints.
    bool grewAfterRead() const { return read_ && logged_.size() > readSize_; }

  private:
    static uint64_t hash(const Entry& entry);
    // Whether the entry is in the table; if not, `free` is the slot where
    // its probe ended.
    bool find(const Entry& entry, std::size_t& free) const {
        if (slots_.empty()) return false;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t k = hash(entry) & mask;; k = (k + 1) & mask) {
            if (slots_[k] == entry) return true;
            if (slots_[k].i == kEmpty) {
                free = k;
                return false;
            }
        }
    }
    // Logs an entry that find did not find, into `free` unless the table
    // grows first.
    [[gnu::noinline]] void insert(const Entry& entry, std::size_t free);
    // Calls the loss handler, at most once.
    void callLossHandler() {
        const LossHandler handler = lossHandler_;
        lossHandler_ = nullptr;
        if (handler != nullptr) handler(lossContext_);
    }
    // Puts the entry into a free slot of the table.
    void place(const Entry& entry);

    // Marks a free slot: no clock has this index.
    static constexpr uint32_t kEmpty = UINT32_MAX;
    // Every entry, in the order logged.
    std::vector<Entry> logged_;
    // The same sorted, as entries() last made them.
    mutable std::vector<Entry> sorted_;
    // The entries again, open addressed by hash for the look-up of record;
    // a power of two in size, at most half full.
    std::vector<Entry> slots_;
    bool read_ = false;
    std::size_t readSize_ = 0;
    std::size_t splitSize_ = 0;
    bool everyValue_ = true;
    bool growing_ = false;
    bool lost_ = false;
    LossHandler lossHandler_ = nullptr;
    void* lossContext_ = nullptr;
};

#endif
