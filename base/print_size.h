#ifndef TESSEL_BASE_PRINT_SIZE_H
#define TESSEL_BASE_PRINT_SIZE_H

// Human-readable byte counts: "999B", "1.5kB", "1.0MB". Counts from 1000 up
// get the largest unit (up to TB) whose value stays below 1000, with one
// decimal.

#include <cstdint>
#include <cstdio>
#include <iosfwd>

std::ostream& base_print_size(std::ostream& out, uint64_t bytes);
void base_print_size(FILE* file, uint64_t bytes);

#endif
