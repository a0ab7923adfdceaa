#ifndef TESSEL_BASE_PRINT_ARRAYS_H
#define TESSEL_BASE_PRINT_ARRAYS_H

// Debugging printers for words, word arrays, bit strings and bit matrices.
// Each writes to an output stream and returns it, or to a FILE stream, which
// is flushed afterwards.

#include <cstdint>
#include <cstdio>
#include <iosfwd>

// 32 characters '0' or '1', bit 0 first.
std::ostream& base_print_bits(std::ostream& out, uint32_t word);
void base_print_bits(FILE* file, uint32_t word);

// The bits of a, bit 0 first, each followed by '*' where b differs.
std::ostream& base_print_bits_diff(std::ostream& out, uint32_t a, uint32_t b);
void base_print_bits_diff(FILE* file, uint32_t a, uint32_t b);

// base_print_bits of each word, separated by single spaces.
std::ostream& base_print_bits_array(std::ostream& out, const uint32_t* words, uint32_t n);
void base_print_bits_array(FILE* file, const uint32_t* words, uint32_t n);

// Two lines: p marked against q, then q marked against p. Nothing for n = 0.
std::ostream& base_print_bits_diff_array(std::ostream& out, const uint32_t* p, const uint32_t* q,
                                         uint32_t n);
void base_print_bits_diff_array(FILE* file, const uint32_t* p, const uint32_t* q, uint32_t n);

// "(n){ k1 k2 ... }" listing the set bits of an n-word bit string.
std::ostream& base_print_bitset(std::ostream& out, const uint32_t* words, uint32_t n);
void base_print_bitset(FILE* file, const uint32_t* words, uint32_t n);

// "(n)[ v1 v2 ... ]"
std::ostream& base_print_doubles(std::ostream& out, const double* values, uint32_t n);
void base_print_doubles(FILE* file, const double* values, uint32_t n);

// "(n)[ v1 v2 ... ]" with the words as signed integers.
std::ostream& base_print_ints(std::ostream& out, const int32_t* values, uint32_t n);
void base_print_ints(FILE* file, const int32_t* values, uint32_t n);

// "[ a1 a2* ... ]" and "[ b1 b2* ... ]" on two lines, '*' marking the
// positions where the arrays differ.
std::ostream& base_print_ints_diff(std::ostream& out, const int32_t* a, const int32_t* b,
                                   uint32_t n);
void base_print_ints_diff(FILE* file, const int32_t* a, const int32_t* b, uint32_t n);

// n lines; line i holds bits i*n .. i*n+n-1 of the bit string, each followed
// by a space. Every line is flushed.
std::ostream& base_print_bit_matrix(std::ostream& out, const uint32_t* bits, uint32_t n);
void base_print_bit_matrix(FILE* file, const uint32_t* bits, uint32_t n);

#endif
