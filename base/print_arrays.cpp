/*
 * Prints words, arrays, bit strings and matrices as text for debugging. Each layout is written
 * once, in the overload that takes an output stream; the FILE overload passes that one to onFile,
 * which runs it on a temporary stream over the file. Bits come out lowest first, and the array
 * difference printers make two passes with the operands swapped, so both sides can be read. The
 * caller must pass arrays that hold all that n implies, which for the matrix is n * n bits.
 */
#include "base/print_arrays.h"

#include <ostream>

#include "base/file_stream_buffer.h"

namespace {

// Bit k counts from the lowest bit of the first word: k = 37 reads bit 5 of bits[1].
bool bitAt(const uint32_t* bits, uint64_t k) {
    return (bits[k / 32] >> (k % 32)) & 1;
}

// Runs a stream printer on a FILE stream; the buffer's end flushes the file.
template <typename Print>
void onFile(FILE* file, Print print) {
    io::FileStreamBuffer buffer(file);
    // The stream is new on each call and so has default formatting: doubles get six significant
    // digits here, while the stream overloads follow the caller's settings. Declared after the
    // buffer, it is destroyed before it.
    std::ostream out(&buffer);
    print(out);
}

void printIntsMarked(std::ostream& out, const int32_t* a, const int32_t* b, uint32_t n) {
    out << "[";
    for (uint32_t i = 0; i < n; ++i) {
        out << " " << a[i];
        if (a[i] != b[i]) out << "*";
    }
    out << " ]\n";
}

}  // namespace

std::ostream& base_print_bits(std::ostream& out, uint32_t word) {
    for (unsigned bit = 0; bit < 32; ++bit) out << (((word >> bit) & 1) ? '1' : '0');
    return out;
}

void base_print_bits(FILE* file, uint32_t word) {
    onFile(file, [&](std::ostream& out) { base_print_bits(out, word); });
}

std::ostream& base_print_bits_diff(std::ostream& out, uint32_t a, uint32_t b) {
    for (unsigned bit = 0; bit < 32; ++bit) {
        out << (((a >> bit) & 1) ? '1' : '0');
        // The xor has a 1 where the words differ: a = 1 and b = 3 give "10*" and then thirty
        // zeros.
        if (((a ^ b) >> bit) & 1) out << '*';
    }
    return out;
}

void base_print_bits_diff(FILE* file, uint32_t a, uint32_t b) {
    onFile(file, [&](std::ostream& out) { base_print_bits_diff(out, a, b); });
}

std::ostream& base_print_bits_array(std::ostream& out, const uint32_t* words, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (i != 0) out << ' ';
        base_print_bits(out, words[i]);
    }
    return out;
}

void base_print_bits_array(FILE* file, const uint32_t* words, uint32_t n) {
    onFile(file, [&](std::ostream& out) { base_print_bits_array(out, words, n); });
}

std::ostream& base_print_bits_diff_array(std::ostream& out, const uint32_t* p, const uint32_t* q,
                                         uint32_t n) {
    if (n == 0) return out;
    for (const auto& [x, y] : {std::pair{p, q}, std::pair{q, p}}) {
        for (uint32_t i = 0; i < n; ++i) {
            if (i != 0) out << ' ';
            base_print_bits_diff(out, x[i], y[i]);
        }
        out << '\n';
    }
    return out;
}

void base_print_bits_diff_array(FILE* file, const uint32_t* p, const uint32_t* q, uint32_t n) {
    onFile(file, [&](std::ostream& out) { base_print_bits_diff_array(out, p, q, n); });
}

std::ostream& base_print_bitset(std::ostream& out, const uint32_t* words, uint32_t n) {
    out << "(" << n << "){";
    // The index is 64-bit because 32 * n no longer fits 32 bits from n = 2^27 on.
    for (uint64_t k = 0; k < 32 * static_cast<uint64_t>(n); ++k) {
        if (bitAt(words, k)) out << " " << k;
    }
    return out << " }";
}

void base_print_bitset(FILE* file, const uint32_t* words, uint32_t n) {
    onFile(file, [&](std::ostream& out) { base_print_bitset(out, words, n); });
}

std::ostream& base_print_doubles(std::ostream& out, const double* values, uint32_t n) {
    out << "(" << n << ")[";
    for (uint32_t i = 0; i < n; ++i) out << " " << values[i];
    return out << " ]";
}

void base_print_doubles(FILE* file, const double* values, uint32_t n) {
    onFile(file, [&](std::ostream& out) { base_print_doubles(out, values, n); });
}

std::ostream& base_print_ints(std::ostream& out, const int32_t* values, uint32_t n) {
    out << "(" << n << ")[";
    for (uint32_t i = 0; i < n; ++i) out << " " << values[i];
    return out << " ]";
}

void base_print_ints(FILE* file, const int32_t* values, uint32_t n) {
    onFile(file, [&](std::ostream& out) { base_print_ints(out, values, n); });
}

// Empty arrays still give two lines "[ ]", unlike base_print_bits_diff_array, which writes
// nothing.
std::ostream& base_print_ints_diff(std::ostream& out, const int32_t* a, const int32_t* b,
                                   uint32_t n) {
    printIntsMarked(out, a, b, n);
    printIntsMarked(out, b, a, n);
    return out;
}

void base_print_ints_diff(FILE* file, const int32_t* a, const int32_t* b, uint32_t n) {
    onFile(file, [&](std::ostream& out) { base_print_ints_diff(out, a, b, n); });
}

std::ostream& base_print_bit_matrix(std::ostream& out, const uint32_t* bits, uint32_t n) {
    // Rows follow each other without padding to a word: for n = 3, row 1 is bits 3 to 5 of the
    // first word. The 64-bit indices keep i * n + j from wrapping once n exceeds 65536.
    for (uint64_t i = 0; i < n; ++i) {
        for (uint64_t j = 0; j < n; ++j) out << (bitAt(bits, i * n + j) ? '1' : '0') << ' ';
        out << std::endl;
    }
    return out;
}

void base_print_bit_matrix(FILE* file, const uint32_t* bits, uint32_t n) {
    onFile(file, [&](std::ostream& out) { base_print_bit_matrix(out, bits, n); });
}
