#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "model/chan_priority.h"
#include "model/declarations.h"
#include "model/edge.h"
#include "model/error.h"
#include "model/expression.h"
#include "model/frame.h"
#include "model/instance.h"
#include "model/location.h"
#include "model/position_index.h"
#include "model/symbol.h"
#include "model/template.h"
#include "model/type.h"

namespace QAMO {

class SystemVisitor;

/// The parsed model: global declarations, templates with their locations and
/// edges, declared instantiations, the processes of the system line, priorities,
/// the update expressions, errors and warnings, and the position table.
///
/// The add operations are the only way model elements come into being: each
/// appends a record (records never move), declares its name in the right frame and
/// makes the symbol's user data point at the record.
class TimedAutomataSystem {
  public:
    TimedAutomataSystem();
    TimedAutomataSystem(const TimedAutomataSystem&) = delete;
    TimedAutomataSystem& operator=(const TimedAutomataSystem&) = delete;
    virtual ~TimedAutomataSystem();

    std::list<template_t>& getTemplates() { return templates; }
    std::list<instance_t>& getProcesses() { return processes; }
    declarations_t& getGlobals() { return globals; }

    void setBeforeUpdate(const expression_t& e) { beforeUpdate = e; }
    void setAfterUpdate(const expression_t& e) { afterUpdate = e; }
    expression_t getBeforeUpdate() const { return beforeUpdate; }
    expression_t getAfterUpdate() const { return afterUpdate; }

    // Priorities.  A non-zero level anywhere turns priorities on for good.
    std::list<chan_priority_t>& getChanPriorities() { return chanPriorities; }
    void setDefaultChanPriority(int32_t level);
    int32_t getDefaultChanPriority() const { return defaultChanPriority; }
    bool hasPriorities() const { return prioritiesUsed; }
    void addChanPriority(const expression_t& channel, int32_t level);
    void setProcPriority(const std::string& name, int32_t level);
    /// The level stored under the name; 0 for a name without one.
    int32_t getProcPriority(const std::string& name) const;

    /// A template whose local frame (child of the global frame) begins with the
    /// parameters.  No duplicate check: the builder reports those.
    template_t& addTemplate(const std::string& name, const frame_t& parameters);
    /// Throws TypeException "Duplicate definition of <name>" after adding the
    /// location when the template already declares the name.
    location_t& addLocation(template_t& templ, const std::string& name,
                            const expression_t& invariant);
    /// Source and target are location symbols of the template.
    edge_t& addEdge(template_t& templ, const symbol_t& source, const symbol_t& target,
                    bool control);
    /// Instantiates `instantiated` (a template or instantiation record): the given
    /// frame holds the new free parameters and then receives those of
    /// `instantiated`; the arguments bind its first parameters.
    instance_t& addInstance(const std::string& name, instance_t& instantiated,
                            const frame_t& parameters, const std::vector<expression_t>& arguments);
    /// A process of the system line, made from a template or instantiation record.
    void addProcess(instance_t& instance);
    /// Throws TypeException "Duplicate definition of identifier <name>" after adding
    /// the variable (without its initialiser) when the frame already declares it.
    variable_t& addVariable(declarations_t& declarations, const type_t& type,
                            const std::string& name, const expression_t& initialiser);
    variable_t& addVariableToFunction(function_t& function, const frame_t& frame,
                                      const type_t& type, const std::string& name,
                                      const expression_t& initialiser);
    /// False when the name was already declared in the frame; the function is
    /// added and declared either way.
    bool addFunction(declarations_t& declarations, const type_t& type, const std::string& name,
                     function_t*& function);
    void addProgressMeasure(declarations_t& declarations, const expression_t& guard,
                            const expression_t& measure);

    // Errors and warnings, placed through the position table.
    void addError(uint32_t start, uint32_t end, const std::string& message);
    void addWarning(uint32_t start, uint32_t end, const std::string& message);
    std::vector<error_t>& getErrors() { return errors; }
    std::vector<error_t>& getWarnings() { return warnings; }
    const std::vector<error_t>& getErrors() const { return errors; }
    const std::vector<error_t>& getWarnings() const { return warnings; }
    bool hasErrors() const { return !errors.empty(); }
    bool hasWarnings() const { return !warnings.empty(); }
    void clearErrors() { errors.clear(); }
    void clearWarnings() { warnings.clear(); }

    void addPosition(uint32_t position, uint32_t offset, uint32_t line, const std::string& path);
    /// The record covering the position; before any record was added, the start
    /// of the document (position 0, line 1, no path).
    const position_index_t::line_t& findPosition(uint32_t position) const;
    /// True once a text of this model has been placed; the scanner starts its
    /// running position count afresh for a model without positions.
    bool hasPositions() const { return !positions.empty(); }
    /// The number of position records; dropPositionsFrom(n) takes the table back
    /// to the first n, so a text placed for a while (a query) leaves nothing
    /// behind.
    size_t positionRecords() const { return positions.size(); }
    void dropPositionsFrom(size_t count) { positions.truncate(count); }

    /// Walks the whole model once, in declaration order (see system_visitor.h).
    void accept(SystemVisitor& visitor);

  private:
    variable_t& addVariableToList(std::list<variable_t>& variables, const frame_t& frame,
                                  const type_t& type, const std::string& name);
    error_t makeError(uint32_t start, uint32_t end, const std::string& message) const;
    void walkFrame(const frame_t& frame, SystemVisitor& visitor);

    bool prioritiesUsed = false;
    int32_t defaultChanPriority = 0;
    std::list<chan_priority_t> chanPriorities;
    std::map<std::string, int32_t> procPriorities;
    std::list<template_t> templates;
    std::list<instance_t> instances;
    std::list<instance_t> processes;
    declarations_t globals;
    expression_t beforeUpdate;
    expression_t afterUpdate;
    std::vector<error_t> errors;
    std::vector<error_t> warnings;
    position_index_t positions;
};

}  // namespace QAMO
