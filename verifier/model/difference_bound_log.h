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
// The log also keeps, per clock, the largest lower and upper constant met by
// comparisons of one clock with a bound whose values reach far beyond the
// network's own constants (ClockConstraint::takesMetConstants): a value the
// analysis of stored values could not bound would otherwise give the clock
// the constant of the variable's declared range. While the model checker's
// searches run (takeMetConstants), the extrapolations take such a
// comparison's constant from what the search met, and a search that meets
// a larger one used constants that were too small: it grew, as one that
// logs a new difference. Extrapolating with too small constants only adds
// valuations, so the answers it keeps are kept by the same rules; covering
// by simulation, which needs constants valid for every state, gives way to
// covering by inclusion while constants follow what was met.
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

    // A comparison of one clock with a bound that takes its constants from
    // what was met gave this constant: a lower bound (x > k or x >= k) or an
    // upper one (x < k or x <= k). Costs a comparison unless it is the
    // largest yet.
    void recordClockBound(uint32_t clock, bool upper, int32_t constant) {
        const std::vector<int32_t>& met = upper ? upperMet_ : lowerMet_;
        if (clock < met.size() && constant <= met[clock]) return;
        raiseClockBound(clock, upper, constant);
    }
    // The largest constants met so far; dbm_no_max_constant for none.
    int32_t lowerMet(uint32_t clock) const { return metOf(lowerMet_, clock); }
    int32_t upperMet(uint32_t clock) const { return metOf(upperMet_, clock); }
    // While on, comparisons that take their constants from what was met log
    // them and the extrapolations use them; off, they use every value of
    // their bounds and log nothing. On only while a query's searches run:
    // whatever searches the network without judging its answer (a trace
    // rebuilt, a simulation step) uses every value.
    void takeMetConstants(bool on) { metConstants_ = on; }
    bool metConstants() const { return metConstants_; }
    // The constants of the network's own comparisons reach this far: a bound
    // whose values reach beyond takes its constants from what was met. Set
    // once the network is compiled; until then none does.
    void setMetScale(int64_t scale) { metScale_ = scale; }
    int64_t metScale() const { return metScale_; }
    bool hasMetScale() const { return metScale_ >= 0; }
    // Whether a guard or invariant of the network takes met constants; set
    // with the scale. A query may add more of its own.
    void setNetworkTakesMetConstants(bool takes) { networkTakesMet_ = takes; }
    bool networkTakesMetConstants() const { return networkTakesMet_; }
    // An extrapolation read the constants met for its clocks.
    void markConstantsRead() {
        if (constantsRead_) return;
        constantsRead_ = true;
        readRaises_ = raises_;
    }
    // A constant larger than one read was met after the search's first read
    // of the constants.
    bool constantsGrewAfterRead() const { return constantsRead_ && raises_ > readRaises_; }
    // A difference was logged after the search's first read.
    bool differencesGrewAfterRead() const { return read_ && logged_.size() > readSize_; }

    // Ordered by (i, j, bound); sorted here when something was logged since
    // the last call.
    const std::vector<Entry>& entries() const;
    std::size_t size() const { return logged_.size(); }
    // The entries in the order they were logged, for a normalisation that
    // takes them in as they come: what it took stays where it was.
    const Entry& logged(std::size_t k) const { return logged_[k]; }

    // Forgets every entry and every constant met: what one query's searches
    // split along never depends on the queries before it.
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
    // along too few constraints, or extrapolated with too small constants.
    bool grewAfterRead() const { return differencesGrewAfterRead() || constantsGrewAfterRead(); }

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
    // Logs a new entry into `runs`, or into new runs for its pair when null.
    [[gnu::noinline]] void insert(uint32_t i, uint32_t j, int32_t constant, bool strict,
                                  Runs* runs);
    static int32_t metOf(const std::vector<int32_t>& met, uint32_t clock) {
        return clock < met.size() ? met[clock] : kNoConstant;
    }
    [[gnu::noinline]] void raiseClockBound(uint32_t clock, bool upper, int32_t constant);
    // dbm_no_max_constant, which no bound constant is below.
    static constexpr int32_t kNoConstant = -1073741823;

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
    // The largest constants met, by clock.
    std::vector<int32_t> lowerMet_;
    std::vector<int32_t> upperMet_;
    // How often a largest constant was raised, in all and at the first read.
    uint64_t raises_ = 0;
    uint64_t readRaises_ = 0;
    bool constantsRead_ = false;
    bool metConstants_ = false;
    int64_t metScale_ = -1;
    bool networkTakesMet_ = false;
};

#endif
