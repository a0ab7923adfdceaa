#ifndef TESSEL_VERIFIER_STORAGE_DEFAULT_STATISTICS_COLLECTOR_H
#define TESSEL_VERIFIER_STORAGE_DEFAULT_STATISTICS_COLLECTOR_H

// Keeps the records of its providers in registration order.

#include <string_view>
#include <vector>

#include "verifier/storage/statistics_collector.h"

class DefaultStatisticsCollector : public StatisticsCollector {
  public:
    void addStatistic(const StatisticInfo& info) override;
    void removeProvider(StatisticsProvider* provider) override;

    // The first record of that name, or null.
    const StatisticInfo* findByName(std::string_view name) const;
    const std::vector<StatisticInfo>& getStatistics() const { return statistics; }

  private:
    std::vector<StatisticInfo> statistics;
};

#endif
