#ifndef TESSEL_VERIFIER_COMPILER_COMPILE_MODES_H
#define TESSEL_VERIFIER_COMPILER_COMPILE_MODES_H

// The compiler's two debugging aids, chosen once per process by the presence
// of environment variables (their values are not looked at):
//   TESSEL_DEBUG_VM       every compilation prints its scope tree, variable
//                         table and byte code;
//   TESSEL_COMPILE_ONLY   compilation records the rows of the layout dump,
//                         compiles every constant as code, prints the dump
//                         and ends the process (unless TESSEL_DEBUG_VM is
//                         also present).
// The environment is read on first use; tests may change the flags.

bool& debugVM();
bool& compileOnly();

#endif
