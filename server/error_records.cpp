/*
 * Prints diagnostics as text records, turning absolute positions into columns within their lines.
 */
#include "server/error_records.h"

#include <cstdint>

#include "server/answer_format.h"

void writeErrorRecords(std::ostream& out, std::string_view word,
                       const std::vector<QAMO::error_t>& errors) {
    for (const QAMO::error_t& error : errors) {
        out << word << '\n';
        writeDotStuffed(out, error.startLine.path);
        // Columns are unsigned 32-bit differences, as the position table
        // defines them.
        const uint32_t startColumn = error.start - error.startLine.position + 1;
        // Measured from the end line's own start, as an error may span lines: end 25 on a line
        // starting at 20 gives column 6.
        const uint32_t endColumn = error.end - error.endLine.position + 1;
        out << error.startLine.line << ' ' << startColumn << ' ' << error.endLine.line << ' '
            << endColumn << '\n';
        writeDotStuffed(out, error.message);
    }
}
