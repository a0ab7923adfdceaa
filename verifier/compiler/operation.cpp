/*
 * Describes operations by number: how many operands follow the opcode and what it is called in
 * print. Both look-ups throw on a number outside the known range.
 */
#include "verifier/compiler/operation.h"

#include "verifier/model/bug.h"

namespace {

// Indexed by opcode, so the order must match the operation numbers. A missing last entry would
// still compile and leave a null pointer.
constexpr const char* kMnemonics[kLastOperation + 1] = {
    "push",   "load", "loadN", "lid",    "plus",   "mult",    "div",       "mod",
    "band",   "bor",  "bxor",  "blsh",   "brsh",   "and",     "lt",        "le",
    "eq",     "min",  "max",   "store",  "storeN", "assignN", "increment", "compareN",
    "uminus", "not",  "copy",  "pop",    "swap",   "cexpr",   "array",     "jmp",
    "jmpz",   "halt", "call",  "return", "nop"};

bool isOperation(int32_t operation) {
    return operation >= 0 && operation <= kLastOperation;
}

}  // namespace

uint32_t operandCount(int32_t operation) {
    switch (operation) {
        case opcode(Operation::PUSH):
        case opcode(Operation::LOADN):
        case opcode(Operation::LID):
        case opcode(Operation::STOREN):
        case opcode(Operation::ASSIGNN):
        case opcode(Operation::COMPAREN):
        case opcode(Operation::CEXPR):
        case opcode(Operation::JMP):
        case opcode(Operation::JMPZ):
            return 1;
        case opcode(Operation::ARRAY):
            return 2;
        // Known operations not listed above take no operands. A new operation that has operands
        // needs its own case, or it is silently counted as having none.
        default:
            if (!isOperation(operation)) throw Bug("Unsupported operation");
            return 0;
    }
}

const char* mnemonic(int32_t operation) {
    if (!isOperation(operation)) throw Bug("Unsupported operation");
    return kMnemonics[operation];
}
