#ifndef TESSEL_VERIFIER_STORAGE_ABSTRACT_STATISTICS_PROVIDER_H
#define TESSEL_VERIFIER_STORAGE_ABSTRACT_STATISTICS_PROVIDER_H

// A provider attached to at most one collector, which it holds a reference
// to. A collector never keeps the records of a provider that is gone.

#include "base/object.h"
#include "verifier/storage/statistics_collector.h"
#include "verifier/storage/statistics_provider.h"

class AbstractStatisticsProvider : public StatisticsProvider {
  public:
    AbstractStatisticsProvider() = default;
    AbstractStatisticsProvider(const AbstractStatisticsProvider&) = delete;
    AbstractStatisticsProvider& operator=(const AbstractStatisticsProvider&) = delete;
    ~AbstractStatisticsProvider() override;

    // Removes this provider's records from the current collector, then holds
    // the new one instead; the caller registers its statistics afterwards.
    void attach(StatisticsCollector* collector);
    StatisticsCollector* getCollector() const { return collector.get(); }

  protected:
    // Detaches and drops the collector; for destructors of providers whose
    // own parts the collector must no longer reach.
    void detach();
    // Registers one statistic with the attached collector (none: nothing), as
    // every list of this system does: unit "states", hints false, true and 1.
    void registerStatistic(int32_t id, const char* category, const char* name);

  private:
    base::Ref<StatisticsCollector> collector;
};

#endif
