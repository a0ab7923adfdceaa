#pragma once

#include <cstdint>

namespace QAMO {

/// One code space for expression operators (0-64), expression forms (512-527) and
/// type kinds (600-668).  Types also use RATE, CONSTANT (the const prefix) and
/// ARRAY.  The codes are stable: they are matched on by every later pass.
enum kind_t : int32_t {
    // Infix arithmetic and logic
    PLUS = 0,
    MINUS = 1,
    MULT = 2,
    DIV = 3,
    MOD = 4,
    BIT_AND = 5,
    BIT_OR = 6,
    BIT_XOR = 7,
    BIT_LSHIFT = 8,
    BIT_RSHIFT = 9,
    AND = 10,
    OR = 11,
    MIN = 12,
    MAX = 13,
    RATE = 14,

    // Relations
    LT = 20,
    LEQ = 21,
    EQ = 22,
    NEQ = 23,
    GEQ = 24,
    GT = 25,

    NOT = 30,
    FORALL = 31,
    EXISTS = 32,

    // Assignments
    ASSIGN = 40,
    ASSPLUS = 41,
    ASSMINUS = 42,
    ASSDIV = 43,
    ASSMOD = 44,
    ASSMULT = 45,
    ASSAND = 46,
    ASSOR = 47,
    ASSXOR = 48,
    ASSLSHIFT = 49,
    ASSRSHIFT = 50,

    // Path quantifiers of properties
    EF = 60,
    EG = 61,
    AF = 62,
    AG = 63,
    LEADSTO = 64,

    // Expression forms
    IDENTIFIER = 512,
    CONSTANT = 513,
    ARRAY = 514,
    POSTINCREMENT = 515,
    PREINCREMENT = 516,
    POSTDECREMENT = 517,
    PREDECREMENT = 518,
    UNARY_MINUS = 519,
    LIST = 520,
    DOT = 521,
    INLINEIF = 522,
    COMMA = 523,
    SYNC = 525,
    DEADLOCK = 526,
    FUNCALL = 527,

    // Type kinds
    TYPE_UNKNOWN = 600,
    TYPE_VOID = 601,
    TYPE_CLOCK = 602,
    TYPE_INT = 603,
    TYPE_BOOL = 604,
    TYPE_SCALAR = 605,
    TYPE_LOCATION = 606,
    TYPE_CHANNEL = 607,
    TYPE_COST = 608,
    TYPE_INVARIANT = 609,
    TYPE_INVARIANT_RATE = 610,
    TYPE_GUARD = 611,
    TYPE_DIFF = 612,
    TYPE_CONSTRAINT = 613,
    TYPE_RANGE = 650,
    TYPE_LABEL = 651,
    TYPE_STRUCT = 652,
    TYPE_REF = 654,
    TYPE_URGENT = 655,
    TYPE_COMMITTED = 656,
    TYPE_WINNING = 657,
    TYPE_LOSING = 658,
    TYPE_BROADCAST = 659,
    TYPE_DEF = 661,
    TYPE_PROCESS = 662,
    TYPE_PROCESS_SET = 663,
    TYPE_INSTANCE = 665,
    TYPE_META = 667,
    TYPE_FUNCTION = 668,
};

}  // namespace QAMO
