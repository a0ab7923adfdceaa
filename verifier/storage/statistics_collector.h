#ifndef TESSEL_VERIFIER_STORAGE_STATISTICS_COLLECTOR_H
#define TESSEL_VERIFIER_STORAGE_STATISTICS_COLLECTOR_H

// Where providers register their statistics. Counted: every attached
// provider holds one reference.

#include "base/object.h"
#include "verifier/storage/statistic_info.h"

class StatisticsProvider;

class StatisticsCollector : public base::Object {
  public:
    virtual void addStatistic(const StatisticInfo& info) = 0;
    // Forgets every statistic the provider registered.
    virtual void removeProvider(StatisticsProvider* provider) = 0;
};

#endif
