#pragma once

#include <cstdint>
#include <string>

namespace QAMO {

class ParserBuilder;

// The running position count of the scanner.  Every text of a model document gets its
// own stretch of absolute positions, one past the end of the previous text, so the
// ranges of different texts never overlap and the position table stays ordered.  The
// XML model reader uses these directly to place the errors it reports itself.

/// Starts a new text named `path`: the position moves on by one, the line becomes 1,
/// and the builder receives `addPosition(position, 0, 1, path)`.
void resetPosition(ParserBuilder* builder, const std::string& path);

/// Consumes `n` characters: the builder's token range becomes (position, position + n).
/// Returns the position before the step.
uint32_t stepPosition(ParserBuilder* builder, uint32_t n);

/// Counts `n` line ends: the builder receives `addPosition` for the line that begins at
/// the current position.
void advanceLines(ParserBuilder* builder, uint32_t n);

/// Starts the position count afresh, as for a new model document.
void restartPositions();

/// The running position count: where the next text will start (one further on).
uint32_t positionCount();

/// Puts the running count back to a value `positionCount` gave, so that a model whose
/// texts were counted up to it can go on placing new texts above its own after another
/// document was read in between and dropped.
void restorePositionCount(uint32_t position);

}  // namespace QAMO
