/*
 * Holds statistic records in a vector that providers add to and are removed from as a whole, with
 * lookup by name.
 */
#include "verifier/storage/default_statistics_collector.h"

#include <algorithm>

void DefaultStatisticsCollector::addStatistic(const StatisticInfo& info) {
    statistics.push_back(info);
}

void DefaultStatisticsCollector::removeProvider(StatisticsProvider* provider) {
    std::erase_if(statistics,
                  [provider](const StatisticInfo& info) { return info.provider == provider; });
}

// The pointer leads into the vector, so adding or removing records may invalidate it.
const StatisticInfo* DefaultStatisticsCollector::findByName(std::string_view name) const {
    auto found = std::find_if(statistics.begin(), statistics.end(),
                              [name](const StatisticInfo& info) { return info.name == name; });
    return found == statistics.end() ? nullptr : &*found;
}
