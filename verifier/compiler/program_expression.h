#ifndef TESSEL_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H
#define TESSEL_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H

// A compiled expression that is a piece of byte code: an entry address in a
// shared Program, run on the state it is evaluated on.
//
// Most guards and many updates are one of a few short shapes: a constant, a
// conjunction of tests (a value or a comparison of two values, each a
// variable, a location or a constant, possibly negated; a clock test with
// constant operands; two tests joined by a plain AND, as a clock equality
// is), a row of assignments of constants. The first evaluation recognises
// them, and from then on they are computed directly, with the same values,
// the same reads and writes (in the same order, stopping where the code
// would jump) and the same errors at the same positions as a run of the
// code. On a symbolic state the cells whose storage is known (state
// variables, locations, clocks) are read without asking the cell, and a
// clock test reads the two zone entries whose offsets it keeps for the
// zone's dimension. Code that reaches one of these shapes only through
// calls of functions with fixed results (right() of a process's constant
// id) takes the shape with the results in it.

#include <cstdint>

#include "verifier/compiler/program.h"
#include "verifier/model/expression.h"

class Location;
class SymbolicState;
class Variable;

class ProgramExpression : public Expression {
  public:
    ProgramExpression(Program* program, int32_t start) : program(program), start(start) {
        // Until its shape is known, any code may be stores.
        tellsRefused = true;
    }

    void accept(ExpressionVisitor&) override {}
    // The value HALT leaves (0 when nothing is left on the stack below it).
    // Lets CannotEvaluateExpression pass.
    int32_t evaluate(PublicState* state) override;
    int32_t evaluateSymbolic(SymbolicState& state) override;
    // Tells an assignment out of range of the stores the code is recognised
    // as (after its first evaluation) instead of raising it.
    bool update(SymbolicState& state, RefusedAssignment& refused) override;
    // True for a constant (PUSH c; HALT).
    bool isStateIndependent() const override;

    Program* getProgram() const { return program.get(); }
    int32_t getStart() const { return start; }
    // Whether the code has one of the shapes computed without running it
    // (recognised on the first call of this or of evaluate).
    bool isComputedDirectly();

  private:
    enum class Shape : uint8_t {
        Unknown,
        // Anything else: the code is run.
        Code,
        // PUSH c; HALT
        Constant,
        // A term, then (COPY; JMPZ past the rest; term; AND) for each further
        // one; HALT. A term is a test, or two tests and AND. A test is
        // LID v [PUSH c | LID w; EQ, LT or LE] [NOT], or
        // PUSH i; PUSH j; PUSH c; CEXPR strict.
        Tests,
        // Tests with a single test.
        Test,
        // Tests with two terms of one test each (a && b).
        Both,
        // PUSH cell; PUSH value; STORE, then (POP; the same) for each further
        // one; HALT
        Stores,
        // Stores whose writes all cannot be refused.
        DirectStores,
    };
    static constexpr uint32_t kMaxParts = 6;

    // How an operand of a test is read on a symbolic state.
    enum class Read : uint8_t {
        // The value itself (a pushed constant).
        Constant,
        // The cell's evaluate.
        Cell,
        // Entry `index` of the state's variable vector.
        StateVariable,
        // 1 while process `index` is in `location`, else 0.
        Location,
    };
    struct Operand {
        Read read;
        // The constant, the cell, the state variable or the process.
        int32_t index;
        // The cell whose evaluate a run calls (-1 for a pushed constant) and
        // the address of the instruction that reads it.
        int32_t cell;
        int32_t address;
        const Location* location;
    };

    // What a test computes on a symbolic state, decided once its shape is
    // known: a state variable compared with a constant, a location test, a
    // clock test, or anything else (through the cells).
    enum class Kind : uint8_t {
        Other,
        VariableValue,
        VariableIsZero,
        VariableEqual,
        VariableNotEqual,
        VariableLess,
        VariableAtLeast,
        VariableAtMost,
        VariableGreater,
        InLocation,
        NotInLocation,
        Clock,
    };

    // One test or assignment: its operation (EQ, LT, LE, NOP for a value
    // alone, CEXPR or STORE) and its operands; errors carry the position of
    // `address` (CEXPR, STORE) or of the failing operand's reading.
    struct Part {
        Operation operation;
        Kind kind;
        bool negated;
        bool strict;
        // Joined to the next part by a plain AND: both are evaluated.
        bool paired;
        // STORE whose value is known to be taken: a state variable written
        // within its range, or a clock other than the reference set to 0.
        bool directStore;
        int32_t address;
        // Tests: left and right; CEXPR: i, j, c in their indices; STORE:
        // cell, value.
        Operand left;
        Operand right;
        int32_t clockConstant;
        // CEXPR on a zone of dimension `dimension`: the encoded bound and the
        // offsets of entries (i, j) and (j, i).
        int32_t bound;
        uint32_t forward;
        uint32_t backward;
    };

    Shape recognise();
    // Takes the shape recognised.
    void settle(Shape recognised);
    // Code that calls functions whose results are fixed (no parameters, no
    // jumps, nothing read but constants) and then tests or writes the state
    // as one of the shapes above does: that shape, with the calls' results
    // taken as constants. Code otherwise.
    Shape recogniseThroughCalls();
    // A STORE part whose write cannot be refused reads no cell.
    static void markDirectStore(Part& part, Variable* target);
    // The test at `at` into part k; the address after it, or -1.
    int32_t readTest(int32_t at, uint32_t k);
    // The term at `at` from part k on; the address after it, or -1.
    int32_t readTerm(int32_t at, uint32_t& k);
    Operand cellOperand(int32_t cell, int32_t address) const;
    static Kind kindOf(const Part& part);
    // Offsets of the clock tests for zones of dimension n; false (nothing
    // kept) when some test would fail there, which a run reports.
    bool prepareClockTests(uint32_t n);

    // The terms in order, as the jumps of the code skip them.
    template <typename State>
    int32_t conjunction(State state);
    // A test as a run computes it, on any state (null too).
    int32_t test(const Part& part, PublicState* state) const;
    int32_t read(const Operand& operand, PublicState* state) const;
    // The same on a symbolic state, reading storage directly; forced into
    // the entry points of the shapes below, which the link-time optimiser of
    // the whole server otherwise left calling it.
    [[gnu::always_inline]] int32_t test(const Part& part, SymbolicState& state);
    int32_t store(PublicState* state) const;
    // The stores in order, up to the first whose value is out of its
    // variable's range: its index, or partCount when every one was made.
    uint32_t storeInRange(PublicState* state) const;
    [[gnu::noinline]] int32_t store(SymbolicState& state) const;
    [[gnu::noinline]] int32_t storeAll(SymbolicState& state) const;
    [[gnu::noinline]] int32_t testFirst(SymbolicState& state);
    [[gnu::noinline]] int32_t testBoth(SymbolicState& state);
    [[gnu::noinline]] int32_t evaluateOtherwise(PublicState* state);

    ProgramRef program;
    int32_t start;
    Shape shape = Shape::Unknown;
    uint32_t partCount = 0;
    // The dimension the clock tests' offsets are for (0: none yet).
    uint32_t dimension = 0;
    Part parts[kMaxParts] = {};
};

#endif
