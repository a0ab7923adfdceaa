/*
 * Ties this provider's records to its lifetime: attach, detach and destruction all withdraw them
 * from the current collector.
 */
#include "verifier/storage/abstract_statistics_provider.h"

AbstractStatisticsProvider::~AbstractStatisticsProvider() {
    detach();
}

void AbstractStatisticsProvider::attach(StatisticsCollector* newCollector) {
    // The old collector must forget this provider before the assignment can drop the reference to
    // it.
    if (collector) collector->removeProvider(this);
    collector = newCollector;
}

void AbstractStatisticsProvider::detach() {
    if (collector) {
        collector->removeProvider(this);
        collector = nullptr;
    }
}

void AbstractStatisticsProvider::registerStatistic(int32_t id, const char* category,
                                                   const char* name) {
    if (!collector) return;
    collector->addStatistic(StatisticInfo{id, this, category, name, "states", false, true, 1});
}
