/*
 * Writes a compiled model as titled text blocks, each opening with # lines that name its columns.
 * The variable table and the program print their own rows, and the rows of locations, edges and
 * expressions arrive as finished text. Only the process rows are put together here.
 */
#include "verifier/compiler/layout_dump.h"

#include <ostream>

#include "verifier/compiler/program.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/system.h"

void writeLayoutDump(std::ostream& out, const System& system, const VariableTable& table,
                     const Program& program, const CompileOnlyRows& rows) {
    out << "layout\n"
        << "#index:const:value\n"
        << "#index:clock:nr:name\n"
        << "#index:var:min:max:init:nr:name\n"
        << "#index:meta:min:max:init:nr:name\n"
        << "#index:cost\n"
        << "#index:location:flags:name\n"
        << "#index:static:min:max:name\n";
    table.print(out);
    out << "\n";
    out << "instructions\n"
        << "#address: opcode\n";
    program.print(out);
    out << "\n";
    out << "processes\n"
        << "#index:initial:name\n";
    for (size_t k = 0; k < system.processes.size(); ++k) {
        out << k << ":";
        // A process with no recorded initial address keeps its empty field, as in "2::P", so the
        // name stays in the third column.
        if (k < rows.initialAddresses.size()) out << rows.initialAddresses[k];
        out << ":" << system.processes[k]->name << "\n";
    }
    out << "\n";
    out << "locations\n"
        << "#index:process:invariant\n"
        << rows.locationRows << "\n";
    out << "edges\n"
        << "#process:source:target:guard:sync:update\n"
        << rows.edgeRows << "\n";
    out << "expressions\n"
        << "#address:reads:writes:text\n"
        << rows.expressionRows;
}
