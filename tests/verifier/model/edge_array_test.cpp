// The split-growing hash table and interned edge arrays.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/verifier/model/network_builder.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/model/hash_table.h"

namespace {

struct Node : HashTable::Node {
    int payload;
};

TEST(HashTableTest, GrowsBySplittingBucketsAndKeepsEveryNodeFindable) {
    HashTable table(12);
    EXPECT_EQ(table.getBucketCount(), 4096u);
    std::vector<std::unique_ptr<Node>> nodes;
    for (uint32_t k = 0; k < 8193; ++k) {
        auto node = std::make_unique<Node>();
        node->hash = k * 2654435761u;
        node->payload = static_cast<int>(k);
        table.insert(node.get());
        nodes.push_back(std::move(node));
        if (k == 8191) {
            EXPECT_EQ(table.getBucketCount(), 4096u);
        }
    }
    EXPECT_EQ(table.getBucketCount(), 8192u);
    EXPECT_EQ(table.size(), 8193u);
    for (const auto& node : nodes) {
        bool found = false;
        for (HashTable::Node* n = table.bucket(node->hash >> 19); n != nullptr; n = n->next) {
            found = found || n == node.get();
        }
        ASSERT_TRUE(found) << node->payload;
    }
    table.remove(nodes[5].get());
    EXPECT_EQ(nodes[5]->next, nullptr);
    EXPECT_EQ(table.size(), 8192u);
}

TEST(HashTableTest, SplitFollowsTheBitBelowTheBucketBits) {
    HashTable table(1);
    Node a, b, c;
    a.hash = 0x00000000;  // bucket 0, then 0
    b.hash = 0x40000000;  // bucket 0, then 1
    c.hash = 0x80000000;  // bucket 1, then 2
    for (Node* n : {&a, &b, &c}) table.insert(n);
    Node d, e;
    d.hash = 0xc0000000;
    e.hash = 0x10000000;
    table.insert(&d);
    table.insert(&e);  // five nodes in two buckets: grows to four
    ASSERT_EQ(table.getBucketCount(), 4u);
    EXPECT_EQ(table.bucketOf(b.hash), 1u);
    EXPECT_EQ(table.bucket(1), &b);
    EXPECT_EQ(table.bucket(3), &d);

    EXPECT_EQ(table.takeBucket(2), &c);
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(table.takeBucket(2), nullptr);
    EXPECT_EQ(table.size(), 4u);
}

using EdgeArrays = testnet::VerifierTest;

TEST_F(EdgeArrays, EqualArraysInternToOneCanonicalCopy) {
    testnet::NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* l0 = builder.location(p, 0, "A");
    Location* l1 = builder.location(p, 1, "B");
    Edge* e0 = builder.edge(p, l0, l1);
    Edge* e1 = builder.edge(p, l1, l0);
    base::Ref<System> system = builder.finish();

    Edge* first[] = {e0, e1, nullptr};
    Edge* second[] = {e0, e1, nullptr};
    Edge* prefix[] = {e0, nullptr};
    const uint32_t before = ConstEdgeArray::internedCount();
    ConstEdgeArray a = ConstEdgeArray::intern(first);
    ConstEdgeArray b = ConstEdgeArray::intern(second);
    ConstEdgeArray c = ConstEdgeArray::intern(prefix);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), first);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(ConstEdgeArray::internedCount(), before + 2);
    EXPECT_TRUE(ConstEdgeArray(first) == ConstEdgeArray(second));

    EXPECT_EQ(ConstEdgeArray::empty.size(), 1u);
    EXPECT_TRUE(ConstEdgeArray::empty.isEmpty());
}

// Arrays of three or more edges are looked for among recently interned ones
// first; whatever those hold, and more arrays than they have room for, every
// array interns to the one canonical copy of its edges.
TEST_F(EdgeArrays, LongArraysInternToOneCopyWhateverWasInternedBefore) {
    constexpr int kProcesses = 5;
    constexpr int kEdgesEach = 6;
    testnet::NetworkBuilder builder(2 * kProcesses);
    std::vector<std::vector<Edge*>> edges(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
        Process* process = builder.process(std::string("P").append(std::to_string(p)), 2);
        Location* l0 = builder.location(process, 0, "A");
        Location* l1 = builder.location(process, 1, "B");
        for (int k = 0; k < kEdgesEach; ++k) edges[p].push_back(builder.edge(process, l0, l1));
    }
    base::Ref<System> system = builder.finish();

    // One edge of each of three to five processes, in process order.
    std::mt19937 random(2212);
    auto uniform = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<std::vector<Edge*>> pool(3000);
    for (std::vector<Edge*>& array : pool) {
        while (array.size() < 3) {
            array.clear();
            for (int p = 0; p < kProcesses; ++p) {
                if (uniform(0, 3) != 0) array.push_back(edges[p][uniform(0, kEdgesEach - 1)]);
            }
        }
    }

    const uint32_t before = ConstEdgeArray::internedCount();
    std::map<std::vector<Edge*>, Edge* const*> canonical;
    for (int step = 0; step < 12000; ++step) {
        const std::vector<Edge*>& array = pool[uniform(0, static_cast<int>(pool.size()) - 1)];
        std::vector<Edge*> buffer(array);
        buffer.push_back(nullptr);
        const ConstEdgeArray interned = ConstEdgeArray::intern(buffer.data());
        ASSERT_NE(interned.get(), buffer.data());
        ASSERT_TRUE(interned == ConstEdgeArray(buffer.data()));
        const auto [known, fresh] = canonical.emplace(array, interned.get());
        ASSERT_EQ(known->second, interned.get()) << "step " << step;
    }
    EXPECT_EQ(ConstEdgeArray::internedCount(), before + canonical.size());
}

// The edges made from one select edge share their template edge's index;
// each must still hash on its own, or interning them all costs a walk of
// one chain per array.
TEST_F(EdgeArrays, EdgesOfOneTemplateEdgeSpreadOverTheTable) {
    constexpr int32_t kEdges = 20000;
    testnet::NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* l0 = builder.location(p, 0, "A");
    Location* l1 = builder.location(p, 1, "B");
    std::vector<Edge*> edges;
    for (int32_t k = 0; k < kEdges; ++k) {
        edges.push_back(builder.edge(p, l0, l1));
        edges.back()->index = 0;
    }
    base::Ref<System> system = builder.finish();

    const uint32_t before = ConstEdgeArray::internedCount();
    for (Edge* edge : edges) {
        Edge* single[] = {edge, nullptr};
        ConstEdgeArray::intern(single);
    }
    EXPECT_EQ(ConstEdgeArray::internedCount(), before + kEdges);
    EXPECT_LE(ConstEdgeArray::longestChain(), 16u);
}

// A network compiled again for every query must not leave the arrays of
// each compilation behind: the arrays that name a network's edges go with
// it, single edges, pairs and the longer arrays alike, while those of
// another network stay canonical.
TEST_F(EdgeArrays, ArraysGoWithTheNetworkWhoseEdgesTheyName) {
    struct Network {
        base::Ref<System> system;
        std::vector<Edge*> edges;
    };
    auto build = [] {
        testnet::NetworkBuilder builder(6);
        Network network;
        for (int p = 0; p < 3; ++p) {
            Process* process = builder.process(std::string("P").append(std::to_string(p)), 2);
            Location* l0 = builder.location(process, 0, "A");
            Location* l1 = builder.location(process, 1, "B");
            network.edges.push_back(builder.edge(process, l0, l1));
        }
        network.system = builder.finish();
        return network;
    };
    // One edge alone, a pair and all three: each kind is remembered in its
    // own place.
    auto internAll = [](const Network& network) {
        Edge* const* e = network.edges.data();
        Edge* alone[] = {e[0], nullptr};
        Edge* pair[] = {e[0], e[1], nullptr};
        Edge* three[] = {e[0], e[1], e[2], nullptr};
        return std::vector<ConstEdgeArray>{ConstEdgeArray::intern(alone),
                                           ConstEdgeArray::intern(pair),
                                           ConstEdgeArray::intern(three)};
    };

    const uint32_t before = ConstEdgeArray::internedCount();
    const Network kept = build();
    const std::vector<ConstEdgeArray> keptArrays = internAll(kept);
    for (int compilation = 0; compilation < 3; ++compilation) {
        const Network gone = build();
        internAll(gone);
        EXPECT_EQ(ConstEdgeArray::internedCount(), before + 6);
    }
    EXPECT_EQ(ConstEdgeArray::internedCount(), before + 3);
    const std::vector<ConstEdgeArray> again = internAll(kept);
    for (std::size_t k = 0; k < again.size(); ++k) EXPECT_EQ(again[k].get(), keptArrays[k].get());
    EXPECT_EQ(ConstEdgeArray::internedCount(), before + 3);
}

}  // namespace
