#ifndef TESSEL_VERIFIER_COMPILER_PROGRAM_H
#define TESSEL_VERIFIER_COMPILER_PROGRAM_H

// The byte code of one compilation: every guard, invariant, update, state
// predicate part, function body and compile-time constant of a model, in one
// vector of 32-bit words, with the source position of every word.
//
// The code runs on a stack machine whose top element lives in an
// accumulator. All storage is reached through the cells of the
// compilation's VariableTable, by index; the machine itself touches a state
// only for the clock-constraint test (CEXPR).
//
// Emission (the compiler's interface) appends one instruction at a time and
// lets the peephole optimiser rewrite the instructions emitted since the
// last barrier (its window); label and reserve set barriers so that nothing
// is ever combined across a jump target.
//
// A run allocates nothing: the stack is sized while code is emitted from an
// estimate of the depth any run can reach, and every push and pop is still
// checked against the stack's bounds.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <vector>

#include "base/object.h"
#include "model/position.h"
#include "verifier/compiler/operation.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/value_set.h"

class PublicState;

class Program : public base::Object {
  public:
    static constexpr uint32_t kInitialStackCapacity = 1024;

    // Shares the table; empty code, a stack of 1024 words, estimate 1.
    explicit Program(VariableTable* table);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() override;

    // Appends one instruction whose words all carry `position`; the number
    // of operands must be the operation's operand count (Bug "Wrong number of
    // operands" otherwise). Grows the depth estimate and the stack, ends the
    // optimiser's window after HALT and runs the optimiser unless it is
    // disabled.
    void emit(QAMO::position_t position, Operation operation);
    void emit(QAMO::position_t position, Operation operation, int32_t operand);
    void emit(QAMO::position_t position, Operation operation, int32_t first, int32_t second);

    static uint32_t operandCount(int32_t operation) { return ::operandCount(operation); }

    // Ends the window and returns the address the next instruction will
    // start at: every jump target is taken through here.
    int32_t label();
    // Ends the window, emits `count` NOPs at `position` and returns the
    // address of the first, for code patched in later.
    int32_t reserve(QAMO::position_t position, uint32_t count);
    // Overwrites one code word; its position stays.
    void patch(int32_t address, int32_t word) { code.at(static_cast<uint32_t>(address)) = word; }
    int32_t& getCode(int32_t address) { return code.at(static_cast<uint32_t>(address)); }
    int32_t getCode(int32_t address) const { return code.at(static_cast<uint32_t>(address)); }
    QAMO::position_t getPosition(int32_t address) const {
        return positions.at(static_cast<uint32_t>(address));
    }
    // Number of code words.
    uint32_t size() const { return static_cast<uint32_t>(code.size()); }
    // Cuts the code back to `address` words and drops the window's entries
    // from there on. The depth estimate stays.
    void truncate(int32_t address);

    // What the program holds at one point of its emission.
    struct Mark {
        uint32_t size;
        uint32_t depthEstimate;
        uint32_t stackCapacity;
    };
    Mark mark() const { return Mark{size(), depthEstimate, stackCapacity}; }
    // Back to the mark: the code emitted since goes, and the depth estimate
    // and the stack are what they were then (the stack keeps its size when
    // there is no memory for the smaller one). Code emitted since must not
    // run again. Never throws, so that it can undo work an exception
    // interrupted.
    void rollBack(const Mark& mark) noexcept;

    // Runs from `start` until HALT and returns the stack index where HALT
    // stored the accumulator. The state may be null for code that reads no
    // state. Run-time errors raise CannotEvaluateExpression with the
    // position of the failing instruction; assignments made before stay
    // made. Runs on one program must not overlap.
    int32_t run(PublicState* state, int32_t start);
    // A word of the stack as the last run left it (the result of a run is the
    // word at the index run returned).
    int32_t getStackWord(int32_t index) const;
    // What CEXPR computes: 1 when some valuation of the state's zone satisfies
    // x_i - x_j < c (strict) or <= c, and 1 as well without a zone to ask;
    // errors at `position`.
    static int32_t testClockConstraint(PublicState* state, int32_t i, int32_t j, int32_t c,
                                       bool strict, QAMO::position_t position);

    // The listing of the whole code, one line per instruction.
    void print(std::ostream& out) const;
    // The listing line of the instruction at `address`.
    void printInstruction(std::ostream& out, int32_t address) const;

#ifdef TESSEL_CHECK_BOUND_VALUES
    // The values the stored-value analysis gave the bound that the
    // clock-constraint test at `address` compares with (negated when the
    // code negates the bound), checked whenever the test runs
    // (bound_value_check.h); truncating the code drops what it noted.
    void noteBoundValues(int32_t address, std::shared_ptr<const ValueSet> values, bool negated,
                         QAMO::position_t position);
    void checkBound(int32_t address, int32_t bound) const;
#endif

    VariableTable* getVariableTable() const { return variableTable.get(); }
    uint32_t getDepthEstimate() const { return depthEstimate; }
    uint32_t getStackCapacity() const { return stackCapacity; }
    // Addresses of the instructions emitted since the last barrier, oldest
    // first; consecutive instructions.
    const std::vector<int32_t>& getWindow() const { return window; }
    void clearWindow() { window.clear(); }

  private:
    void append(QAMO::position_t position, Operation operation, const int32_t* operands,
                uint32_t count);

    base::Ref<VariableTable> variableTable;
    std::vector<int32_t> code;
    std::vector<QAMO::position_t> positions;
    std::unique_ptr<int32_t[]> stack;
    uint32_t stackCapacity = kInitialStackCapacity;
    uint32_t depthEstimate = 1;
    std::vector<int32_t> window;
#ifdef TESSEL_CHECK_BOUND_VALUES
    struct NotedBound {
        std::shared_ptr<const ValueSet> values;
        bool negated;
        QAMO::position_t position;
    };
    std::map<int32_t, NotedBound> notedBounds;
#endif
};

using ProgramRef = base::Ref<Program>;

#endif
