#ifndef TESSEL_VERIFIER_COMPILER_LAYOUT_DUMP_H
#define TESSEL_VERIFIER_COMPILER_LAYOUT_DUMP_H

// The compile-only dump (TESSEL_COMPILE_ONLY): the variable table, the byte
// code, and the processes, locations, edges and expressions of a compiled
// model with the addresses of their variables and code.

#include <iosfwd>

#include "verifier/compiler/compile_only_rows.h"

class Program;
class System;
class VariableTable;

void writeLayoutDump(std::ostream& out, const System& system, const VariableTable& table,
                     const Program& program, const CompileOnlyRows& rows);

#endif
