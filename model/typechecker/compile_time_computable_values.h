#pragma once

#include <set>

#include "model/symbol.h"
#include "model/system_visitor.h"

namespace QAMO {

/// Collects the symbols whose values are fixed before any state exists: constant
/// variables and constant template parameters passed by value.  An expression
/// that reads nothing else (functions aside) is computable at compile time.
class CompileTimeComputableValues : public SystemVisitor {
  public:
    void visitVariable(variable_t& variable) override;
    void visitInstance(instance_t& instance) override;

    bool contains(const symbol_t& symbol) const { return values.count(symbol) != 0; }

  private:
    std::set<symbol_t> values;
};

}  // namespace QAMO
