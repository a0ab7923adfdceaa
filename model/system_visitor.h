#pragma once

#include "model/declarations.h"
#include "model/edge.h"
#include "model/instance.h"
#include "model/location.h"
#include "model/symbol.h"
#include "model/template.h"

namespace QAMO {

class TimedAutomataSystem;

/// The passes over a whole model see its elements through this interface, in the
/// order of `TimedAutomataSystem::accept`.  Every visit does nothing by default, so
/// a pass overrides only what it needs.
class SystemVisitor {
  public:
    virtual ~SystemVisitor() = default;
    virtual void visitSystemBefore(TimedAutomataSystem&) {}
    virtual void visitSystemAfter(TimedAutomataSystem&) {}
    virtual void visitVariable(variable_t&) {}
    /// False skips the template's declarations, locations, edges and after-visit.
    virtual bool visitTemplateBefore(template_t&) { return true; }
    virtual void visitTemplateAfter(template_t&) {}
    virtual void visitLocation(location_t&) {}
    virtual void visitEdge(edge_t&) {}
    /// A template or a declared instantiation.
    virtual void visitInstance(instance_t&) {}
    /// A process of the system line.
    virtual void visitProcess(instance_t&) {}
    virtual void visitFunction(function_t&) {}
    virtual void visitTypeDef(symbol_t) {}
    virtual void visitProgressMeasure(progress_t&) {}
};

}  // namespace QAMO
