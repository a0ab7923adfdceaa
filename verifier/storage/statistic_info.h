#ifndef TESSEL_VERIFIER_STORAGE_STATISTIC_INFO_H
#define TESSEL_VERIFIER_STORAGE_STATISTIC_INFO_H

// The description under which a provider registers one statistic.

#include <cstdint>
#include <string>

class StatisticsProvider;

struct StatisticInfo {
    // What the provider answers in getStatistic.
    int32_t id;
    // Not owned.
    StatisticsProvider* provider;
    // A group name such as "Passed/Waiting set".
    std::string category;
    // Such as "Size" or "Load".
    std::string name;
    // Such as "states".
    std::string unit;
    // Presentation hints that no collector of this system reads; every
    // provider passes false, true and 1.
    bool cumulative;
    bool shown;
    int32_t scale;
};

#endif
