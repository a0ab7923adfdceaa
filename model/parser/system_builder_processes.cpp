// The system builder's templates, locations, edges, instantiations, system
// line, update hooks and priorities.

#include <stdexcept>

#include <boost/format.hpp>

#include "model/parser/system_builder.h"
#include "model/timed_automata_system.h"
#include "model/type_exception.h"

namespace QAMO {

// Builds templates with their locations and edges, then the instances, processes and priorities
// that use them. A template, edge or instantiation records the depth of the scope stack before it
// pushes its own scope, and ending it restores that depth, which also drops scopes left open
// inside. Guards, synchronisations and updates go to currentEdge; when the edge could not be made
// they are popped and dropped. Instantiations and processes find their templates by name through
// the symbol's data.
template_t& SystemBuilder::requireTemplate() {
    if (currentTemplate == nullptr) throw std::logic_error("No template is open");
    return *currentTemplate;
}

// ---------------------------------------------------------------------------
// Templates

void SystemBuilder::procBegin(const char* name) {
    abandonFunction();
    if (currentTemplate != nullptr) {
        // The template is still built, as a template of its own, so that its
        // locations and edges do not end up in the one around it.
        handleError("Templates cannot be declared inside a template");
    }
    // A duplicate name is reported, but the template is still added so that its contents have
    // somewhere to go.
    if (frames.back().getIndexOf(name) != -1) handleError("Identifier defined multiple times");
    template_t& record = system->addTemplate(name, params);
    // The depth is read before the template's frame is pushed, so procEnd removes that frame too.
    // The record's address is kept until then, so the system must not move it when a nested
    // template is added.
    templates.push_back({&record, frames.size()});
    currentTemplate = &record;
    pushFrame(record.frame);
    params = frame_t::createFrame();
}

void SystemBuilder::procEnd() {
    if (templates.empty()) return;
    abandonFunction();
    // The edge's scope goes with the restore below. Clearing the flag keeps a later procEdgeEnd
    // from restoring to a depth that no longer applies.
    edgeScopeOpen = false;
    currentEdge = nullptr;
    restoreFrames(templates.back().scopeDepth);
    templates.pop_back();
    // Ending a nested template makes the one around it current again.
    currentTemplate = templates.empty() ? nullptr : templates.back().record;
}

// ---------------------------------------------------------------------------
// Locations

bool SystemBuilder::resolveLocation(const char* name, symbol_t& symbol) {
    // A name that stands for something other than a location counts as unresolved. The frame is
    // not checked here; procEdgeBegin does that for the ends of an edge.
    return resolve(name, symbol) && symbol.getType().is(TYPE_LOCATION);
}

void SystemBuilder::procState(const char* name, bool hasInvariant) {
    template_t& record = requireTemplate();
    expression_t invariant = hasInvariant ? popExpression() : expression_t();
    system->addLocation(record, name, invariant);
}

// Adds a mark to a location by wrapping its type in a prefix, unless the opposite mark is already
// there. If a location is made committed and then urgent, the second call finds TYPE_COMMITTED,
// reports the conflict and leaves the location committed.
void SystemBuilder::addLocationPrefix(const char* name, kind_t prefix, kind_t conflicting,
                                      const char* conflict, position_t at) {
    symbol_t symbol;
    if (!resolveLocation(name, symbol)) {
        handleError("Location expected");
    } else if (symbol.getType().is(conflicting)) {
        handleError(conflict);
    } else {
        symbol.setType(symbol.getType().createPrefix(prefix, at));
    }
}

void SystemBuilder::procStateCommit(const char* name) {
    addLocationPrefix(name, TYPE_COMMITTED, TYPE_URGENT,
                      "States cannot be committed and urgent at the same time", position);
}

void SystemBuilder::procStateUrgent(const char* name) {
    addLocationPrefix(name, TYPE_URGENT, TYPE_COMMITTED,
                      "States cannot be committed and urgent at the same time", position);
}

void SystemBuilder::procStateWinning(const char* name) {
    addLocationPrefix(name, TYPE_WINNING, TYPE_LOSING,
                      "States cannot be winning and losing at the same time", position_t());
}

void SystemBuilder::procStateLosing(const char* name) {
    addLocationPrefix(name, TYPE_LOSING, TYPE_WINNING,
                      "States cannot be winning and losing at the same time", position_t());
}

void SystemBuilder::procStateInit(const char* name) {
    template_t& record = requireTemplate();
    symbol_t symbol;
    if (!resolveLocation(name, symbol)) {
        handleError("Location expected");
    } else {
        // A later call replaces the earlier choice, so the last initial location named is the one
        // kept.
        record.initial = symbol;
    }
}

// ---------------------------------------------------------------------------
// Edges

void SystemBuilder::procEdgeBegin(const char* from, const char* to, bool control) {
    template_t& record = requireTemplate();
    // Until this edge is made, labels have no edge to go to: they never fall
    // to the edge before.
    currentEdge = nullptr;
    // If an end is not found, the early return leaves this false, so procEdgeEnd has no scope to
    // restore.
    edgeScopeOpen = false;
    // Only a location of this very template can be an end of its edges.
    symbol_t source;
    if (!resolveLocation(from, source) || source.getFrame() != record.frame) {
        handleError("No such location (source)");
        return;
    }
    symbol_t target;
    if (!resolveLocation(to, target) || target.getFrame() != record.frame) {
        handleError("No such location (destination)");
        return;
    }
    edge_t& edge = system->addEdge(record, source, target, control);
    // These stand for an edge written without a guard or update; procGuard and procUpdate replace
    // them.
    edge.guard = makeConstant(1);
    edge.assignment = makeConstant(1);
    edge.select = frame_t::createFrame(frames.back());
    edgeScopeDepth = frames.size();
    // With the select frame on the scope stack, names added by procSelect can be found by the
    // labels read after them.
    pushFrame(edge.select);
    edgeScopeOpen = true;
    currentEdge = &edge;
}

void SystemBuilder::procEdgeEnd(const char*, const char*) {
    // The scope is dropped only if procEdgeBegin got as far as opening it. The names are not used,
    // which lets abandon pass null.
    if (edgeScopeOpen) restoreFrames(edgeScopeDepth);
    edgeScopeOpen = false;
    currentEdge = nullptr;
}

void SystemBuilder::procSelect(const char* name) {
    type_t type = popType();
    // Selected values are made constant, so the edge's labels see them as read-only.
    if (!type.is(CONSTANT)) type = type.createPrefix(CONSTANT, position_t());
    if (!type.is(TYPE_SCALAR) && !type.is(TYPE_INT)) {
        handleError("Scalar set or integer expected");
    } else if (!type.is(TYPE_RANGE)) {
        // Only a bounded integer or a scalar set gets past both tests; a plain integer type stops
        // here and adds no symbol.
        handleError("Range expected");
    } else if (currentEdge != nullptr) {
        currentEdge->select.addSymbol(name, type, nullptr);
    }
}

void SystemBuilder::procGuard() {
    // Popped whether or not there is an edge, since a leftover guard would be taken as an operand
    // later.
    expression_t guard = popExpression();
    if (currentEdge != nullptr) currentEdge->guard = guard;
}

void SystemBuilder::procSync(int32_t direction) {
    expression_t channel = popExpression();
    if (currentEdge != nullptr) {
        currentEdge->synchronisation = expression_t::createSync(channel, direction, position);
    }
}

void SystemBuilder::procUpdate() {
    expression_t update = popExpression();
    if (currentEdge != nullptr) currentEdge->assignment = update;
}

// ---------------------------------------------------------------------------
// Instantiations and the system line

void SystemBuilder::instantiationBegin(const char* name, uint32_t, const char* templateName) {
    if (frames.back().getIndexOf(name) != -1) handleError("Identifier defined multiple times");
    symbol_t instantiated;
    if (!resolve(templateName, instantiated) || instantiated.getType().getKind() != TYPE_INSTANCE) {
        // The scope is opened even after this error, so that instantiationEnd finds its matching
        // depth.
        handleError("Not a template");
    }
    frame_t scope = frame_t::createFrame(frames.back());
    scope.add(params);
    instantiationScopeDepths.push_back(frames.size());
    pushFrame(scope);
    params = frame_t::createFrame();
}

void SystemBuilder::instantiationEnd(const char* name, uint32_t, const char* templateName,
                                     uint32_t argumentCount) {
    if (instantiationScopeDepths.empty()) throw std::logic_error("No instantiation is open");
    size_t depth = instantiationScopeDepths.back();
    instantiationScopeDepths.pop_back();
    // The depth was the stack size before the push, so it is also the index of the instantiation's
    // scope: with two scopes open before, the scope is entry 2. It must be read before the restore
    // removes it.
    frame_t parameters = frames.at(depth);
    restoreFrames(depth);

    if (argumentCount > fragments.size()) throw std::logic_error("Expression stack is empty");
    symbol_t instantiated;
    // Looked up again after the scope is gone, so a parameter of the same name cannot hide the
    // template.
    if (resolve(templateName, instantiated) && instantiated.getType().getKind() == TYPE_INSTANCE) {
        auto* record = static_cast<instance_t*>(instantiated.getData());
        // The instance type has one child for each argument it expects.
        uint32_t count = instantiated.getType().size();
        if (argumentCount < count) {
            handleError("Too few arguments");
        } else if (argumentCount > count) {
            handleError("Too many arguments");
        } else {
            // The arguments are copied before the pop and stay in the order they were written.
            std::vector<expression_t> arguments(fragments.end() - argumentCount, fragments.end());
            fragments.pop(argumentCount);
            instance_t& instance = system->addInstance(name, *record, parameters, arguments);
            for (uint32_t i = 0; i < count; ++i) {
                // If a parameter sets an array's index range inside the template, whatever its
                // argument depends on does so for the new instance. With parameter N in the set
                // and the argument M + 1, M is recorded, so instantiating this instance again
                // carries the dependency on.
                if (record->scalarSizeSymbols.count(record->parameters[i]) != 0) {
                    addDependencies(instance.scalarSizeSymbols, arguments[i]);
                }
            }
            return;
        }
    }
    // Each failing path ends here, so the arguments leave the stack even when no instance is made.
    fragments.pop(argumentCount);
}

void SystemBuilder::abandonInstantiation() {
    // Depths are kept innermost last, so one call closes just the latest open instantiation.
    if (instantiationScopeDepths.empty()) return;
    restoreFrames(instantiationScopeDepths.back());
    instantiationScopeDepths.pop_back();
}

void SystemBuilder::process(const char* name) {
    symbol_t symbol;
    if (!resolve(name, symbol)) {
        // Unlike most faults here, an unknown process or a name that is no template is thrown, so
        // nothing is added to the system.
        throw TypeException(boost::format("No such process: %1%") % name);
    }
    if (symbol.getType().getKind() != TYPE_INSTANCE) {
        throw TypeException(boost::format("Not a template: %1%") % symbol.getName());
    }
    // The cast relies on the kind test above: the data of a TYPE_INSTANCE symbol is taken to be an
    // instance_t.
    system->addProcess(*static_cast<instance_t*>(symbol.getData()));
    // The process gets the level reached so far. If A is added, incProcPriority is called and then
    // B is added, starting from level 0, A has priority 0 and B has 1.
    procPriority(name);
}

void SystemBuilder::done() {}

// ---------------------------------------------------------------------------
// Update hooks and priorities

void SystemBuilder::beforeUpdate() {
    system->setBeforeUpdate(popExpression());
}

void SystemBuilder::afterUpdate() {
    system->setAfterUpdate(popExpression());
}

void SystemBuilder::incProcPriority() {
    ++procPriorityLevel;
}

void SystemBuilder::incChanPriority() {
    ++chanPriorityLevel;
}

void SystemBuilder::chanPriority() {
    // The level is whatever incChanPriority has counted up to, so channels listed between two
    // increments share one priority.
    system->addChanPriority(popExpression(), chanPriorityLevel);
}

void SystemBuilder::procPriority(const char* name) {
    symbol_t symbol;
    if (!resolve(name, symbol)) {
        handleError(str(boost::format("No such process: %1%") % name));
    } else {
        system->setProcPriority(name, procPriorityLevel);
    }
}

void SystemBuilder::defaultChanPriority() {
    // Takes the level at the moment of the call; later increments do not change the default
    // already set.
    system->setDefaultChanPriority(chanPriorityLevel);
}

}  // namespace QAMO
