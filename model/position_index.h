#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QAMO {

/// Maps absolute text positions back to the text they lie in (its path), the line
/// and the column.  One record per line start, in the order the scanner met them.
class position_index_t {
  public:
    /// From `position` on, the characters are line `line` of the text `path`,
    /// `offset` characters into that text.  Holds until the next record.
    struct line_t {
        uint32_t position = 0;
        uint32_t offset = 0;
        uint32_t line = 0;
        std::string path;
    };

    /// Appends a record; throws std::logic_error when the position is below the
    /// last record's (the table is then unchanged).
    void add(uint32_t position, uint32_t offset, uint32_t line, const std::string& path);

    /// The last record whose position is at most `position`; the first record when
    /// all lie above it.  Throws std::logic_error on an empty table.
    const line_t& find(uint32_t position) const;

    /// Drops the records from the `count`-th on (none when there are fewer).
    void truncate(size_t count);

    /// Writes every record to standard output, one per line.
    void dump() const;

    bool empty() const { return lines.empty(); }
    size_t size() const { return lines.size(); }
    const line_t& operator[](size_t i) const { return lines[i]; }

  private:
    std::vector<line_t> lines;
};

}  // namespace QAMO
