// The listing of the byte code, as the debugging and compile-only dumps
// print it: the instruction's words, then its mnemonic from column 24.

#include <ostream>
#include <sstream>
#include <string>

#include "verifier/compiler/program.h"

void Program::printInstruction(std::ostream& out, int32_t address) const {
    const int32_t op = getCode(address);
    const uint32_t operands = operandCount(op);

    std::ostringstream words;
    words << address << ": ";
    // Word 0 is the opcode, so the inclusive bound takes in the last operand.
    for (uint32_t i = 0; i <= operands; ++i)
        words << getCode(address + static_cast<int32_t>(i)) << ' ';
    const std::string text = words.str();

    out << text;
    // With tab stops every 8 columns, 7 characters give (23 - 7) / 8 + 1 = 3 tabs and 16 give 1,
    // both ending at column 24. Longer text still gets one tab, which keeps it apart from the
    // mnemonic.
    const size_t tabs = text.size() <= 23 ? (23 - text.size()) / 8 + 1 : 1;
    out << std::string(tabs, '\t');

    out << mnemonic(op);
    switch (op) {
        case opcode(Operation::ARRAY):
            out << ' ' << getCode(address + 1) << ' ' << getCode(address + 2);
            break;
        case opcode(Operation::CALL):
            out << ' ';
            break;
        default:
            if (operands == 1) out << ' ' << getCode(address + 1);
            break;
    }
    out << '\n';
}

void Program::print(std::ostream& out) const {
    int32_t address = 0;
    while (static_cast<uint32_t>(address) < code.size()) {
        printInstruction(out, address);
        // The step must match the operand count of this opcode, or the next round would decode an
        // operand as an instruction.
        address += 1 + static_cast<int32_t>(operandCount(code[static_cast<uint32_t>(address)]));
    }
}
