/*
 * Builds a model element by element and then walks it. A named element gets a list record and a
 * symbol whose user data is the record's address; the walk casts that address back according to
 * the symbol's type, so type and record must agree. Templates must exist before their locations
 * and edges, and an instance before a process is made from it. Errors are placed through the
 * position table, so a text has to be placed before errors in it are reported.
 */
#include "model/timed_automata_system.h"

#include <boost/format.hpp>

#include "model/system_visitor.h"
#include "model/type_exception.h"

namespace QAMO {

namespace {

// The place reported for errors of a model none of whose texts has been placed.
const position_index_t::line_t& documentStart() {
    // A function-local static, so the reference that findPosition hands out stays valid after the
    // call.
    static const position_index_t::line_t start{0, 0, 1, std::string()};
    return start;
}

}  // namespace

TimedAutomataSystem::TimedAutomataSystem() {
    // The frame must exist before addVariable, which looks the name up and declares it there. The
    // clock thus comes first in the global frame, and its parentheses keep the name apart from
    // plain identifiers.
    globals.frame = frame_t::createFrame();
    addVariable(globals, type_t::createPrimitive(TYPE_CLOCK), "t(0)", expression_t());
}

TimedAutomataSystem::~TimedAutomataSystem() = default;

// ---- priorities ------------------------------------------------------------------

void TimedAutomataSystem::setDefaultChanPriority(int32_t level) {
    // The flag is or-ed in: level 3 followed by level 0 ends with level 0 but with hasPriorities
    // still true.
    prioritiesUsed |= level != 0;
    defaultChanPriority = level;
}

void TimedAutomataSystem::addChanPriority(const expression_t& channel, int32_t level) {
    prioritiesUsed |= level != 0;
    chanPriorities.push_back(chan_priority_t{channel, level});
}

void TimedAutomataSystem::setProcPriority(const std::string& name, int32_t level) {
    prioritiesUsed |= level != 0;
    // A second call for a name replaces its level. Level 0 is stored too, though getProcPriority
    // answers the same for it as for a missing name.
    procPriorities[name] = level;
}

int32_t TimedAutomataSystem::getProcPriority(const std::string& name) const {
    auto it = procPriorities.find(name);
    return it == procPriorities.end() ? 0 : it->second;
}

// ---- model elements --------------------------------------------------------------

template_t& TimedAutomataSystem::addTemplate(const std::string& name, const frame_t& parameters) {
    // A null frame is replaced by an empty one, so that the steps below have something to count
    // and add.
    frame_t params = parameters.isNull() ? frame_t::createFrame() : parameters;
    type_t type = type_t::createInstance(params);
    template_t& templ = templates.emplace_back();
    templ.parameters = params;
    templ.frame = frame_t::createFrame(globals.frame);
    templ.frame.add(params);
    templ.templateRecord = &templ;
    // The upcast matters: user data is a void pointer that accept casts back to instance_t*, so
    // the stored address must be that of the instance_t base, not of the whole template_t.
    templ.symbol = globals.frame.addSymbol(name, type, static_cast<instance_t*>(&templ));
    templ.argumentCount = 0;
    // Nothing is bound yet: a template with two parameters starts at 2, which makes addProcess
    // build a process set from it.
    templ.unboundCount = static_cast<int32_t>(params.getSize());
    return templ;
}

location_t& TimedAutomataSystem::addLocation(template_t& templ, const std::string& name,
                                             const expression_t& invariant) {
    // Looked up before addSymbol, because afterwards the name would be found even when it is new.
    bool duplicate = templ.frame.getIndexOf(name) != -1;
    location_t& location = templ.locations.emplace_back();
    location.symbol =
        templ.frame.addSymbol(name, type_t::createPrimitive(TYPE_LOCATION), &location);
    // Counted after the append, so the number is the list index: the third location gets 2.
    location.number = static_cast<int32_t>(templ.locations.size() - 1);
    location.invariant = invariant;
    // Thrown last, so the record is complete and reachable through its symbol even if the caller
    // catches the exception and goes on.
    if (duplicate) {
        throw TypeException(boost::format("Duplicate definition of %1%") % name);
    }
    return location;
}

edge_t& TimedAutomataSystem::addEdge(template_t& templ, const symbol_t& source,
                                     const symbol_t& target, bool control) {
    // Counting on from the last edge rather than from the list size keeps numbers distinct if
    // edges are removed through getTemplates: with 0 and 2 left, the next is 3, not 2.
    int32_t number = templ.edges.empty() ? 0 : templ.edges.back().number + 1;
    edge_t& edge = templ.edges.emplace_back();
    // The cast relies on the symbol coming from addLocation, which stored a location_t*. A null
    // symbol gives a null end.
    edge.source = source.isNull() ? nullptr : static_cast<location_t*>(source.getData());
    edge.target = target.isNull() ? nullptr : static_cast<location_t*>(target.getData());
    edge.control = control;
    edge.number = number;
    return edge;
}

instance_t& TimedAutomataSystem::addInstance(const std::string& name, instance_t& instantiated,
                                             const frame_t& parameters,
                                             const std::vector<expression_t>& arguments) {
    frame_t params = parameters.isNull() ? frame_t::createFrame() : parameters;
    // Type and unbound count are taken while params holds just the new free parameters; read after
    // the add below, they could include those of the instantiated record. Instantiating P(a, b)
    // with one new parameter i gives unboundCount 1 and the parameters i, a, b.
    type_t type = type_t::createInstance(params);
    instance_t& instance = instances.emplace_back();
    instance.symbol = globals.frame.addSymbol(name, type, &instance);
    instance.unboundCount = static_cast<int32_t>(params.getSize());
    instance.parameters = params;
    if (!instantiated.parameters.isNull()) {
        instance.parameters.add(instantiated.parameters);
    }
    // Earlier bindings are carried over first, so an instantiation of an instantiation keeps the
    // inner ones and adds its own.
    instance.bindings = instantiated.bindings;
    instance.argumentCount = static_cast<int32_t>(arguments.size());
    // A template's record points at itself and is copied along here, so a chain of instantiations
    // still leads to the template.
    instance.templateRecord = instantiated.templateRecord;
    uint32_t bindable = instantiated.parameters.isNull() ? 0 : instantiated.parameters.getSize();
    // Argument k binds parameter k. Surplus arguments bind nothing but are still counted: three
    // arguments for two parameters give two new bindings and argumentCount 3.
    for (size_t k = 0; k < arguments.size() && k < bindable; ++k) {
        instance.bindings[instantiated.parameters[static_cast<uint32_t>(k)]] = arguments[k];
    }
    return instance;
}

void TimedAutomataSystem::addProcess(instance_t& instance) {
    // Copies just the instance_t part, even when a template is passed. Until the last line
    // replaces it, the copy still holds the instance's symbol, whose type the process set is built
    // from.
    instance_t& process = processes.emplace_back(instance);
    type_t type;
    // With nothing unbound, the process type lists the template's frame as it stands now, so its
    // declarations and locations must already be there. Otherwise the type is a set over the free
    // parameters.
    if (process.unboundCount == 0) {
        type = type_t::createProcess(process.templateRecord ? process.templateRecord->frame
                                                            : frame_t());
    } else {
        type = process.symbol.getType().createProcessSet();
    }
    process.symbol = globals.frame.addSymbol(instance.symbol.getName(), type, &process);
}

variable_t& TimedAutomataSystem::addVariableToList(std::list<variable_t>& variables,
                                                   const frame_t& frame, const type_t& type,
                                                   const std::string& name) {
    // As in addLocation, the lookup precedes the declaration and the throw follows it, so a
    // duplicate symbol still has a record behind it.
    bool duplicate = frame.getIndexOf(name) != -1;
    variable_t& variable = variables.emplace_back();
    frame_t scope = frame;
    variable.symbol = scope.addSymbol(name, type, &variable);
    if (duplicate) {
        throw TypeException(boost::format("Duplicate definition of identifier %1%") % name);
    }
    return variable;
}

variable_t& TimedAutomataSystem::addVariable(declarations_t& declarations, const type_t& type,
                                             const std::string& name,
                                             const expression_t& initialiser) {
    variable_t& variable =
        addVariableToList(declarations.variables, declarations.frame, type, name);
    variable.initialiser = initialiser;
    return variable;
}

variable_t& TimedAutomataSystem::addVariableToFunction(function_t& function, const frame_t& frame,
                                                       const type_t& type, const std::string& name,
                                                       const expression_t& initialiser) {
    // The record joins the function's list while the name goes into the given frame, so variables
    // of different frames can share one list.
    variable_t& variable = addVariableToList(function.variables, frame, type, name);
    variable.initialiser = initialiser;
    return variable;
}

bool TimedAutomataSystem::addFunction(declarations_t& declarations, const type_t& type,
                                      const std::string& name, function_t*& function) {
    bool duplicate = declarations.frame.getIndexOf(name) != -1;
    function_t& record = declarations.functions.emplace_back();
    function = &record;
    record.symbol = declarations.frame.addSymbol(name, type, &record);
    return !duplicate;
}

void TimedAutomataSystem::addProgressMeasure(declarations_t& declarations,
                                             const expression_t& guard,
                                             const expression_t& measure) {
    declarations.progress.push_back(progress_t{guard, measure});
}

// ---- errors and positions --------------------------------------------------------

void TimedAutomataSystem::addPosition(uint32_t position, uint32_t offset, uint32_t line,
                                      const std::string& path) {
    positions.add(position, offset, line, path);
}

const position_index_t::line_t& TimedAutomataSystem::findPosition(uint32_t position) const {
    return positions.empty() ? documentStart() : positions.find(position);
}

error_t TimedAutomataSystem::makeError(uint32_t start, uint32_t end,
                                       const std::string& message) const {
    // A span below the first placed text (the default span of things the system
    // made itself, or a span of an earlier document) is reported at the document
    // start, and an unknown end at the start, so no column ever wraps around.
    const uint32_t first = positions.empty() ? documentStart().position : positions[0].position;
    // With the first record at 100, the span 40 to 60 becomes 100 to 100, and so does 40 to
    // unknown. The start is settled first because an unknown end copies it.
    if (start < first) {
        start = first;
    }
    if (end == UINT32_MAX) {
        end = start;
    } else if (end < first) {
        end = first;
    }
    return error_t{findPosition(start), findPosition(end), start, end, message};
}

void TimedAutomataSystem::addError(uint32_t start, uint32_t end, const std::string& message) {
    errors.push_back(makeError(start, end, message));
}

void TimedAutomataSystem::addWarning(uint32_t start, uint32_t end, const std::string& message) {
    warnings.push_back(makeError(start, end, message));
}

// ---- the walk --------------------------------------------------------------------

void TimedAutomataSystem::walkFrame(const frame_t& frame, SystemVisitor& visitor) {
    if (frame.isNull()) {
        return;
    }
    // Visits may declare nothing, but re-reading the size keeps the walk exact.
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        symbol_t symbol = frame[i];
        type_t type = symbol.getType();
        // Tested before the user data, since a type definition is passed on as a symbol and needs
        // no record.
        if (type.getKind() == TYPE_DEF) {
            visitor.visitTypeDef(symbol);
            continue;
        }
        void* user = symbol.getData();
        if (user == nullptr) {
            continue;  // template parameters and the like carry no record
        }
        // Arrays, ranges and labels are peeled off, so an array of ranged integers is visited as
        // one variable. Instances and processes have user data but match no branch here; accept
        // visits them in its last loop.
        type_t base = type.stripArray();
        if (base.is(TYPE_INT) || base.is(TYPE_BOOL) || base.is(TYPE_CLOCK) ||
            base.is(TYPE_CHANNEL) || base.is(TYPE_SCALAR) || base.getKind() == TYPE_STRUCT) {
            visitor.visitVariable(*static_cast<variable_t*>(user));
        } else if (base.is(TYPE_LOCATION)) {
            visitor.visitLocation(*static_cast<location_t*>(user));
        } else if (base.is(TYPE_FUNCTION)) {
            visitor.visitFunction(*static_cast<function_t*>(user));
        }
    }
}

void TimedAutomataSystem::accept(SystemVisitor& visitor) {
    visitor.visitSystemBefore(*this);

    walkFrame(globals.frame, visitor);
    for (progress_t& progress : globals.progress) {
        visitor.visitProgressMeasure(progress);
    }

    for (template_t& templ : templates) {
        if (!visitor.visitTemplateBefore(templ)) {
            continue;
        }
        // Locations are symbols of the template's frame, so this walk reports them among the
        // variables and functions. Edges have no symbol and need a loop of their own.
        walkFrame(templ.frame, visitor);
        for (progress_t& progress : templ.progress) {
            visitor.visitProgressMeasure(progress);
        }
        for (edge_t& edge : templ.edges) {
            visitor.visitEdge(edge);
        }
        visitor.visitTemplateAfter(templ);
    }

    // A second pass over the global frame, so instances and processes come after the templates. A
    // template appears here as an instance too, even if visitTemplateBefore returned false for it.
    for (uint32_t i = 0; i < globals.frame.getSize(); ++i) {
        symbol_t symbol = globals.frame[i];
        void* user = symbol.getData();
        if (user == nullptr) {
            continue;
        }
        type_t base = symbol.getType().stripArray();
        if (base.is(TYPE_PROCESS) || base.is(TYPE_PROCESS_SET)) {
            visitor.visitProcess(*static_cast<instance_t*>(user));
        } else if (base.is(TYPE_INSTANCE)) {
            visitor.visitInstance(*static_cast<instance_t*>(user));
        }
    }

    visitor.visitSystemAfter(*this);
}

}  // namespace QAMO
