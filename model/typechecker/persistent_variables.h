#pragma once

#include <set>

#include "model/symbol.h"
#include "model/system_visitor.h"

namespace QAMO {

/// Collects the symbols whose values live in the state of a model: variables
/// that are not constant, and template parameters that are references or not
/// constant.  An expression that may write one of them has a side effect.
/// Function parameters and locals, select variables and the variables of
/// iterations and quantifiers are never collected.
class PersistentVariables : public SystemVisitor {
  public:
    void visitVariable(variable_t& variable) override;
    void visitInstance(instance_t& instance) override;

    const std::set<symbol_t>& symbols() const { return variables; }

  private:
    std::set<symbol_t> variables;
};

}  // namespace QAMO
