#pragma once

// Whole searches through the model checker, as the server runs them, with
// what a search did counted: the states it expanded and the states its
// passed/waiting list holds at the end, and the length of the trace found.

#include <cstdint>
#include <memory>
#include <string>

#include "base/object.h"
#include "model/timed_automata_system.h"
#include "server/checker_options.h"
#include "server/model_checker.h"

struct SearchCounts {
    // A JobStatus.
    int32_t status = 0;
    // States taken from the waiting order and expanded.
    uint64_t expanded = 0;
    // Entries of the list at the end; -1 for a list that does not count
    // them (bit-state hashing).
    int64_t stored = -1;
    // States offered to the list and zones compared while they were added
    // (those the keys did not rule out); -1 for a list without these
    // counts (other than the compact and the plain representation).
    int64_t offered = -1;
    int64_t comparisons = -1;
    // Searches the query took, the difference constraints its last search
    // split along, and those its searches met and logged for bounds taken
    // by evaluation (ModelChecker::searchCount, splitSize).
    uint32_t searches = 0;
    uint64_t split = 0;
    uint64_t logged = 0;
    // The answer came from a search that grew its split as it logged, none
    // of whose extrapolations added a valuation
    // (ModelChecker::answeredLossless).
    bool lossless = false;
    // Transitions of the trace to the state found; -1 without one.
    int32_t traceLength = -1;
};

class WholeSearch {
  public:
    // Loads the XML model document; `loaded()` tells whether it was accepted.
    WholeSearch(const std::string& document, const CheckerOptions& options);
    ~WholeSearch();
    WholeSearch(const WholeSearch&) = delete;
    WholeSearch& operator=(const WholeSearch&) = delete;

    bool loaded() const { return static_cast<bool>(checker); }
    // Runs the one property of the query text.
    SearchCounts check(const std::string& query);
    // Whether searches under lower/upper extrapolation cover by simulation
    // (the default) or by inclusion, from the next check on.
    void allowSimulation(bool allowed) { checker->allowSimulation(allowed); }

  private:
    std::unique_ptr<QAMO::TimedAutomataSystem> model;
    base::Ref<ModelChecker> checker;
};
