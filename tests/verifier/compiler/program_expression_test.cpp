// Guards and updates computed without their byte code on symbolic states:
// every direct form must give what a run of the code gives (value, error and
// its position, variables and zone afterwards), on zones of more than one
// dimension, and code that only nearly has such a form must be run.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/verifier/compiler/vm_fixture.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/model/region.h"

namespace {

using vmtest::assemble;
using vmtest::Instruction;
using O = Operation;
using Code = std::vector<Instruction>;

// What one evaluation did: its value or error, and the state afterwards.
struct Outcome {
    int32_t value = 0;
    std::string error;
    QAMO::position_t at;
    std::vector<int32_t> variables;
    std::vector<Location*> locations;
    std::vector<int32_t> zone;
    int32_t staticCell = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "value " << o.value << " error '" << o.error << "' at " << o.at.start << " vars";
    for (int32_t v : o.variables) out << ' ' << v;
    out << " zone";
    for (int32_t b : o.zone) out << ' ' << b;
    return out << " static " << o.staticCell;
}

// Cells of the programs below.
enum Cell : int32_t {
    kFortyTwo,   // the constant 42
    kA,          // a in [0, 10]
    kB,          // b in [-5, 5]
    kInA,        // P in its location A
    kInB,        // P in its location B
    kX,          // clock 1
    kY,          // clock 2
    kStatic,     // a static cell in [0, 3]
    kReference,  // clock 0
    kEntry,      // the constant 0: the entry address of a function
    kLink,       // the function's return link
    kResult,     // a call site's result slot in [0, 10]
};

// Pieces of code; addresses are patched in by the test: a JMPZ to -1 jumps
// to the final HALT, one to -2 - k to the k-th COPY.
Code test(int32_t cell, O op, int32_t c, uint32_t at = 0) {
    return {{O::LID, {cell}, at}, {O::PUSH, {c}}, {op}};
}
Code cells(int32_t left, O op, int32_t right, uint32_t at = 0) {
    return {{O::LID, {left}, at}, {O::LID, {right}, at + 1}, {op}};
}
Code value(int32_t cell, uint32_t at = 0) {
    return {{O::LID, {cell}, at}};
}
Code negated(Code code) {
    code.push_back({O::NOT});
    return code;
}
// x_i - x_j < c (strict) or <= c.
Code clock(int32_t i, int32_t j, int32_t c, int32_t strict, uint32_t at = 0) {
    return {{O::PUSH, {i}}, {O::PUSH, {j}}, {O::PUSH, {c}}, {O::CEXPR, {strict}, at}};
}
// first && second, the jump to `target`.
Code both(Code first, const Code& second, int32_t target = -1) {
    first.push_back({O::COPY});
    first.push_back({O::JMPZ, {target}});
    first.insert(first.end(), second.begin(), second.end());
    first.push_back({O::AND});
    return first;
}
// Both evaluated, then AND (how a clock equality is compiled).
Code pair(Code first, const Code& second) {
    first.insert(first.end(), second.begin(), second.end());
    first.push_back({O::AND});
    return first;
}
Code assign(int32_t cell, int32_t v, uint32_t at = 0) {
    return {{O::PUSH, {cell}}, {O::PUSH, {v}}, {O::STORE, {}, at}};
}
Code then(Code first, const Code& second) {
    first.push_back({O::POP});
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A call of the function at address 0 whose result goes to kResult, then
// the result's value; and the function: it writes `body`'s value into the
// slot its return link names.
Code call(uint32_t at = 0) {
    return {{O::PUSH, {kLink}},  {O::PUSH, {kResult}}, {O::STORE}, {O::POP},
            {O::PUSH, {kEntry}}, {O::CALL, {}, at},    {O::LID, {kResult}}};
}
Code returning(const Code& body) {
    Code c = {{O::LID, {kLink}}};
    c.insert(c.end(), body.begin(), body.end());
    c.push_back({O::STORE});
    c.push_back({O::RETURN});
    return c;
}
// (3 + 4) % 6, as a process's constant index plus one modulo a count.
Code one() {
    return {{O::PUSH, {3}}, {O::PUSH, {4}}, {O::PLUS}, {O::PUSH, {6}}, {O::MOD}};
}
// Element `call()` of the two cells a and b: b when the call gives 1.
Code element(uint32_t at = 0) {
    Code c = {{O::PUSH, {kA}}};
    const Code called = call();
    c.insert(c.end(), called.begin(), called.end());
    c.push_back({O::ARRAY, {2, 1}, at});
    return c;
}
Code loaded(Code code, uint32_t at = 0) {
    code.push_back({O::LOAD, {}, at});
    return code;
}
Code compared(Code code, O op, int32_t c) {
    code.push_back({O::PUSH, {c}});
    code.push_back({op});
    return code;
}
Code assignedTo(Code target, int32_t v, uint32_t at = 0) {
    target.push_back({O::PUSH, {v}});
    target.push_back({O::STORE, {}, at});
    return target;
}

struct Case {
    Code code;
    bool direct;
    // A function the code calls, placed before it at address 0.
    Code function = {};
};

class DirectForms : public testnet::VerifierTest {
  protected:
    void SetUp() override {
        VerifierTest::SetUp();
        savedSwitch = disableOptimiser();
        disableOptimiser() = true;
        ClockInfo::add("x");
        ClockInfo::add("y");
        VariableInfo::ordinary().add("a", 0, 10, 1);
        VariableInfo::ordinary().add("b", -5, 5, 2);
        system = makeSystem();
        locationA = system->locations.at(0);
        locationB = system->locations.at(1);

        table = new VariableTable();
        table->addConstant(42);
        table->addVariable(0);
        table->addVariable(1);
        table->addLocation(0, locationA);
        table->addLocation(0, locationB);
        table->addClock(1);
        table->addClock(2);
        table->addStatic("s", 0, 3);
        table->addClock(0);
        table->addConstant(0);
        table->addStatic("return", INT32_MIN, INT32_MAX);
        table->addStatic("return value", 0, 10);
    }
    void TearDown() override {
        disableOptimiser() = savedSwitch;
        VerifierTest::TearDown();
    }

    // P with locations A and B, Q with C, over the clocks there are now.
    static base::Ref<System> makeSystem() {
        testnet::NetworkBuilder net(3);
        Process* p = net.process("P", 2);
        net.location(p, 0, "A");
        net.location(p, 1, "B");
        Process* q = net.process("Q", 1);
        net.location(q, 0, "C");
        return net.finish();
    }

    // States of the system with zones of both kinds of clock tests: x = y =
    // 0; x = y after a delay; x reset after the delay and y <= 7; the same
    // with x >= 3, and with x > 3; each with other values and locations.
    std::vector<testnet::StatePtr> states(System& on) {
        std::vector<testnet::StatePtr> result;
        testnet::StatePtr zero(on.getInitialState());
        testnet::StatePtr delayed(SymbolicState::clone(zero.get()));
        delayed->delay();
        testnet::StatePtr reset(SymbolicState::clone(delayed.get()));
        reset->assignClock(1, 0);
        reset->delay();
        const int32_t yAtMost7[] = {2, 0, 2 * 7 + 1};
        reset->constrain(yAtMost7, 1);
        testnet::StatePtr late(SymbolicState::clone(reset.get()));
        const int32_t xAtLeast3[] = {0, 1, -2 * 3 + 1};
        late->constrain(xAtLeast3, 1);
        testnet::StatePtr after(SymbolicState::clone(reset.get()));
        const int32_t xAbove3[] = {0, 1, -2 * 3};
        after->constrain(xAbove3, 1);
        const int32_t values[][2] = {{1, 2}, {0, -5}, {10, 5}, {3, 0}};
        for (SymbolicState* zone :
             {zero.get(), delayed.get(), reset.get(), late.get(), after.get()}) {
            for (const auto& v : values) {
                for (Location* in : {locationA, locationB}) {
                    testnet::StatePtr state(SymbolicState::clone(zone));
                    state->getVariables()[0] = v[0];
                    state->getVariables()[1] = v[1];
                    state->setLocation(0, in);
                    result.push_back(std::move(state));
                }
            }
        }
        return result;
    }

    // The function, then the code with its jumps patched and a final HALT;
    // `start` is where the code begins.
    base::Ref<Program> program(const Code& code, const Code& function, int32_t& start) {
        base::Ref<Program> result(new Program(table.get()));
        for (const Instruction& i : function) assemble(*result, {i});
        start = static_cast<int32_t>(result->size());
        std::vector<int32_t> copies;
        for (const Instruction& i : code) {
            if (i.operation == O::COPY) copies.push_back(static_cast<int32_t>(result->size()));
            assemble(*result, {i});
        }
        const auto halt = static_cast<int32_t>(result->size());
        assemble(*result, {{O::HALT}});
        for (int32_t at = start; at + 1 < halt; ++at) {
            if (result->getCode(at) != opcode(O::JMPZ)) continue;
            const int32_t target = result->getCode(at + 1);
            if (target == -1) result->patch(at + 1, halt);
            if (target <= -2) result->patch(at + 1, copies.at(static_cast<size_t>(-2 - target)));
            at += 1;
        }
        return result;
    }

    // How an outcome is computed: by a run of the code, or by the
    // expression asked as a public state or as a symbolic one.
    enum class Entry { Run, Evaluate, Symbolic };

    // On a copy of the state, or on the state itself where nothing is
    // written (a copy has the dimension of the clocks there are now).
    Outcome outcome(ProgramExpression& expression, Entry entry, SymbolicState& on, bool copy) {
        Program& code = *expression.getProgram();
        testnet::StatePtr copied(copy ? SymbolicState::clone(&on) : nullptr);
        SymbolicState* state = copy ? copied.get() : &on;
        table->at(kStatic)->setValue(nullptr, 1);
        Outcome result;
        try {
            if (entry == Entry::Evaluate) {
                result.value = expression.evaluate(state);
            } else if (entry == Entry::Symbolic) {
                result.value = expression.evaluateSymbolic(*state);
            } else {
                const int32_t top = code.run(state, expression.getStart());
                result.value = top == 0 ? 0 : code.getStackWord(top);
            }
        } catch (const CannotEvaluateExpression& e) {
            result.error = e.what();
            result.at = e.getPosition();
        }
        const int32_t* variables = state->getVariables();
        result.variables.assign(variables, variables + 2);
        result.locations.assign(state->locations(), state->locations() + 2);
        const uint32_t n = region::dimension(state->zone);
        result.zone.assign(region::matrix(state->zone), region::matrix(state->zone) + n * n);
        result.staticCell = table->at(kStatic)->evaluate(nullptr);
        return result;
    }

    // Every case on every state, one expression per case kept across them.
    void check(const std::vector<Case>& cases,
               std::vector<base::Ref<ProgramExpression>>& expressions,
               const std::vector<testnet::StatePtr>& states, bool copy) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            if (expressions.size() == k) {
                int32_t start = 0;
                base::Ref<Program> code = program(cases[k].code, cases[k].function, start);
                expressions.emplace_back(new ProgramExpression(code.get(), start));
                EXPECT_EQ(expressions[k]->isComputedDirectly(), cases[k].direct) << "case " << k;
            }
            ProgramExpression& direct = *expressions[k];
            for (std::size_t s = 0; s < states.size(); ++s) {
                const Outcome run = outcome(direct, Entry::Run, *states[s], copy);
                for (Entry entry : {Entry::Evaluate, Entry::Symbolic}) {
                    EXPECT_EQ(outcome(direct, entry, *states[s], copy), run)
                        << "case " << k << " state " << s << " dimension "
                        << region::dimension(states[s]->zone)
                        << (entry == Entry::Symbolic ? " as a symbolic state" : "");
                }
            }
        }
    }

    base::Ref<System> system;
    base::Ref<VariableTable> table;
    Location* locationA = nullptr;
    Location* locationB = nullptr;
    bool savedSwitch = false;
};

TEST_F(DirectForms, TestsGiveWhatTheirCodeGives) {
    const std::vector<Case> cases = {
        // Variables against constants, every comparison and its negation.
        {test(kA, O::EQ, 1), true},
        {test(kB, O::LT, 0), true},
        {test(kB, O::LE, 2), true},
        {negated(test(kA, O::EQ, 0)), true},
        {negated(test(kB, O::LT, 0)), true},
        {negated(test(kA, O::LE, 3)), true},
        // A value alone and negated; locations.
        {value(kB), true},
        {negated(value(kA)), true},
        {value(kInA), true},
        {negated(value(kInB)), true},
        // Through the cells: two variables, a constant cell, a static cell,
        // a location compared.
        {cells(kA, O::LT, kB), true},
        {cells(kFortyTwo, O::EQ, kA), true},
        {test(kStatic, O::EQ, 1), true},
        {negated(cells(kInA, O::EQ, kInB)), true},
        // Clock tests: upper and lower bounds, strict or not, a difference,
        // and an equality (both evaluated).
        {clock(1, 0, 3, 0), true},
        {clock(0, 1, -3, 1), true},
        {clock(2, 1, 7, 1), true},
        {clock(1, 2, 0, 0), true},
        {clock(1, 0, 0, 1), true},
        {clock(0, 1, -7, 1), true},
        {clock(0, 1, -7, 0), true},
        {pair(clock(1, 0, 0, 0), clock(0, 1, 0, 0)), true},
        {pair(clock(2, 0, 7, 0), clock(0, 2, -7, 0)), true},
        // Conjunctions: the first term's own value when alone; later terms
        // skipped after a 0; a jump to a later group.
        {both(value(kB), test(kA, O::LE, 3)), true},
        {both(clock(0, 1, -3, 1), test(kA, O::EQ, 3)), true},
        {both(test(kA, O::LT, 5), pair(clock(2, 0, 7, 0), clock(0, 2, -7, 0))), true},
        {both(pair(clock(1, 0, 0, 0), clock(0, 1, 0, 0)), value(kInA)), true},
        {both(both(test(kA, O::LE, 3, 10), negated(value(kInB)), -3), test(kB, O::EQ, 0)), true},
        // Failing tests: a clock or a constant out of range; a clock
        // failing in the second of a pair and after a true first term.
        {clock(3, 0, 1, 0, 20), true},
        {clock(1, 0, 1 << 28, 0, 21), true},
        {pair(clock(1, 0, 1, 0, 22), clock(0, 9, 1, 0, 23)), true},
        {both(test(kA, O::LE, 10), clock(-1, 0, 1, 1, 24)), true},
        // Near misses, run as code: a jump into the middle of a test; a
        // second test not joined by AND; a test with arithmetic after it;
        // a clock test negated; too many terms.
        {both(test(kA, O::EQ, 1), test(kB, O::EQ, 2), 10), false},
        {[] {
             Code c = test(kA, O::EQ, 1);
             c.push_back({O::COPY});
             c.push_back({O::JMPZ, {-1}});
             Code second = test(kB, O::EQ, 5);
             c.insert(c.end(), second.begin(), second.end());
             return c;
         }(),
         false},
        {[] {
             Code c = value(kA);
             c.push_back({O::PUSH, {2}});
             c.push_back({O::PLUS});
             return c;
         }(),
         false},
        {negated(clock(1, 0, 3, 0)), false},
        {[] {
             Code c = test(kA, O::LE, 10);
             for (int32_t bound = 9; bound > 3; --bound) c = both(c, test(kA, O::LE, bound));
             return c;
         }(),
         false},
    };
    std::vector<base::Ref<ProgramExpression>> expressions;
    const std::vector<testnet::StatePtr> narrow = states(*system);
    check(cases, expressions, narrow, false);
    // With a third clock: the clock tests' offsets follow the dimension,
    // index 3 is valid there only, and back on the first zones again.
    ClockInfo::add("z");
    base::Ref<System> wider = makeSystem();
    check(cases, expressions, states(*wider), false);
    check(cases, expressions, narrow, false);
}

TEST_F(DirectForms, StoresGiveWhatTheirCodeGives) {
    const std::vector<Case> cases = {
        {assign(kA, 7), true},
        {assign(kB, -5), true},
        {assign(kX, 0), true},
        {then(assign(kY, 0), assign(kX, 0)), true},
        {then(assign(kA, 0), then(assign(kX, 0), assign(kB, 3))), true},
        // Asked of the cell: a clock set to another value, the reference
        // clock, a static cell; refused writes after one that stays made.
        {assign(kX, 5), true},
        {assign(kReference, 0), true},
        {assign(kStatic, 3), true},
        {then(assign(kA, 4), assign(kB, 6, 30)), true},
        {then(assign(kY, 0), assign(kX, -1, 31)), true},
        {then(assign(kStatic, 2), assign(kStatic, 4, 32)), true},
        {then(assign(kA, 11, 33), assign(kB, 0)), true},
    };
    std::vector<base::Ref<ProgramExpression>> expressions;
    check(cases, expressions, states(*system), true);
}

TEST_F(DirectForms, CallsOfFixedResultsGiveWhatTheirCodeGives) {
    const Code returnsOne = returning(one());
    const std::vector<Case> cases = {
        // Guards through the call's result: a cell alone, negated,
        // compared; a result that is a constant.
        {loaded(element(), 40), true, returnsOne},
        {negated(loaded(element(), 41)), true, returnsOne},
        {compared(loaded(element(), 42), O::LT, 3), true, returnsOne},
        {negated(compared(loaded(element()), O::EQ, -5)), true, returnsOne},
        {compared(call(), O::EQ, 1), true, returnsOne},
        {loaded(element()), true, returning({{O::PUSH, {0}}})},
        // Updates: writes of constants through the result, with a clock
        // reset after; a refused write still reports where it is.
        {then(assignedTo(element(), 4), assign(kX, 0)), true, returnsOne},
        {then(assign(kA, 2), assignedTo(element(), 0)), true, returning({{O::PUSH, {0}}})},
        {assignedTo(element(), 9, 43), true, returnsOne},
        {then(assign(kX, 0), assignedTo(element(), 11, 44)), true, returning({{O::PUSH, {0}}})},
        // Run as code: the function divides by zero, gives an index out of
        // range or a result its slot refuses, reads a variable or a static
        // cell, writes a static cell, reads a cell it drops; the guard uses
        // the cell it reads in arithmetic or twice.
        {loaded(element(), 45), false,
         returning({{O::PUSH, {1}}, {O::PUSH, {0}}, {O::MOD, {}, 46}})},
        {loaded(element(47)), false, returning({{O::PUSH, {2}}})},
        {loaded(element()), false, returning({{O::PUSH, {11}}})},
        {loaded(element()), false, returning({{O::LID, {kA}}})},
        {loaded(element()), false, returning({{O::LID, {kStatic}}})},
        {loaded(element()), false,
         {{O::PUSH, {kStatic}}, {O::PUSH, {2}}, {O::STORE}, {O::POP}, {O::LID, {kLink}},
          {O::PUSH, {1}}, {O::STORE}, {O::RETURN}}},
        {loaded(element()), false,
         {{O::LID, {kA}}, {O::POP}, {O::LID, {kLink}}, {O::PUSH, {1}}, {O::STORE}, {O::RETURN}}},
        {compared(loaded(element()), O::PLUS, 1), false, returnsOne},
        {[&] {
             Code c = loaded(element());
             c.push_back({O::LID, {kA}});
             c.push_back({O::LT});
             return c;
         }(),
         false, returnsOne},
    };
    std::vector<base::Ref<ProgramExpression>> expressions;
    check(cases, expressions, states(*system), true);
}

}  // namespace
