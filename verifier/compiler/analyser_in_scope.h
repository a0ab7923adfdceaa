#ifndef TESSEL_VERIFIER_COMPILER_ANALYSER_IN_SCOPE_H
#define TESSEL_VERIFIER_COMPILER_ANALYSER_IN_SCOPE_H

// The analyser looks names up from its own scope, which the compilation of
// a function body does not move; what the compiler works out about the
// code it emits is worked out in the compiler's scope.

#include "verifier/compiler/compiler.h"
#include "verifier/compiler/expression_analyser.h"

class Compiler::AnalyserInScope {
  public:
    explicit AnalyserInScope(Compiler& compiler)
        : analyser(*compiler.analyser), outer(analyser.getScope()) {
        analyser.setScope(compiler.scope);
    }
    ~AnalyserInScope() { analyser.setScope(outer); }
    AnalyserInScope(const AnalyserInScope&) = delete;
    AnalyserInScope& operator=(const AnalyserInScope&) = delete;

  private:
    ExpressionAnalyser& analyser;
    Symbol* outer;
};

#endif
