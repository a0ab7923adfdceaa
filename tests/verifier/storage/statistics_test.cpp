/*
 * Checks how a provider's records and the collector's reference count follow attaching and
 * destruction. Attaching takes back what the provider registered before, so its records sit with
 * one collector at a time and a repeated attach adds nothing.
 */
#include <gtest/gtest.h>

#include "base/object.h"
#include "verifier/storage/abstract_statistics_provider.h"
#include "verifier/storage/default_statistics_collector.h"

namespace {

class Provider : public AbstractStatisticsProvider {
  public:
    void attachAndRegister(StatisticsCollector* collector) {
        attach(collector);
        registerStatistic(1, "Passed/Waiting set", "Size");
        registerStatistic(2, "Passed/Waiting set", "Load");
    }
    int32_t getStatistic(int32_t id) override { return id * 10; }
};

TEST(Statistics, AttachingReplacesTheRecordsAndTheReference) {
    base::Ref<DefaultStatisticsCollector> first(new DefaultStatisticsCollector);
    base::Ref<DefaultStatisticsCollector> second(new DefaultStatisticsCollector);
    Provider other;
    other.attachAndRegister(first.get());
    {
        Provider provider;
        provider.attachAndRegister(first.get());
        provider.attachAndRegister(first.get());
        // One reference is the test's own, the others belong to the two providers; the repeated
        // attach did not add a fourth.
        EXPECT_EQ(first->getReferenceCount(), 3);
        EXPECT_EQ(first->getStatistics().size(), 4u) << "each statistic held once";

        provider.attachAndRegister(second.get());
        EXPECT_EQ(first->getReferenceCount(), 2);
        EXPECT_EQ(second->getReferenceCount(), 2);
        // The two records left are those of other, which stayed attached.
        EXPECT_EQ(first->getStatistics().size(), 2u);
        const StatisticInfo* load = second->findByName("Load");
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->id, 2);
        EXPECT_EQ(load->unit, "states");
        EXPECT_EQ(load->provider->getStatistic(load->id), 20);
        EXPECT_EQ(second->findByName("Depth"), nullptr);
    }
    EXPECT_TRUE(second->getStatistics().empty()) << "a destroyed provider leaves no record";
    // The provider gave its reference back when its block ended.
    EXPECT_EQ(second->getReferenceCount(), 1);
    EXPECT_EQ(first->getStatistics().front().provider, &other);
}

}  // namespace
