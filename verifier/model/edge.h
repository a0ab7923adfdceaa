#ifndef TESSEL_VERIFIER_MODEL_EDGE_H
#define TESSEL_VERIFIER_MODEL_EDGE_H

// One compiled transition of one process: source and target, the guard as a
// formula (which restricts zones) and as an expression (which only tests
// them), the synchronisation, the update, their source texts, and the
// channels, clocks and variables it touches. Filled once by the compiler,
// completed by Process::finalise, read-only afterwards.
//
// testGuard, constrainGuard, applyUpdate and collectResets let only
// CannotEvaluateExpression out (std::bad_alloc aside).

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/model/expression.h"
#include "verifier/model/model_element.h"
#include "verifier/model/reset_indicator.h"
#include "verifier/model/tctl_expression.h"

class Location;
class Process;
class PublicState;
class SymbolicState;

class Edge : public base::Object, public ModelElement {
  public:
    Edge();
    ~Edge() override;

    // The new references are taken before the old ones are dropped.
    void setGuard(ExpressionRef expression, TCTLExpressionRef formula, std::string text);
    void setSync(ExpressionRef expression, std::set<int32_t> ids, std::string text);
    void setUpdate(ExpressionRef expression, std::string text);
    // The edge keeps the written sets.
    void setVariableSets(const std::set<int32_t>& read, const std::set<int32_t>& written);
    void setClockSets(const std::set<int32_t>& read, const std::set<int32_t>& written);
    void setProcess(Process* owner) { process = owner; }

    // The guard holds on the state; its clock constraints are only tested.
    // Inline: the successor pipeline calls these once per edge it looks at.
    bool testGuard(PublicState& state) {
        return !guardExpression || guardExpression->evaluate(&state) != 0;
    }
    bool testGuard(SymbolicState& state) {
        return !guardExpression || guardExpression->evaluateSymbolic(state) != 0;
    }
    // The guard's formula on the state: restricts the zone; false when the
    // guard cannot hold.
    bool constrainGuard(PublicState& state) {
        return !guardFormula || guardFormula->evaluate(state);
    }
    // Runs the update, if any.
    void applyUpdate(PublicState& state) {
        if (updateExpression) updateExpression->evaluate(&state);
    }
    void applyUpdate(SymbolicState& state) {
        if (updateExpression) updateExpression->evaluateSymbolic(state);
    }
    // The same, telling an assignment out of range instead of raising it
    // where the update's form lets it (Expression::update): false then.
    bool applyUpdate(SymbolicState& state, RefusedAssignment& refused) {
        if (!updateExpression) return true;
        if (updateExpression->tellsRefusedAssignments()) {
            return updateExpression->update(state, refused);
        }
        updateExpression->evaluateSymbolic(state);
        return true;
    }
    // values[clock] becomes the last value the update assigns to each clock
    // (below count); the state and other entries stay as they are.
    template <typename T>
    void collectResets(PublicState& state, T* values, std::size_t count);

    void accept(ModelVisitor& visitor) override;
    // The transition line of the protocol: process index, " ", index + 1, "\n".
    std::ostream& printIds(std::ostream& out) const;
    // P.A->P.B { guard, sync, update } after `tabs` tabs, and `tabs` more
    // after the brace; no line end.
    std::ostream& printDebug(std::ostream& out, int tabs) const;
    // Never to be used: raises Bug.
    [[noreturn]] void print() const;

    std::string guardText;
    std::string syncText;
    std::string updateText;
    Location* source = nullptr;
    Location* target = nullptr;
    Process* process = nullptr;
    // Position of its template edge in the template: the edges made from
    // one select edge share it.
    int32_t index = 0;
    // Position in the process's edge list, its own among those edges; set
    // by Process::setEdges.
    int32_t position = 0;
    // +id for a send, -id for a receive, 0 without synchronisation.
    ExpressionRef syncExpression;
    TCTLExpressionRef guardFormula;
    ExpressionRef guardExpression;
    ExpressionRef updateExpression;
    // Every signed channel id the synchronisation may name.
    std::set<int32_t> channelIds;
    std::set<int32_t> clocksWritten;
    std::set<int32_t> variablesWritten;
    // The interned transitions this edge begins, as ConstEdgeArray::intern
    // found them: the edge alone (null until then), and the edge with each of
    // its first few partners.
    ConstEdgeArray internedAlone{nullptr};
    std::vector<std::pair<Edge*, ConstEdgeArray>> internedPairs;
};

template <typename T>
void Edge::collectResets(PublicState& state, T* values, std::size_t count) {
    if (!updateExpression) return;
    ResetIndicator<T> indicator(state, values, count);
    updateExpression->evaluate(&indicator);
}

#endif
