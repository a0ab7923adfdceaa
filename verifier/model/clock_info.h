#ifndef TESSEL_VERIFIER_MODEL_CLOCK_INFO_H
#define TESSEL_VERIFIER_MODEL_CLOCK_INFO_H

// The clocks of the compiled model, process-wide (one compiled model at a
// time). A clock's index is its position here and its row and column in
// every zone; the number of entries, the reference clock "t(0)" at index 0
// included, is the dimension of every zone. The table must not change while
// any System still has state blocks.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct ClockEntry {
    int32_t index;
    std::string name;
};

class ClockInfo {
  public:
    // Appends a clock and returns its index; a name may occur twice.
    static int32_t add(const std::string& name);
    // Index of the first clock of that name, -1 when there is none.
    static int32_t find(std::string_view name);
    // Empties the table and gives back its memory.
    static void clear();

    static uint32_t size() { return count; }
    static const ClockEntry& at(uint32_t index) { return entries()[index]; }
    // The clock's name; an index outside the table gets a made-up one.
    static std::string nameOf(uint32_t index);

    // name " (" index ")"
    static std::ostream& printEntry(std::ostream& out, const ClockEntry& entry);
    static std::ostream& print(std::ostream& out);

  private:
    static std::vector<ClockEntry>& entries();
    // The table's size, read on every copy and clock update.
    static inline uint32_t count = 0;
};

// Index of the hidden clock "#tau" that the fastest-trace search adds, -1
// when there is none. No state text names it.
extern int32_t tauClockIndex;

#endif
