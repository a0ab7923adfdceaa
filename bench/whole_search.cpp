/*
 * Loads a model from XML, puts a verbose model checker on top of it and answers queries one at a
 * time. For each query a CountingJob tallies the progress calls, and the remaining figures are
 * gathered afterwards from the job, the checker and its list. A failed load leaves the checker
 * null, and check uses it without testing, so loaded() must be true before a query is run.
 */
#include "bench/whole_search.h"

#include "model/typechecker/parse_and_check.h"
#include "server/job.h"
#include "verifier/storage/default_statistics_collector.h"
#include "verifier/storage/simple_passed_waiting_list.h"
#include "verifier/storage/state_set.h"
#include "verifier/storage/statistics_provider.h"
#include "verifier/storage/storage_state_set.h"

namespace {

// A job that counts the states the search reports as it expands them and
// collects the list's statistics.
class CountingJob : public Job {
  public:
    using Job::Job;

    StatisticsCollector* getStatisticsCollector() override { return statistics.get(); }
    void progress() override { ++expanded; }

    uint64_t expandedStates() const { return expanded; }
    int64_t storedStates() const {
        // A list that registers no statistic called "Size" yields -1 instead of a misleading 0.
        const StatisticInfo* size = statistics->findByName("Size");
        return size == nullptr ? -1 : size->provider->getStatistic(size->id);
    }

  private:
    base::Ref<DefaultStatisticsCollector> statistics{new DefaultStatisticsCollector};
    uint64_t expanded = 0;
};

// The state set of a search's list where it counts its work.
const StorageStateSet* countingSet(PassedWaitingList* list) {
    // Either cast may fail for another kind of list or set. The result is then null, and the
    // caller leaves its counters at -1.
    const auto* simple = dynamic_cast<SimplePassedWaitingList<StateKey>*>(list);
    return simple != nullptr ? dynamic_cast<const StorageStateSet*>(simple->getSet()) : nullptr;
}

}  // namespace

WholeSearch::WholeSearch(const std::string& document, const CheckerOptions& options)
    : model(std::make_unique<QAMO::TimedAutomataSystem>()) {
    if (QAMO::loadXMLBuffer(document.c_str(), model.get(), true) != 0 ||
        !model->getErrors().empty()) {
        return;
    }
    CheckerOptions verbose = options;
    // Only a verbose search reports every state it expands.
    verbose.setVerbose(true);
    checker = new ModelChecker(model.get(), verbose);
    if (checker->getSystem() == nullptr) checker = nullptr;
}

WholeSearch::~WholeSearch() {
    // The checker works on a raw pointer to the model, so it has to be let go while the model
    // still exists.
    checker = nullptr;
}

SearchCounts WholeSearch::check(const std::string& query) {
    base::Ref<PropertyBuilder> builder = checker->createPropertyBuilder();
    builder->parse(query.c_str());
    // Text that gives no property, or several, or leaves errors in the model runs no search: the
    // defaults come back, with status 0 and stored -1.
    if (builder->getProperties().size() != 1 || !model->getErrors().empty()) return {};
    base::Ref<CountingJob> job(
        new CountingJob(checker->getSystem(), builder->getProperties().front()));
    checker->check(*job);
    SearchCounts counts{job->getStatus(), job->expandedStates(), job->storedStates()};
    counts.searches = checker->searchCount();
    counts.split = checker->splitSize();
    if (System* system = checker->getSystem()) {
        counts.logged = system->differenceBounds()->size();
        counts.lossless = checker->answeredLossless();
    }
    if (const TraceRef& trace = job->getTrace1()) counts.traceLength = trace->size();
    // (Without reuse, every query searches on a list of its own.)
    if (const StorageStateSet* set = countingSet(checker->reachabilityList())) {
        counts.offered = static_cast<int64_t>(set->offeredStates());
        counts.comparisons = static_cast<int64_t>(set->zoneComparisons());
    }
    return counts;
}
