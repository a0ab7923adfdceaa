#ifndef TESSEL_TESTS_VERIFIER_MODEL_NETWORK_BUILDER_H
#define TESSEL_TESTS_VERIFIER_MODEL_NETWORK_BUILDER_H

// Small networks built in memory, with hand-written expressions standing in
// for compiled byte code, and a fixture that gives every test fresh global
// tables.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dbm/bound.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/constant.h"
#include "verifier/model/edge.h"
#include "verifier/model/expression.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/public_state.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/tctl_expression_adaptor.h"
#include "verifier/model/variable_info.h"

namespace testnet {

// The value of an ordinary variable.
class VariableValue : public Expression {
  public:
    explicit VariableValue(int32_t index) : index(index) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override { return state->getVariables()[index]; }

  private:
    int32_t index;
};

// variable := value; yields the value.
class AssignVariable : public Expression {
  public:
    AssignVariable(int32_t index, ExpressionRef value) : index(index), value(std::move(value)) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override {
        const int32_t v = value->evaluate(state);
        state->getVariables()[index] = v;
        return v;
    }

  private:
    int32_t index;
    ExpressionRef value;
};

// clock := value.
class ResetClock : public Expression {
  public:
    ResetClock(int32_t clock, int32_t value) : clock(clock), value(value) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override {
        state->assignClock(clock, value);
        return value;
    }

  private:
    int32_t clock;
    int32_t value;
};

// Always fails, as a division by zero would.
class Failing : public Expression {
  public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override {
        throw CannotEvaluateExpression("Division by zero", 10, 20);
    }
};

// Writes its name into a log and yields its value.
class Logged : public Expression {
  public:
    Logged(std::string name, int32_t value, std::vector<std::string>* log)
        : name(std::move(name)), value(value), log(log) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override {
        log->push_back(name);
        return value;
    }

  private:
    std::string name;
    int32_t value;
    std::vector<std::string>* log;
};

// A guard as the byte code tests it: the formula holds on a copy of the
// state, whose own zone stays as it was.
class GuardTest : public Expression {
  public:
    explicit GuardTest(TCTLExpressionRef formula) : formula(std::move(formula)) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override {
        SymbolicState* symbolic = state->getSymbolicState();
        if (symbolic == nullptr) return formula->evaluate(*state) ? 1 : 0;
        SymbolicState* copy = SymbolicState::clone(symbolic);
        bool holds = false;
        try {
            holds = formula->evaluate(*copy);
        } catch (...) {
            SymbolicState::release(copy);
            throw;
        }
        SymbolicState::release(copy);
        return holds ? 1 : 0;
    }

  private:
    TCTLExpressionRef formula;
};

inline ExpressionRef constant(int32_t value) {
    return ExpressionRef(new Constant(value));
}

// x_i - x_j < c (strict) or <= c, with constant operands.
inline ClockConstraint constraint(int32_t i, int32_t j, int32_t c, bool strict) {
    return ClockConstraint(constant(i), constant(j), constant(c), strict, {i}, {j}, c, c);
}

inline TCTLExpressionRef clocks(std::initializer_list<ClockConstraint> constraints) {
    auto it = constraints.begin();
    auto* formula = new ClockExpr(*it);
    for (++it; it != constraints.end(); ++it) formula->addConstraints(ClockExpr(*it));
    return TCTLExpressionRef(formula);
}

inline TCTLExpressionRef data(ExpressionRef expression) {
    return TCTLExpressionRef(new TCTLExpressionAdaptor(std::move(expression)));
}

// Builds a System: processes with their locations and edges, finalised.
class NetworkBuilder {
  public:
    explicit NetworkBuilder(uint32_t locationCount) : system(new System(locationCount)) {}

    Process* process(const std::string& name, int32_t locationCount) {
        auto* p = new Process(locationCount, name);
        system->addProcess(p);
        return p;
    }

    Location* location(Process* p, int32_t number, const std::string& name,
                       TCTLExpressionRef invariant = {}, bool committed = false,
                       bool urgent = false) {
        Location* l = system->locations.add(p->index, number, name, committed, urgent);
        if (invariant) l->setInvariant(invariant, "inv");
        p->setLocation(number, l);
        if (p->initial == nullptr) p->initial = l;
        return l;
    }

    // sync: +id send, -id receive, 0 none.
    Edge* edge(Process* p, Location* from, Location* to, TCTLExpressionRef guard = {},
               int32_t sync = 0, ExpressionRef update = {}) {
        auto* e = new Edge();
        e->source = from;
        e->target = to;
        std::vector<base::Ref<Edge>>& list = edges[p];
        e->index = static_cast<int32_t>(list.size());
        if (!guard) guard = data(constant(1));
        e->setGuard(ExpressionRef(new GuardTest(guard)), guard, "guard");
        e->setSync(constant(sync), sync == 0 ? std::set<int32_t>{} : std::set<int32_t>{sync},
                   sync == 0 ? "tau" : "sync");
        if (update) e->setUpdate(update, "update");
        list.emplace_back(e);
        return e;
    }

    base::Ref<System> finish() {
        for (auto& [p, list] : edges) p->setEdges(list);
        system->finalise();
        return system;
    }

    base::Ref<System> system;

  private:
    std::map<Process*, std::vector<base::Ref<Edge>>> edges;
};

// Releases a state when the test lets go of it; declare the System first.
struct ReleaseState {
    void operator()(SymbolicState* state) const { SymbolicState::release(state); }
};
using StatePtr = std::unique_ptr<SymbolicState, ReleaseState>;

// The entry (i, j) of a state's zone.
inline dbm_bound_t entry(const SymbolicState& state, uint32_t i, uint32_t j) {
    const uint32_t n = static_cast<uint32_t>(state.zone[0]);
    return state.zone[1 + i * n + j];
}

// Fresh global tables for every test, with the reference clock.
class VerifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clearTables();
        ClockInfo::add("t(0)");
    }
    void TearDown() override { clearTables(); }

    static void clearTables() {
        ClockInfo::clear();
        VariableInfo::ordinary().clear();
        VariableInfo::meta().clear();
        ChannelInfo::clear();
        tauClockIndex = -1;
        SymbolicState::setCostFunction(nullptr);
    }
};

}  // namespace testnet

#endif
