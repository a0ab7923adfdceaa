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
// Under symmetry reduction the guards are evaluated on representatives,
// whose clocks are the state's renamed, and the normalisation splits the
// representatives' zones. The rules above hold for a search whose split
// set renames with its zones: the log then takes in, with each entry, every
// entry its pair of clocks can be renamed to (setSymmetry). A search over
// representatives with such a set explores the images of the zones that a
// search without reduction explores with the same set; a witness path of
// representatives, renamed back step by step, is a path of that search
// whose every evaluated constraint is a renamed entry, so logged; and a
// search that logs nothing new explored as that search would.
//
// One log per compiled network; the compiled comparisons of its guards,
// invariants and queries record into it as they are evaluated.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "dbm/bound.h"
#include "verifier/model/clock_permutations.h"

class DifferenceBoundLog {
  public:
    DifferenceBoundLog() = default;
    // The look-up remembers where it last found an entry's pair.
    DifferenceBoundLog(const DifferenceBoundLog&) = delete;
    DifferenceBoundLog& operator=(const DifferenceBoundLog&) = delete;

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
    // it. Met again, it costs a look-up in the runs of its pair of clocks and
    // allocates nothing; a new one that extends a run, as a bound met value
    // by value does upwards or downwards, moves no entry and allocates
    // nothing but the log's own growth.
    void record(uint32_t i, uint32_t j, int32_t constant, bool strict) {
        Runs* runs = runsOf(i, j, strict);
        if (runs == nullptr || !runs->holds(constant)) insert(i, j, constant, strict, runs);
    }

    // Ordered by (i, j, bound); sorted here when something was logged since
    // the last call.
    const std::vector<Entry>& entries() const;
    std::size_t size() const { return logged_.size(); }
    // The entries in the order they were logged, for a normalisation that
    // takes them in as they come: what it took stays where it was.
    const Entry& logged(std::size_t k) const { return logged_[k]; }

    // From now on each new entry comes with its images under the renamings
    // of clocks that symmetry reduction applies; none when null. The
    // permutations must outlive their use here.
    void setSymmetry(const ClockPermutations* permutations) { symmetry_ = permutations; }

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
    // The constants logged for one pair of clocks and one strictness, as
    // runs first -> last of consecutive constants, no two adjacent: the
    // values of a counter met one after another are one run.
    struct Runs {
        struct Run {
            int32_t first;
            int32_t last;
        };
        // By the constant that started the run, which stays inside it as the
        // run grows either way: no run is moved.
        std::map<int32_t, Run> runs;

        bool holds(int32_t constant) const {
            auto it = runs.upper_bound(constant);
            if (it != runs.end() && it->second.first <= constant) return true;
            return it != runs.begin() && constant <= std::prev(it)->second.last;
        }
        // Takes in a constant it does not hold; allocates only for a run of
        // its own, before anything changes.
        void add(int32_t constant);
    };
    using Key = std::tuple<uint32_t, uint32_t, bool>;

    // The runs of the pair and strictness, null when none was logged; the
    // last ones found are looked at first.
    Runs* runsOf(uint32_t i, uint32_t j, bool strict) {
        const Key key{i, j, strict};
        if (last_ != nullptr && lastKey_ == key) return last_;
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        last_ = &it->second;
        lastKey_ = key;
        return last_;
    }
    // Logs a new entry, with its images under symmetry; `runs` are its own
    // pair's, or null when none was logged.
    [[gnu::noinline]] void insert(uint32_t i, uint32_t j, int32_t constant, bool strict,
                                  Runs* runs);
    // Logs one entry into `runs`, or into new runs for its pair when null.
    void insertOne(uint32_t i, uint32_t j, int32_t constant, bool strict, Runs* runs);
    // Calls the loss handler, at most once.
    void callLossHandler() {
        const LossHandler handler = lossHandler_;
        lossHandler_ = nullptr;
        if (handler != nullptr) handler(lossContext_);
    }

    // Every entry, in the order logged; in blocks, so that a long log never
    // holds two copies of itself while it grows.
    std::deque<Entry> logged_;
    // The same sorted, as entries() last made them.
    mutable std::vector<Entry> sorted_;
    // The entries again, by pair of clocks and strictness, for the look-up
    // of record.
    std::map<Key, Runs> index_;
    // Points into index_.
    Runs* last_ = nullptr;
    Key lastKey_;
    bool read_ = false;
    std::size_t readSize_ = 0;
    std::size_t splitSize_ = 0;
    bool everyValue_ = true;
    bool growing_ = false;
    bool lost_ = false;
    LossHandler lossHandler_ = nullptr;
    void* lossContext_ = nullptr;
    const ClockPermutations* symmetry_ = nullptr;
    // The images of the entry being logged.
    std::vector<std::pair<uint32_t, uint32_t>> orbit_;
};

#endif
