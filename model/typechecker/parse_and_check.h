#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/expression.h"
#include "model/timed_automata_system.h"

namespace QAMO {

// Parse a model into a caller's system and, when the parse recorded no error,
// type-check it.  Errors and warnings of both phases go to the system's lists,
// so a model with a syntax error is reported with its syntax errors alone.
// Exceptions of the readers and the model library pass to the caller.

/// An XML model document given as text.  -1 when no XML reader could be made
/// for the text (nothing is added to the system), else 0, errors or not.
int32_t loadXMLBuffer(const char* text, TimedAutomataSystem* system, bool newSyntax);

/// The same for a text of `length` bytes, which may hold a NUL byte: the
/// document is then refused (std::runtime_error), never cut short there.
int32_t loadXMLBuffer(const char* text, std::size_t length, TimedAutomataSystem* system,
                      bool newSyntax);

/// The same for the XML document in the file at `path`.
int32_t loadXMLFile(const char* path, TimedAutomataSystem* system, bool newSyntax);

/// A whole model in the textual syntax.  True when the system has no error at
/// the end.
bool loadModelBuffer(const char* text, TimedAutomataSystem* system, bool newSyntax);

/// The same for a textual model read from an open stream.
bool loadModelFile(FILE* stream, TimedAutomataSystem* system, bool newSyntax);

/// One expression, its names resolved in the system's global scope; typed when
/// the system has no error after the parse.  The empty expression when the
/// parse produced none.
expression_t parseExpression(const char* text, TimedAutomataSystem* system, bool newSyntax);

}  // namespace QAMO
