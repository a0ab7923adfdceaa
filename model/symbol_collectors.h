#pragma once

#include <set>

#include "model/expression_visitor.h"
#include "model/symbol.h"

namespace QAMO {

/// Adds to the caller's set every symbol a statement tree may write.
class CollectChangesVisitor : public ExpressionVisitor {
  public:
    explicit CollectChangesVisitor(std::set<symbol_t>* symbols) : symbols(symbols) {}
    void visitExpression(expression_t expression) override;

  private:
    std::set<symbol_t>* symbols;
};

/// Adds to the caller's set every symbol a statement tree reads.
class CollectDependenciesVisitor : public ExpressionVisitor {
  public:
    explicit CollectDependenciesVisitor(std::set<symbol_t>* symbols) : symbols(symbols) {}
    void visitExpression(expression_t expression) override;

  private:
    std::set<symbol_t>* symbols;
};

}  // namespace QAMO
