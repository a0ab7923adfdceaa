// Processes of the system line. A process set becomes one process per
// combination of values of its free parameters, the first parameter varying
// slowest; an edge with select parameters becomes one edge per combination
// of their values, the first varying fastest. Empty ranges yield nothing.

#include <algorithm>

#include "model/instance.h"
#include "model/template.h"
#include "verifier/compiler/compile_modes.h"
#include "verifier/compiler/compile_only_rows.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/evaluation_limits.h"
#include "verifier/compiler/substitute_constant.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/edge.h"
#include "verifier/model/process.h"

// Recurses one level of the symbol tree per free parameter, collecting the values in chosen, and
// builds a process once every free parameter has one. A process without free parameters is built
// at once. name is passed by value, so each member starts from the bare name of the set.
void Compiler::compileProcess(std::string name, Symbol* node, std::vector<int32_t>& chosen) {
    // Slots are added to the end of the table, so its size now is where this node starts; the last
    // line of the method derives the node's size from the same count.
    node->setAbsoluteOffset(static_cast<int32_t>(variableTable->size()));
    auto* instance = static_cast<QAMO::instance_t*>(node->declaration);
    const QAMO::template_t* templ = instance->templateRecord;
    if (templ == nullptr) throw Bug("Process without template");

    if (chosen.size() < static_cast<size_t>(instance->unboundCount)) {
        const QAMO::symbol_t parameter = instance->parameters[static_cast<uint32_t>(chosen.size())];
        // Called again at an inner level for each outer value: with 3 outer and 4 inner values the
        // calls pass 3 and then 4 three times, 15 in all. The 64-bit arithmetic holds the 2^32
        // values of a full range.
        countUnrolled(int64_t{node->upper} - node->lower + 1, parameter.getType().getPosition());
        scalarInfo.pushRange(parameter.getType());
        // A 64-bit counter can step past an upper bound of 2147483647, so the loop ends there too.
        for (int64_t v = node->lower; v <= node->upper; ++v) {
            chosen.push_back(static_cast<int32_t>(v));
            scalarInfo.pushIndex(static_cast<int32_t>(v));
            // The same child node is compiled for each value, so its offset, size and parameter
            // initialisers are those of the member being compiled. The pushes and pops around the
            // call must stay paired, because the depth of chosen selects the parameter.
            compileProcess(name, node->firstChild.get(), chosen);
            scalarInfo.popIndex();
            chosen.pop_back();
        }
        scalarInfo.popRange();
    } else {
        setScope(node);
        // A member of a process set has its set's priority.
        const int32_t priority = model->getProcPriority(name);
        // Appended only after the priority was looked up under the set's name. Values 2 and 0 turn
        // P into P(2,0).
        if (!chosen.empty()) {
            name += "(";
            for (size_t k = 0; k < chosen.size(); ++k) {
                if (k > 0) name += ",";
                name += std::to_string(chosen[k]);
            }
            name += ")";
        }
        base::Ref<Process> process(
            new Process(static_cast<int32_t>(templ->locations.size()), name));
        process->templateName = templ->symbol.getName();
        system->addProcess(process.get());
        process->priority = priority;

        // The chosen values become the parameters' initialisers before the loop over the children,
        // which writes the parameter list from them.
        for (size_t k = 0; k < chosen.size(); ++k) {
            Symbol* parameter = node->lookup(instance->parameters[static_cast<uint32_t>(k)]);
            if (parameter == nullptr) throw Bug("Unknown process parameter");
            parameter->initialiser =
                QAMO::expression_t::createConstant(chosen[k], QAMO::position_t());
        }
        // The members of a set are laid out alike, segment by segment.
        const bool member = !chosen.empty();
        if (member) memberWidths.startMember(instance, variableTable->size());
        std::vector<std::pair<std::string, std::string>> parameters;
        for (Symbol* child = node->firstChild.get(); child != nullptr;
             child = child->nextSibling.get()) {
            computeLayout(child);
            if (child->parameter) {
                parameters.emplace_back(child->name, child->initialiser.empty()
                                                         ? std::string()
                                                         : child->initialiser.toString(false));
            }
            computeInitialValues(child);
            // Closes the segment of slots added since the last close, so that the child's own
            // slots start on a segment boundary. This padding belongs to no child, and its size is
            // not used.
            if (member) padMemberSegment(node, *instance);
            declareVariables(name + ".", child);
            if (member) {
                // The padding after a child counts as part of it, so its size reaches to the end
                // of the segment.
                const int32_t padding = padMemberSegment(node, *instance);
                // A location is its one slot, at the start of its segment.
                if (!child->type.is(QAMO::TYPE_LOCATION)) child->size += padding;
            }
        }
        process->parameters = std::move(parameters);

        recordEdgeEffects(*templ);
        std::vector<base::Ref<Edge>> edges;
        // Counts the template's edges, not the compiled ones. If the second of three edges has a
        // select over 0..2, the compiled edges get the indices 0, 1, 1, 1, 2; an edge with an
        // empty select range still uses up its index.
        int32_t edgeIndex = 0;
        for (const QAMO::edge_t& edge : templ->edges) {
            if (edge.select.isNull() || edge.select.getSize() == 0) {
                base::Ref<Edge> compiled = compileEdge(process.get(), edge);
                compiled->index = edgeIndex;
                edges.push_back(compiled);
            } else {
                compileSelectEdges(process.get(), edge, edgeIndex, edges);
            }
            ++edgeIndex;
        }
        process->setEdges(edges);
        // Closes the member's last segment, with any slots added since the last child. It must
        // come before the node's size is taken, which includes this padding.
        if (member) padMemberSegment(node, *instance);
        // Stays true once one process has set it; later templates are then not examined.
        if (!nonZeroClockAssignments) nonZeroClockAssignments = memberAssignsNonZeroClock(*templ);

        auto* initial = static_cast<QAMO::location_t*>(templ->initial.getData());
        if (initial == nullptr) throw Bug("Template without initial location");
        process->initial = process->locations.at(static_cast<size_t>(initial->number));
        if (compileOnly()) {
            Symbol* location = scope->lookup(templ->initial);
            if (location == nullptr) throw Bug("Unknown initial location");
            compileOnlyRows().initialAddresses.push_back(location->getAbsoluteOffset());
        }
        setScope(node->parent);
        // The process was added last, so its index is the number of processes less one.
        scalarInfo.addLocation(static_cast<int32_t>(system->processes.size()) - 1);
    }
    node->size = static_cast<int32_t>(variableTable->size()) - node->getAbsoluteOffset();
}

// Fills the segment that ends at the table's current end up to the width asked for by
// memberWidths, and returns the number of slots added. It may be called only for members of a set,
// as it reads the set's first parameter.
int32_t Compiler::padMemberSegment(const Symbol* member, const QAMO::instance_t& set) {
    const uint32_t padding = memberWidths.endSegment(variableTable->size());
    if (padding == 0) return 0;
    // The set's members, each at least as wide as the widest so far, must
    // fit: judged before the padding is made.
    const Symbol* level = member;
    // Climbs one parent per free parameter, multiplying the numbers of values: 3 and 4 values make
    // 12 members. level ends at the outermost node of the set, whose offset is where the set
    // starts.
    uint64_t members = 1;
    for (int32_t k = 0; k < set.unboundCount; ++k) {
        level = level->parent;
        const uint64_t values = static_cast<uint64_t>(int64_t{level->upper} - level->lower + 1);
        members = std::min<uint64_t>(members * values, kDeclarationSizeLimit + 1);
    }
    const uint64_t setStart = static_cast<uint64_t>(level->getAbsoluteOffset());
    if (setStart + members * memberWidths.width() > kDeclarationSizeLimit) {
        throw declarationTooLarge(set.parameters[0].getType());
    }
    // Padding consists of real table entries, so the table's size moves on and whatever is
    // declared next lands behind it.
    for (uint32_t k = 0; k < padding; ++k) variableTable->addStatic("", 0, 0);
    return static_cast<int32_t>(padding);
}

// Appends one compiled edge per combination to edges, all with the same edgeIndex. The select list
// must not be empty, which the caller checks.
void Compiler::compileSelectEdges(Process* process, const QAMO::edge_t& edge, int32_t edgeIndex,
                                  std::vector<base::Ref<Edge>>& edges) {
    const uint32_t count = edge.select.getSize();
    std::vector<int64_t> lower(count);
    std::vector<int64_t> upper(count);
    for (uint32_t k = 0; k < count; ++k) {
        auto [lowerBound, upperBound] = edge.select[k].getType().getRange();
        lower[k] = evaluateConstant(lowerBound);
        upper[k] = evaluateConstant(upperBound);
        // An empty range leaves nothing to select: no edge.
        if (upper[k] < lower[k]) return;
    }
    int64_t combinations = 1;
    for (uint32_t k = 0; k < count; ++k) {
        // Saturates just above the limit: a range has at most 2^32 values,
        // so the product stays far from overflowing.
        combinations = std::min<int64_t>(combinations * (upper[k] - lower[k] + 1),
                                         static_cast<int64_t>(kUnrollingLimit) + 1);
    }
    // Counted before the first copy is made, so a select over the limit is refused before any of
    // its edges is compiled.
    countUnrolled(combinations, writtenPosition(edge.select[0].getType()));
    std::vector<int64_t> current = lower;
    for (;;) {
        // Each round starts from the edge as written: substitution replaces the parameters, so an
        // earlier copy would have none left to replace.
        QAMO::edge_t copy = edge;
        for (uint32_t k = 0; k < count; ++k) {
            const QAMO::symbol_t parameter = edge.select[k];
            const int32_t value = static_cast<int32_t>(current[k]);
            copy.guard = substituteConstant(copy.guard, parameter, value);
            copy.synchronisation = substituteConstant(copy.synchronisation, parameter, value);
            copy.assignment = substituteConstant(copy.assignment, parameter, value);
        }
        base::Ref<Edge> compiled = compileEdge(process, copy);
        compiled->index = edgeIndex;
        edges.push_back(compiled);

        // Steps like an odometer: finds the first parameter below its upper bound, raises it and
        // resets those before it. Ranges 0..1 and 5..6 give (0,5), (1,5), (0,6), (1,6); when all
        // are at their upper bounds, the work is done.
        uint32_t k = 0;
        while (k < count && current[k] == upper[k]) ++k;
        if (k == count) return;
        ++current[k];
        for (uint32_t r = 0; r < k; ++r) current[r] = lower[r];
    }
}
