#ifndef TESSEL_VERIFIER_COMPILER_OPERATION_H
#define TESSEL_VERIFIER_COMPILER_OPERATION_H

// The operations of the byte code. An instruction is its operation word
// followed by its operand words: one for PUSH, LOADN, LID, STOREN, ASSIGNN,
// COMPAREN, CEXPR, JMP and JMPZ, two for ARRAY, none for the others.
// The numbers are the words in the code and in the listing.

#include <cstdint>

enum class Operation : int32_t {
    PUSH = 0,
    LOAD = 1,
    LOADN = 2,
    LID = 3,
    PLUS = 4,
    MULT = 5,
    DIV = 6,
    MOD = 7,
    BAND = 8,
    BOR = 9,
    BXOR = 10,
    BLSH = 11,
    BRSH = 12,
    AND = 13,
    LT = 14,
    LE = 15,
    EQ = 16,
    MIN = 17,
    MAX = 18,
    STORE = 19,
    STOREN = 20,
    ASSIGNN = 21,
    INCREMENT = 22,
    COMPAREN = 23,
    UMINUS = 24,
    NOT = 25,
    COPY = 26,
    POP = 27,
    SWAP = 28,
    CEXPR = 29,
    ARRAY = 30,
    JMP = 31,
    JMPZ = 32,
    HALT = 33,
    CALL = 34,
    RETURN = 35,
    NOP = 36,
};

// The highest operation number.
constexpr int32_t kLastOperation = 36;

constexpr int32_t opcode(Operation operation) {
    return static_cast<int32_t>(operation);
}

// Operand words of an operation; Bug "Unsupported operation" for a number
// that is no operation.
uint32_t operandCount(int32_t operation);
// The name of the listing ("push", "loadN", ...); Bug "Unsupported
// operation" likewise.
const char* mnemonic(int32_t operation);

#endif
