#include "base/print_size.h"

#include <ostream>

#include "base/file_stream_buffer.h"

namespace {

const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB"};
constexpr unsigned kLastUnit = 4;

}  // namespace

std::ostream& base_print_size(std::ostream& out, uint64_t bytes) {
    if (bytes <= 999) return out << bytes << kUnits[0];
    unsigned unit = 0;
    uint64_t value = bytes;
    do {
        value >>= 10;
        ++unit;
    } while (value > 999 && unit < kLastUnit);

    // The rest in the next smaller unit (0 to 1023), rounded to one decimal.
    const unsigned shift = 10 * unit;
    const uint64_t rest = (bytes - (value << shift)) >> (shift - 10);
    uint64_t tenths = (rest + 50) / 100;
    if (tenths == 10) {
        // 0.95 and up rounds into the next whole number, which may in turn
        // reach 1000 and so the next unit (999.96kB prints as 1.0MB).
        tenths = 0;
        ++value;
        if (value == 1000 && unit < kLastUnit) {
            value = 1;
            ++unit;
        }
    }
    return out << value << "." << tenths << kUnits[unit];
}

void base_print_size(FILE* file, uint64_t bytes) {
    io::FileStreamBuffer buffer(file);
    std::ostream out(&buffer);
    base_print_size(out, bytes);
}
