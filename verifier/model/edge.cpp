/*
 * Takes in the compiled parts of a transition and writes the edge out in two text forms. Guard,
 * synchronisation and update each arrive with their source text in one call, so expression and
 * text are replaced together. printIds identifies the edge by numbers, while printDebug shows the
 * stored texts; both cope with an edge whose process is unset.
 */
#include "verifier/model/edge.h"

#include <ostream>
#include <utility>

#include "verifier/model/bug.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/public_state.h"

Edge::Edge() = default;

Edge::~Edge() = default;

void Edge::setGuard(ExpressionRef expression, TCTLExpressionRef formula, std::string text) {
    guardExpression = std::move(expression);
    guardFormula = std::move(formula);
    guardText = std::move(text);
}

void Edge::setSync(ExpressionRef expression, std::set<int32_t> ids, std::string text) {
    syncExpression = std::move(expression);
    channelIds = std::move(ids);
    syncText = std::move(text);
}

void Edge::setUpdate(ExpressionRef expression, std::string text) {
    updateExpression = std::move(expression);
    updateText = std::move(text);
}

void Edge::setVariableSets(const std::set<int32_t>&, const std::set<int32_t>& written) {
    variablesWritten = written;
}

void Edge::setClockSets(const std::set<int32_t>&, const std::set<int32_t>& written) {
    clocksWritten = written;
}

void Edge::accept(ModelVisitor& visitor) {
    visitor.visitEdge(this);
}

std::ostream& Edge::printIds(std::ostream& out) const {
    // Without a process the first number is -1. Addition binds tighter than <<, so process 2 with
    // index 0 gives "2 1".
    return out << (process != nullptr ? process->index : -1) << " " << index + 1 << "\n";
}

std::ostream& Edge::printDebug(std::ostream& out, int tabs) const {
    // A negative count cast to size_t would ask for a huge string, so it becomes 0.
    const std::string indent(tabs > 0 ? static_cast<std::size_t>(tabs) : 0, '\t');
    const std::string processName = process != nullptr ? process->name : std::string();
    out << indent << processName << "." << (source != nullptr ? source->name : "") << "->"
        << processName << "." << (target != nullptr ? target->name : "") << " { " << indent;
    return out << guardText << ", " << syncText << ", " << updateText << " }";
}

void Edge::print() const {
    throw Bug("Edge::print() should NOT be used !!");
}
