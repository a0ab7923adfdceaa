#include "verifier/storage/bit_table.h"

#include "verifier/storage/word_copy.h"

void BitTable::resize(uint32_t count) {
    if (count == 0 || count == bits) return;
    words.reset();
    bits = count;
}

void BitTable::allocate() {
    if (words) return;
    words.reset(new uint32_t[wordCount()]);
    storage::zeroWords(words.get(), wordCount());
}

void BitTable::clear() {
    if (words) storage::zeroWords(words.get(), wordCount());
}

bool BitTable::test(uint32_t index) {
    allocate();
    index %= bits;
    return ((words[index / 32] >> (index % 32)) & 1) != 0;
}

void BitTable::set(uint32_t index) {
    allocate();
    index %= bits;
    words[index / 32] |= 1u << (index % 32);
}
