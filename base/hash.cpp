#include "base/hash.h"

#include <cstring>

namespace {

constexpr uint32_t kGoldenRatio = 0x9e3779b9;

// Forced inline: out of line, as the link-time optimiser left it once its
// budget for the program's growth was spent, the three words go through
// memory at every step of the hash.
[[gnu::always_inline]] inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b;
    a -= c;
    a ^= c >> 13;
    b -= c;
    b -= a;
    b ^= a << 8;
    c -= a;
    c -= b;
    c ^= b >> 13;
    a -= b;
    a -= c;
    a ^= c >> 12;
    b -= c;
    b -= a;
    b ^= a << 16;
    c -= a;
    c -= b;
    c ^= b >> 5;
    a -= b;
    a -= c;
    a ^= c >> 3;
    b -= c;
    b -= a;
    b ^= a << 10;
    c -= a;
    c -= b;
    c ^= b >> 15;
}

inline uint32_t loadLittle(const unsigned char* p, unsigned count) {
    uint32_t w = 0;
    for (unsigned i = 0; i < count; ++i) w |= static_cast<uint32_t>(p[i]) << (8 * i);
    return w;
}

inline uint32_t halfPair(const uint16_t* k) {
    return static_cast<uint32_t>(k[0]) | (static_cast<uint32_t>(k[1]) << 16);
}

}  // namespace

uint32_t base_quick_hash_words(const uint32_t* words, uint32_t n) {
    // Two words at a time into two independent chains, each step an xor, a
    // rotation that brings the high bits a multiplication has mixed down to
    // where the next one spreads them again, and that multiplication; then a
    // finishing mix of both chains so that the low bits (buckets) and the
    // high bits (keys) alike depend on every word.
    constexpr uint64_t kMultiplier = 0xbf58476d1ce4e5b9ull;
    auto step = [](uint64_t h, uint64_t pair) {
        h ^= pair;
        return ((h << 27) | (h >> 37)) * kMultiplier;
    };
    auto pairAt = [](const uint32_t* at) {
        uint64_t pair;
        std::memcpy(&pair, at, sizeof pair);
        return pair;
    };
    uint64_t a = 0x9e3779b97f4a7c15ull ^ n;
    uint64_t b = 0x94d049bb133111ebull;
    const uint32_t* p = words;
    for (const uint32_t* const end = words + (n & ~7u); p != end; p += 8) {
        a = step(step(a, pairAt(p)), pairAt(p + 4));
        b = step(step(b, pairAt(p + 2)), pairAt(p + 6));
    }
    if ((n & 4) != 0) {
        a = step(a, pairAt(p));
        b = step(b, pairAt(p + 2));
        p += 4;
    }
    if ((n & 2) != 0) {
        a = step(a, pairAt(p));
        p += 2;
    }
    if ((n & 1) != 0) b = step(b, *p);
    uint64_t h = a ^ ((b << 32) | (b >> 32));
    h ^= h >> 32;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 29;
    return static_cast<uint32_t>(h);
}

namespace {

// Sixteen words side by side; every operation on them is lane by lane, so
// that each version below computes the same value. No value of them crosses
// a call (the warning is about passing them).
#pragma GCC diagnostic ignored "-Wpsabi"
typedef uint32_t Lanes __attribute__((vector_size(64)));

constexpr uint32_t kLongRound = 64;
// Shorter arrays hash as fast with the quick hash's two chains: the rounds'
// lanes do not make up for folding them.
constexpr uint32_t kLongFrom = 2 * kLongRound;

[[gnu::always_inline]] inline Lanes rotateLanes(Lanes x, int bits) {
    return (x << bits) | (x >> (32 - bits));
}

// Four sets of lanes, sixty-four chains in all, each step an xor, a
// rotation and a multiplication as in the quick hash: the chains are
// independent, so the steps of one round overlap where the quick hash's two
// chains wait on each multiplication. The last round is padded with zeros,
// which the length (in every chain's seed) tells from words that are zero.
[[gnu::always_inline]] inline uint32_t long_hash_body(const uint32_t* words, uint32_t n) {
    constexpr uint32_t kMultiplier = 0x9e3779b1u;
    Lanes chains[4];
    for (uint32_t set = 0; set < 4; ++set) {
        for (uint32_t lane = 0; lane < 16; ++lane) {
            chains[set][lane] = (set * 16 + lane + 1) * 0x85ebca6bu ^ n;
        }
    }
    auto round = [&](const uint32_t* at) __attribute__((always_inline)) {
        for (uint32_t set = 0; set < 4; ++set) {
            Lanes w;
            std::memcpy(&w, at + set * 16, sizeof w);
            chains[set] = rotateLanes(chains[set] ^ w, 13) * kMultiplier;
        }
    };
    uint32_t done = 0;
    for (; n - done >= kLongRound; done += kLongRound) round(words + done);
    if (done < n) {
        uint32_t last[kLongRound] = {};
        std::memcpy(last, words + done, (n - done) * sizeof(uint32_t));
        round(last);
    }
    Lanes folded = chains[0];
    for (uint32_t set = 1; set < 4; ++set) {
        folded = rotateLanes(folded ^ chains[set], 11) * kMultiplier;
    }
    uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    for (uint32_t lane = 0; lane < 16; lane += 2) {
        h ^= static_cast<uint64_t>(folded[lane]) | (static_cast<uint64_t>(folded[lane + 1]) << 32);
        h = ((h << 27) | (h >> 37)) * 0xbf58476d1ce4e5b9ull;
    }
    h ^= h >> 32;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 29;
    return static_cast<uint32_t>(h);
}

#if defined(__x86_64__)
__attribute__((target("avx512f"))) uint32_t long_hash_widest(const uint32_t* words, uint32_t n) {
    return long_hash_body(words, n);
}
__attribute__((target("avx2"))) uint32_t long_hash_wide(const uint32_t* words, uint32_t n) {
    return long_hash_body(words, n);
}
#endif
uint32_t long_hash_narrow(const uint32_t* words, uint32_t n) {
    return long_hash_body(words, n);
}

using LongHash = uint32_t (*)(const uint32_t*, uint32_t);

LongHash chooseLongHash() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f")) return long_hash_widest;
    if (__builtin_cpu_supports("avx2")) return long_hash_wide;
#endif
    return long_hash_narrow;
}

}  // namespace

uint32_t base_quick_hash_long(const uint32_t* words, uint32_t n) {
    if (n < kLongFrom) return base_quick_hash_words(words, n);
    // One choice for the life of the process: a value stored under one
    // version must be found again under it.
    static const LongHash chosen = chooseLongHash();
    return chosen(words, n);
}

uint32_t base_hash_words(const uint32_t* k, uint32_t n, uint32_t seed) {
    uint32_t a = kGoldenRatio;
    uint32_t b = kGoldenRatio + n;
    uint32_t c = seed;
    uint32_t left = n;
    for (; left >= 9; left -= 9, k += 9) {
        a += k[0];
        b += k[1];
        c += k[2];
        mix(a, b, c);
        a += k[3];
        b += k[4];
        c += k[5];
        mix(a, b, c);
        a += k[6];
        b += k[7];
        c += k[8];
        mix(a, b, c);
    }
    // The remainder is consumed from its last group of three to its first.
    switch (left) {
        case 8:
            b += k[7];
            [[fallthrough]];
        case 7:
            a += k[6];
            mix(a, b, c);
            [[fallthrough]];
        case 6:
            c += k[5];
            [[fallthrough]];
        case 5:
            b += k[4];
            [[fallthrough]];
        case 4:
            a += k[3];
            mix(a, b, c);
            [[fallthrough]];
        case 3:
            c += k[2];
            [[fallthrough]];
        case 2:
            b += k[1];
            [[fallthrough]];
        case 1:
            a += k[0];
            mix(a, b, c);
            break;
        default:
            break;
    }
    return c;
}

uint32_t base_hash_halfwords(const uint16_t* k, uint32_t n, uint32_t seed) {
    uint32_t a = kGoldenRatio;
    uint32_t b = kGoldenRatio + n;
    uint32_t c = seed;
    uint32_t left = n;
    for (; left >= 6; left -= 6, k += 6) {
        a += halfPair(k);
        b += halfPair(k + 2);
        c += halfPair(k + 4);
        mix(a, b, c);
    }
    if (left == 0) return c;
    a += left >= 2 ? halfPair(k) : k[0];
    if (left == 3) b += k[2];
    if (left >= 4) b += halfPair(k + 2);
    if (left == 5) c += k[4];
    mix(a, b, c);
    return c;
}

uint32_t base_hash_bytes(const void* bytes, uint32_t n, uint32_t seed) {
    const unsigned char* k = static_cast<const unsigned char*>(bytes);
    uint32_t a = kGoldenRatio;
    uint32_t b = kGoldenRatio + n;
    uint32_t c = seed;
    uint32_t left = n;
    for (; left >= 12; left -= 12, k += 12) {
        a += loadLittle(k, 4);
        b += loadLittle(k + 4, 4);
        c += loadLittle(k + 8, 4);
        mix(a, b, c);
    }
    if (left == 0) return c;
    if (left == 11) {
        a += k[10];
        mix(a, b, c);
    }
    // Bytes 0-3 go to a, 4-7 to b, 8-9 to c, except that a three-byte rest
    // puts its third byte into b rather than a.
    if (left == 3) {
        a += loadLittle(k, 2);
        b += k[2];
    } else {
        a += loadLittle(k, left < 4 ? left : 4);
        if (left > 4) b += loadLittle(k + 4, left < 8 ? (left == 7 ? 2 : left - 4) : 4);
        if (left == 7) c += k[6];
        if (left > 8) c += loadLittle(k + 8, left - 8 > 2 ? 2 : left - 8);
    }
    mix(a, b, c);
    return c;
}
