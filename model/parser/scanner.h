#pragma once

// The scanner's controls for the parser entry points and the grammar.  Not for use
// outside the parser library: one text is scanned at a time and the state is global.

#include <cstdint>
#include <cstdio>

struct yy_buffer_state;

namespace QAMO {

class ParserBuilder;

namespace detail {

/// A range of absolute text positions, the location type of the grammar.
struct TextRange {
    uint32_t start;
    uint32_t end;
};

using ScanBuffer = yy_buffer_state*;

/// Prepares the scanner for one parse: the builder that receives positions and errors,
/// the syntax mode, and the start token returned before any text.
void startScanner(ParserBuilder* builder, int syntaxMode, int startToken);
/// Forgets the builder and any start token not yet returned.
void stopScanner();

ParserBuilder* scannerBuilder();
/// The range of the last piece of text consumed.
TextRange currentLocation();

/// Reports `message` unchanged at the range of the last piece of text consumed.
void reportSyntaxError(const char* message);
/// Reports `message` unchanged (cut to 255 characters) at the builder's current range.
void reportVerbatim(ParserBuilder* builder, const char* message);

/// A new current buffer holding a copy of `text`.
ScanBuffer scanString(const char* text);
/// A new current buffer reading from `stream`.
ScanBuffer scanStream(FILE* stream);
void deleteScanBuffer(ScanBuffer buffer);
/// Frees what the scanner keeps between parses.
void releaseScannerMemory();

}  // namespace detail

}  // namespace QAMO
