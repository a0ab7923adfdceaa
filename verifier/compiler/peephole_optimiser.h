#ifndef TESSEL_VERIFIER_COMPILER_PEEPHOLE_OPTIMISER_H
#define TESSEL_VERIFIER_COMPILER_PEEPHOLE_OPTIMISER_H

// Rewrites the newest instructions of a program's window so that the code
// evaluated during exploration is short: folds constants, turns an address
// followed by a load into a direct load, drops neutral operations and
// resolves constant array indices. It looks at no more than the last three
// instructions, never across a barrier, and keeps the code's meaning
// (division, remainder and shifts are never folded, so their run-time errors
// keep their position). Program::emit calls it after every emission.

class Program;

void optimise(Program& program);

#endif
