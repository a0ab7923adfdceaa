/*
 * Prints an error, turning each absolute position into a column by subtracting its line's start:
 * 120 in a line starting at 100 gives 20.
 */
#include "model/error.h"

namespace QAMO {

std::ostream& operator<<(std::ostream& out, const error_t& e) {
    out << e.message;
    if (!e.startLine.path.empty()) {
        out << " in " << e.startLine.path;
    }
    uint32_t startColumn = e.start - e.startLine.position;
    uint32_t endColumn = e.end - e.endLine.position;
    return out << " at line " << e.startLine.line << " column " << startColumn << " to line "
               << e.endLine.line << " column " << endColumn;
}

}  // namespace QAMO
