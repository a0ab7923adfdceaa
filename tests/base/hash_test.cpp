#include "base/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint32_t> countingWords(uint32_t n) {
    std::vector<uint32_t> words(n);
    for (uint32_t i = 0; i < n; ++i) words[i] = i + 1;
    return words;
}

// A change of the lowest or the highest bit of any one word of n changes
// the value in its low and in its high half.
void expectEveryWordCounts(uint32_t (*hash)(const uint32_t*, uint32_t), uint32_t n) {
    std::vector<uint32_t> words = countingWords(n);
    const uint32_t original = hash(words.data(), n);
    for (uint32_t at = 0; at < n; ++at) {
        for (uint32_t flip : {1u, 0x80000000u}) {
            words[at] ^= flip;
            const uint32_t h = hash(words.data(), n);
            words[at] ^= flip;
            EXPECT_NE(h & 0xffff, original & 0xffff) << "n=" << n << " word " << at;
            EXPECT_NE(h >> 16, original >> 16) << "n=" << n << " word " << at;
        }
    }
}

TEST(HashWords, KnownValues) {
    const uint32_t three[] = {1, 2, 3};
    const uint32_t four[] = {1, 2, 3, 4};
    const uint32_t one[] = {1};
    EXPECT_EQ(base_hash_words(three, 3, 0), 0x7c2ba399u);
    EXPECT_EQ(base_hash_words(four, 4, 0), 0x79ae3e94u);
    EXPECT_EQ(base_hash_words(one, 1, 0), 0xaf93dea3u);
    EXPECT_EQ(base_hash_words(static_cast<const uint32_t*>(nullptr), 0, 7), 7u);
}

// Whole groups of nine end without a further mix; a remainder after them is
// consumed from its last group of three to its first.
TEST(HashWords, LengthsAroundTheNineWordGroup) {
    struct Case {
        uint32_t n;
        uint32_t seed;
        uint32_t expected;
    };
    const Case cases[] = {
        {9, 0, 0x3994fdf1u},  {10, 0, 0x2bbf4906u},  {18, 0, 0x2e5c494bu},
        {9, 42, 0x077152f5u}, {10, 42, 0xb7497a4au}, {18, 42, 0xc63e12f1u},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> words = countingWords(c.n);
        EXPECT_EQ(base_hash_words(words.data(), c.n, c.seed), c.expected) << "n=" << c.n;
    }
}

TEST(HashWords, EveryRemainderLength) {
    const uint32_t expected[] = {
        0x3e05b337u, 0xf642dff3u, 0xf531146eu, 0x50b3fac3u, 0x2275e3c0u, 0x19945376u, 0x4340cd17u,
        0x976e0804u, 0x8898cdb7u, 0xb2735157u, 0x889f6944u, 0x10ac21b7u, 0xc9f5e45au, 0x4f0dd539u,
        0xac3705d0u, 0x17c1904au, 0x9582a799u, 0xc4fc8dd2u, 0x56409423u,
    };
    std::vector<uint32_t> words(19);
    for (uint32_t i = 0; i < 19; ++i) words[i] = i * 0x9e3779b1u + 7;
    for (uint32_t n = 1; n <= 19; ++n) {
        EXPECT_EQ(base_hash_words(words.data(), n, n), expected[n - 1]) << "n=" << n;
    }
}

TEST(HashWords, SignedViewHashesTheSameBits) {
    const int32_t words[] = {-1, 0x7ffffffe, 1};
    const uint32_t same[] = {0xffffffffu, 0x7ffffffeu, 1};
    EXPECT_EQ(base_hash_words(words, 3, 5), base_hash_words(same, 3, 5));
}

// The quick hash only has to give equal words equal values and spread what
// differs, in its low bits (buckets) and its high bits (the kept keys) alike:
// matrices that differ in one bound, of every length, must not collide.
TEST(QuickHashWords, SpreadsNeighbouringKeysOverLowAndHighBits) {
    std::vector<uint32_t> lows;
    std::vector<uint32_t> highs;
    for (uint32_t n = 1; n <= 12; ++n) {
        std::vector<uint32_t> words = countingWords(n);
        EXPECT_EQ(base_quick_hash_words(words.data(), n), base_quick_hash_words(words.data(), n));
        for (uint32_t at = 0; at < n; ++at) {
            for (uint32_t delta = 1; delta <= 40; ++delta) {
                std::vector<uint32_t> changed = words;
                changed[at] += delta;
                const uint32_t h = base_quick_hash_words(changed.data(), n);
                lows.push_back(h & 0xffff);
                highs.push_back(h >> 16);
            }
        }
    }
    for (std::vector<uint32_t>* part : {&lows, &highs}) {
        std::sort(part->begin(), part->end());
        const auto distinct = std::unique(part->begin(), part->end()) - part->begin();
        EXPECT_GT(distinct, static_cast<long>(part->size() * 9 / 10));
    }
}

// Words are taken eight, four, two and one at a time: whatever the length,
// a change in any one word changes the value, in its low and its high half.
TEST(QuickHashWords, EveryWordOfEveryLengthCounts) {
    for (uint32_t n = 1; n <= 27; ++n) expectEveryWordCounts(base_quick_hash_words, n);
}

// The hash of long arrays: below 128 words it is the quick hash; from
// there on, on both sides of each round of 64 words and up to a matrix of
// 56 clocks, a change in any one word changes both halves of the value,
// and matrices that differ in one bound spread over both halves.
TEST(QuickHashLong, EveryWordCountsAndNeighboursSpread) {
    for (uint32_t n : {1u, 127u}) {
        const std::vector<uint32_t> words = countingWords(n);
        EXPECT_EQ(base_quick_hash_long(words.data(), n), base_quick_hash_words(words.data(), n));
    }
    std::vector<uint32_t> lows;
    std::vector<uint32_t> highs;
    for (uint32_t n : {128u, 129u, 169u, 191u, 192u, 193u, 3136u}) {
        expectEveryWordCounts(base_quick_hash_long, n);
        std::vector<uint32_t> words = countingWords(n);
        const uint32_t original = base_quick_hash_long(words.data(), n);
        EXPECT_EQ(base_quick_hash_long(words.data(), n), original);
        for (uint32_t at = 0; at < n; ++at) {
            for (uint32_t delta = 1; delta <= 4; ++delta) {
                words[at] += delta;
                const uint32_t h = base_quick_hash_long(words.data(), n);
                words[at] -= delta;
                lows.push_back(h & 0xffff);
                highs.push_back(h >> 16);
            }
        }
        // A zero more is another array, though the last round is padded
        // with zeros.
        std::vector<uint32_t> longer = words;
        longer.push_back(0);
        EXPECT_NE(base_quick_hash_long(longer.data(), n + 1), original) << "n=" << n;
    }
    for (std::vector<uint32_t>* part : {&lows, &highs}) {
        std::sort(part->begin(), part->end());
        const auto distinct = std::unique(part->begin(), part->end()) - part->begin();
        EXPECT_GT(distinct, static_cast<long>(part->size() * 8 / 10));
    }
}

TEST(HashHalfwords, KnownValuesAndEveryRemainder) {
    const uint16_t three[] = {1, 2, 3};
    EXPECT_EQ(base_hash_halfwords(three, 3, 0), 0x82e62890u);
    EXPECT_EQ(base_hash_halfwords(nullptr, 0, 7), 7u);

    const uint32_t expected[] = {
        0x17ef6616u, 0x44e38855u, 0x5cddaf38u, 0xf6f4f0efu, 0x0e3930b5u, 0xea7b6605u, 0x4249c522u,
        0x554b7822u, 0x72f159c6u, 0x5d7b1e39u, 0xb14b9738u, 0xc939f854u, 0x1275e9ffu,
    };
    std::vector<uint16_t> units(13);
    for (uint32_t i = 0; i < 13; ++i) units[i] = static_cast<uint16_t>(i * 40503 + 3);
    for (uint32_t n = 1; n <= 13; ++n) {
        EXPECT_EQ(base_hash_halfwords(units.data(), n, 5), expected[n - 1]) << "n=" << n;
    }
}

TEST(HashBytes, KnownValuesAndEveryRemainder) {
    const unsigned char abc[] = {0x61, 0x62, 0x63};
    EXPECT_EQ(base_hash_bytes(abc, 3, 0), 0x899588a4u);
    EXPECT_EQ(base_hash_bytes(nullptr, 0, 7), 7u);

    // Covers each row of the remainder table, including the eleven-byte rest
    // whose last byte is mixed in first, and the same after a whole group.
    const uint32_t expected[] = {
        0x3c0df79fu, 0x5158cf88u, 0x8db3822bu, 0xed20de65u, 0x34aa10cfu, 0x35f22876u, 0xa7035e24u,
        0x8c565e9eu, 0xddfb8d3du, 0x8b941feeu, 0x83c5fd0eu, 0x12d4ce74u, 0xac46f046u, 0xa3fffbc2u,
        0x0c828673u, 0xc0972531u, 0x53664444u, 0xfdcf2d8au, 0x42e39bbfu, 0xafb06ba8u, 0xa94a42e2u,
        0x540f93a5u, 0xbb2e8469u, 0x248f07dfu, 0xaf70e347u,
    };
    std::vector<unsigned char> bytes(25);
    for (uint32_t i = 0; i < 25; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    for (uint32_t n = 1; n <= 25; ++n) {
        EXPECT_EQ(base_hash_bytes(bytes.data(), n, 9), expected[n - 1]) << "n=" << n;
    }
}

struct SNode {
    SNode* next;
    uint32_t hash;
};

struct DNode {
    DNode* next;
    DNode** back;
    uint32_t hash;
};

std::vector<uint32_t> chainHashes(SNode* head) {
    std::vector<uint32_t> hashes;
    for (; head != nullptr; head = head->next) hashes.push_back(head->hash);
    return hashes;
}

std::vector<uint32_t> chainHashes(DNode* head) {
    std::vector<uint32_t> hashes;
    for (; head != nullptr; head = head->next) hashes.push_back(head->hash);
    return hashes;
}

TEST(RehashSlist, OneBucketSplitsByLowBit) {
    SNode nodes[] = {{nullptr, 4}, {nullptr, 3}, {nullptr, 2}, {nullptr, 1}};
    for (int i = 0; i < 3; ++i) nodes[i].next = &nodes[i + 1];
    SNode** buckets = new SNode* [1] { &nodes[0] };
    uint32_t mask = 0;

    base_rehash_slist(buckets, mask);

    EXPECT_EQ(mask, 1u);
    EXPECT_EQ(chainHashes(buckets[0]), (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(chainHashes(buckets[1]), (std::vector<uint32_t>{1, 3}));
    delete[] buckets;
}

TEST(RehashSlist, SplitChainsComeOutReversed) {
    SNode nodes[] = {{nullptr, 1}, {nullptr, 5}, {nullptr, 9}, {nullptr, 13}, {nullptr, 2}};
    for (int i = 0; i < 3; ++i) nodes[i].next = &nodes[i + 1];
    SNode** buckets = new SNode* [4] { nullptr, &nodes[0], &nodes[4], nullptr };
    uint32_t mask = 3;

    base_rehash_slist(buckets, mask);

    ASSERT_EQ(mask, 7u);
    EXPECT_EQ(chainHashes(buckets[1]), (std::vector<uint32_t>{9, 1}));
    EXPECT_EQ(chainHashes(buckets[5]), (std::vector<uint32_t>{13, 5}));
    EXPECT_EQ(chainHashes(buckets[2]), (std::vector<uint32_t>{2}));
    for (uint32_t i : {0u, 3u, 4u, 6u, 7u}) EXPECT_EQ(buckets[i], nullptr) << "bucket " << i;
    delete[] buckets;
}

TEST(RehashDlist, BackLinksAllowUnlinkingAfterGrowth) {
    DNode nodes[] = {{nullptr, nullptr, 1},
                     {nullptr, nullptr, 5},
                     {nullptr, nullptr, 9},
                     {nullptr, nullptr, 13}};
    DNode** buckets = new DNode* [4] { nullptr, nullptr, nullptr, nullptr };
    // Build bucket 1 as 1, 5, 9, 13 with consistent back links.
    for (int i = 3; i >= 0; --i) {
        nodes[i].next = buckets[1];
        nodes[i].back = &buckets[1];
        if (buckets[1] != nullptr) buckets[1]->back = &nodes[i].next;
        buckets[1] = &nodes[i];
    }
    uint32_t mask = 3;

    base_rehash_dlist(buckets, mask);

    ASSERT_EQ(mask, 7u);
    EXPECT_EQ(chainHashes(buckets[1]), (std::vector<uint32_t>{9, 1}));
    EXPECT_EQ(chainHashes(buckets[5]), (std::vector<uint32_t>{13, 5}));
    for (DNode& node : nodes) EXPECT_EQ(*node.back, &node) << "hash " << node.hash;

    // Unlink a chain tail and a chain head through their back links only.
    auto unlink = [](DNode* node) {
        *node->back = node->next;
        if (node->next != nullptr) node->next->back = node->back;
    };
    unlink(&nodes[0]);  // hash 1, tail of bucket 1
    unlink(&nodes[3]);  // hash 13, head of bucket 5
    EXPECT_EQ(chainHashes(buckets[1]), (std::vector<uint32_t>{9}));
    EXPECT_EQ(chainHashes(buckets[5]), (std::vector<uint32_t>{5}));
    EXPECT_EQ(nodes[1].back, &buckets[5]);
    delete[] buckets;
}

TEST(RehashSlist, RepeatedGrowthKeepsEveryNodeInItsBucket) {
    std::vector<SNode> nodes(200);
    SNode** buckets = new SNode* [1] { nullptr };
    uint32_t mask = 0;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        nodes[i].hash = i * 0x9e3779b9u;
        nodes[i].next = buckets[0];
        buckets[0] = &nodes[i];
    }
    for (int round = 0; round < 6; ++round) base_rehash_slist(buckets, mask);
    ASSERT_EQ(mask, 63u);
    size_t seen = 0;
    for (uint32_t b = 0; b <= mask; ++b) {
        for (SNode* node = buckets[b]; node != nullptr; node = node->next, ++seen) {
            EXPECT_EQ(node->hash & mask, b);
        }
    }
    EXPECT_EQ(seen, nodes.size());
    delete[] buckets;
}

}  // namespace
