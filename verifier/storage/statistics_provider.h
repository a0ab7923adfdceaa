#ifndef TESSEL_VERIFIER_STORAGE_STATISTICS_PROVIDER_H
#define TESSEL_VERIFIER_STORAGE_STATISTICS_PROVIDER_H

// A search component that publishes named counters to a collector.

#include <cstdint>

class StatisticsProvider {
  public:
    virtual ~StatisticsProvider() = default;
    // The current value of a statistic the provider registered.
    virtual int32_t getStatistic(int32_t id) = 0;
};

#endif
