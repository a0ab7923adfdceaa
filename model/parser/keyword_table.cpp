/*
 * Recognises the reserved words of the language and gives each its parser token and the syntaxes
 * it belongs to. The weights and the slot table are computed at compile time from the keyword
 * list, so a lookup only reads constants. A word is hashed, its slot yields an index into the
 * list, and a comparison with the keyword found there settles the match. Lookup ignores the syntax
 * mask; isKeyword applies it on top.
 */
#include "model/parser/keyword_table.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/parser/grammar.hpp"

namespace QAMO {

namespace {

// The order is free, since entries are reached through their hash. A new word needs a weight for
// each of its characters (j, q and z have none), a hash no other keyword has, and 2 to 13
// characters.
constexpr Keyword keywords[] = {
    {"and", T_KW_AND, 7},
    {"or", T_KW_OR, 7},
    {"imply", T_KW_IMPLY, 7},
    {"not", T_KW_NOT, 7},
    {"forall", T_FORALL, 6},
    {"exists", T_EXISTS, 6},
    {"for", T_FOR, 2},
    {"while", T_WHILE, 2},
    {"do", T_DO, 2},
    {"if", T_IF, 2},
    {"else", T_ELSE, 2},
    {"default", T_DEFAULT, 2},
    {"return", T_RETURN, 2},
    {"priority", T_PRIORITY, 3},
    {"typedef", T_TYPEDEF, 2},
    {"struct", T_STRUCT, 2},
    {"const", T_CONST, 3},
    {"urgent", T_URGENT, 3},
    {"broadcast", T_BROADCAST, 3},
    {"true", T_TRUE, 7},
    {"false", T_FALSE, 7},
    {"meta", T_META, 2},
    {"system", T_SYSTEM, 3},
    {"process", T_PROCESS, 3},
    {"state", T_STATE, 3},
    {"commit", T_COMMIT, 3},
    {"init", T_INIT, 3},
    {"trans", T_TRANS, 3},
    {"select", T_SELECT, 2},
    {"guard", T_GUARD, 3},
    {"sync", T_SYNC, 3},
    {"assign", T_ASSIGN, 3},
    {"before_update", T_BEFORE, 2},
    {"after_update", T_AFTER, 2},
    {"progress", T_PROGRESS, 2},
    {"winning", T_WINNING, 2},
    {"losing", T_LOSING, 2},
    {"deadlock", T_DEADLOCK, 4},
    {"bool", T_BOOL, 3},
    {"int", T_INT, 7},
    {"chan", T_CHAN, 3},
    {"clock", T_CLOCK, 3},
    {"void", T_VOID, 3},
    {"scalar", T_SCALAR, 7},
};

// A perfect hash over the keywords: the length of a word plus the weights of its
// characters.  The weights make the hash unique among the keywords and stay below the
// table's size; a character no keyword has weighs enough to miss.  A lookup is one hash
// and at most one comparison.
constexpr size_t MIN_WORD = 2;
// Set by before_update, the longest keyword. A longer one would still get a slot, but
// lookupKeyword would refuse it until this is raised.
constexpr size_t MAX_WORD = 13;
constexpr unsigned SLOTS = 198;

constexpr std::array<uint8_t, 256> makeWeights() {
    std::array<uint8_t, 256> weights{};
    // One unlisted character already brings the hash to SLOTS or more. The value must fit in
    // uint8_t.
    weights.fill(SLOTS);
    constexpr std::string_view characters = "_abcdefghiklmnoprstuvwxy";
    constexpr uint8_t values[] = {13, 3, 9,  10, 12, 13, 16, 13, 11, 14, 13, 16,
                                  16, 0, 10, 9,  9,  12, 14, 12, 5,  7,  1,  14};
    static_assert(characters.size() == sizeof values);
    for (size_t i = 0; i < characters.size(); ++i) {
        weights[static_cast<unsigned char>(characters[i])] = values[i];
    }
    return weights;
}

constexpr std::array<uint8_t, 256> weights = makeWeights();

// Example: "do" gives 2 + 12 + 10 = 24. The order of characters does not count, so "od" gives 24
// too.
constexpr unsigned hashOf(const char* text, size_t length) {
    unsigned hash = static_cast<unsigned>(length);
    for (size_t i = 0; i < length; ++i) hash += weights[static_cast<unsigned char>(text[i])];
    return hash;
}

constexpr std::array<int8_t, SLOTS> makeSlots() {
    std::array<int8_t, SLOTS> slots{};
    slots.fill(-1);
    for (size_t i = 0; i < std::size(keywords); ++i) {
        std::string_view name = keywords[i].name;
        unsigned hash = hashOf(name.data(), name.size());
        // Not a constant expression unless every keyword has a slot of its own.
        if (hash >= SLOTS || slots[hash] != -1) throw "keyword hash collision";
        // Indexes are kept as int8_t with -1 for an empty slot, so the list can hold at most 128
        // keywords.
        slots[hash] = static_cast<int8_t>(i);
    }
    return slots;
}

constexpr std::array<int8_t, SLOTS> slots = makeSlots();

}  // namespace

const Keyword* lookupKeyword(const char* text, size_t length) {
    if (length < MIN_WORD || length > MAX_WORD) return nullptr;
    unsigned hash = hashOf(text, length);
    // The range test must precede the table read, as a hash can lie far beyond the last slot.
    if (hash >= SLOTS || slots[hash] < 0) return nullptr;
    const Keyword& candidate = keywords[slots[hash]];
    // Refuses words that merely share a hash, such as "od" landing on "do".
    if (std::string_view(candidate.name) != std::string_view(text, length)) return nullptr;
    return &candidate;
}

bool isKeyword(const char* text, int mask) {
    const Keyword* keyword = lookupKeyword(text, std::strlen(text));
    return keyword != nullptr && (keyword->syntax & mask) != 0;
}

}  // namespace QAMO
