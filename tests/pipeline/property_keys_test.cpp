/*
 * Checks that each property key has its exact text and an address that nothing else shares. Both
 * halves matter: a key can be told apart by its pointer only if no other key and no equal literal
 * has the same one.
 */
#include "pipeline/property_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The keys are matched here by text and by address independently, so a key that is correctly
// spelled but merged with an equal literal still fails.
TEST(PropertyKeys, TextsAreExactAndEveryKeyHasItsOwnAddress) {
    using namespace pipeline;
    // A new key needs a row here and a higher count at the end of the test.
    const std::pair<const char*, const char*> keys[] = {
        {KEY_SPACEOPT, "old-quellant:SPACEOPT"},
        {KEY_SCALARSET_INFO, "old-quellant:SCALARSET_INFO"},
        {KEY_REUSE_KEYS, "old-quellant:REUSE_KEYS"},
        {KEY_EXTRAPOLATE_LU, "old-quellant:EXTRAPOLATE_LU"},
        {KEY_EDGESELECTOR, "old-quellant:EDGESELECTOR"},
        {KEY_STATISTICS, "old-quellant:STATISTICS"},
        {KEY_PRIORITYFUNCTION, "old-quellant:PRIORITYFUNCTION"},
        {KEY_RANDOMISE, "old-quellant:RANDOMISE"},
        {KEY_PASSEDSIZE, "old-quellant:PASSEDSIZE"},
        {KEY_REDUCE, "old-quellant:REDUCE"},
        {KEY_PRUNE_SATISFYING_STATES, "old-quellant:PRUNE_SATISFYING_STATES"},
        {KEY_REMAINING, "old-quellant:REMAINING"},
        {KEY_PRUNING, "old-quellant:PRUNING"},
        {KEY_SUPCOST, "old-quellant:SUPCOST"},
        {KEY_INFCOST, "old-quellant:INFCOST"},
        {KEY_JOB, "old-quellant:JOB"},
        {KEY_MINCOST, "old-quellant:MINCOST"},
        {KEY_EXPRESSION, "old-quellant:EXPRESSION"},
        {KEY_REUSE, "old-quellant:REUSE"},
        {KEY_SILENT, "old-quellant:SILENT"},
        {KEY_STOP, "old-quellant:STOP"},
        {KEY_TRACESTORE, "old-quellant:TRACESTORE"},
        {KEY_EXPRESSION_INFO, "old-quellant:EXPRESSION_INFO"},
        {KEY_PWLIST, "old-quellant:PWLIST"},
        {KEY_PWLISTFACTORY, "old-quellant:PWLISTFACTORY"},
        {KEY_PASSEDLIST, "old-quellant:PASSEDLIST"},
        {KEY_PASSEDLISTFACTORY, "old-quellant:PASSEDLISTFACTORY"},
        {KEY_SYSTEM, "old-quellant:SYSTEM"},
        {KEY_SIZE, "base:SIZE"},
        {KEY_FLAG, "base:FLAG"},
        {KEY_EXACT_RELATION, "base:EXACT_RELATION"},
    };
    // A set of char pointers orders them by address and ignores the characters, so two keys
    // sharing storage would collapse into one entry.
    std::set<const char*> addresses;
    for (const auto& [key, text] : keys) {
        EXPECT_STREQ(key, text);
        // A literal with the same text never shares the key's address.
        EXPECT_NE(static_cast<const void*>(key), static_cast<const void*>(text)) << text;
        addresses.insert(key);
    }
    // One address for each of the 31 rows; a smaller number means that two keys coincide or a row
    // was entered twice.
    EXPECT_EQ(addresses.size(), 31u);
}

}  // namespace
