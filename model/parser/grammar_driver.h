#pragma once

// The grammar's side of a parse, for the parser entry points.  Not for use outside the
// parser library.

namespace QAMO::detail {

/// Runs the parser over the tokens of the scanner's current buffer: 0 when the text was
/// accepted (possibly after syntax errors that were reported and skipped), 1 when the
/// parser gave up after a syntax error, 2 when its stack was exhausted.
int parseTokens();

/// Tells the builder about every construct a parse left open, innermost first.  For a
/// parse that an exception ended: the parser's own cleanup does this on every other exit.
void abandonOpenConstructs();

}  // namespace QAMO::detail
