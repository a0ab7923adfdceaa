#ifndef TESSEL_VERIFIER_COMPILER_COMPILER_H
#define TESSEL_VERIFIER_COMPILER_COMPILER_H

// The model compiler: turns a parsed, type-checked model into the verifier's
// network of processes, locations and edges, with byte code for every guard,
// invariant, update and function and state formulas for clock conditions.
// After compile() the compiler keeps its program, variable table, analyser
// and scope tree, so that the predicates of later queries compile into the
// same program and resolve in the same scopes (compilePredicate), and are
// taken out again once used (mark, rollBack).
//
// Model errors found while compiling are CompileError with the offending
// text's position; conditions a checked model cannot produce raise Bug.
//
// The operations are grouped by concern in separate sources:
//   expression_emitter.cpp     byte code of expressions
//   call_emitter.cpp           byte code of function calls
//   compiled_expressions.cpp   stand-alone compiled expressions
//   clock_guards.cpp           clock constraints, clock guards, progress
//                              measures, the limit on clock constants
//   statements.cpp             function bodies
//   predicate_compiler.cpp     state formulas
//   variable_declarations.cpp  slots and global tables, locations
//   constant_evaluation.cpp    values at compile time, shared constants
//   layout.cpp                 shapes, initial values, static slots
//   function_compiler.cpp      function frames, channel priorities
//   edge_compiler.cpp          edges
//   process_instantiation.cpp  processes, process sets, selects
//   compile_driver.cpp         the whole compilation and its dumps
//   store_recording.cpp        the stores of the compiled code, described
//                              to the stored-value analysis
//   guarded_reads.cpp          reads in an edge's update that its guard
//                              bounds, for that analysis

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "model/declarations.h"
#include "model/edge.h"
#include "model/expression.h"
#include "model/range.h"
#include "model/statement_visitor.h"
#include "model/template.h"
#include "model/timed_automata_system.h"
#include "verifier/compiler/cell.h"
#include "verifier/compiler/constant_evaluator.h"
#include "verifier/compiler/member_widths.h"
#include "verifier/compiler/operation.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/scalar_info.h"
#include "verifier/compiler/stored_values.h"
#include "verifier/compiler/symbol.h"
#include "verifier/model/expression.h"
#include "verifier/model/reachable_values.h"
#include "verifier/model/system.h"
#include "verifier/model/tctl_expression.h"
#include "verifier/model/value_projection.h"

class CompileError;
class Edge;
class ExpressionAnalyser;
class Process;
class VariableTable;

class Compiler : public base::Object, public QAMO::StatementVisitor, public ConstantEvaluator {
  public:
    explicit Compiler(QAMO::TimedAutomataSystem* model);
    ~Compiler() override;
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // ---- the compile driver
    // Compiles the model once; the compiler keeps a second reference to the
    // System. A failed compile-time evaluation is a CompileError with the
    // virtual machine's message and position. With TESSEL_COMPILE_ONLY (and
    // not TESSEL_DEBUG_VM) the layout dump is written and the process ends
    // with status 0.
    base::Ref<System> compile();

    QAMO::TimedAutomataSystem* getModel() const { return model; }
    ScalarInfo& getScalarInfo() { return scalarInfo; }
    bool hasScalarsets() const { return !scalarInfo.isEmpty(); }
    // Some edge update of some process, a member of a process set or a
    // function it calls included, assigns a clock a value that can be
    // positive. Known once compile() has run.
    bool hasNonZeroClockAssignments() const { return nonZeroClockAssignments; }

    // What each cell can hold, once compile() has run: solved unless the
    // model has scalarsets, whose symmetry reduction moves values between
    // cells.
    const StoredValues& getStoredValues() const { return storedValues; }

    System* getSystem() const { return system.get(); }
    Program* getProgram() const { return program.get(); }
    VariableTable* getVariableTable() const { return variableTable.get(); }
    ExpressionAnalyser* getAnalyser() const { return analyser.get(); }
    Symbol* getScope() const { return scope; }
    Symbol* getRoot() const { return root.get(); }
    // Makes the node the current scope of the compiler and the analyser.
    void setScope(Symbol* node);

    // ---- expression emission
    // Appends e's code; returns the node describing the storage whose first
    // slot index the code leaves, or null when it leaves a value.
    Symbol* emitExpression(const QAMO::expression_t& e);
    // e's code leaving its value (all slots of a location, in order).
    void emitValue(const QAMO::expression_t& e);
    // e's code leaving the index of the storage it denotes.
    Symbol* emitReference(const QAMO::expression_t& e);
    // e as a stand-alone program entry, ending in halt.
    ExpressionRef compileExpression(const QAMO::expression_t& e);
    // The next initial word of the node being declared.
    int32_t nextValue();

    // ---- compiled expressions and clock conditions
    ExpressionRef buildExpression(const QAMO::expression_t& e);
    void emitClockConstraint(const QAMO::expression_t& i, const QAMO::expression_t& j,
                             bool negateBound, const QAMO::expression_t& c, bool strict);
    TCTLExpressionRef compileClockConstraint(const QAMO::expression_t& e);
    QAMO::expression_t extractClockGuard(const QAMO::expression_t& guard);
    void compileProgressMeasures(const std::list<QAMO::progress_t>& measures);

    // Copies about to be made by unrolling a range at compile time; a
    // CompileError at `at` once a compilation would make more than
    // kUnrollingLimit.
    void countUnrolled(int64_t copies, QAMO::position_t at);
    // Held while a quantifier is unrolled. Quantifier ranges are constants,
    // so the outermost quantifier of a nest counts the copies of the whole
    // nest before any is made (countUnrolled at its position); the nested
    // ones were counted with it and count nothing more.
    class QuantifierNest {
      public:
        QuantifierNest(Compiler& compiler, const QAMO::expression_t& quantifier, int64_t values);
        ~QuantifierNest();
        QuantifierNest(const QuantifierNest&) = delete;
        QuantifierNest& operator=(const QuantifierNest&) = delete;

      private:
        Compiler& compiler;
        bool outermost;
    };
    // The copies unrolling the quantifiers nested in `body` makes, each
    // multiplied by `times`, up to just past kUnrollingLimit. A range that
    // cannot be evaluated counts nothing: compiling it reports the error.
    uint64_t nestedCopies(const QAMO::expression_t& body, uint64_t times);
    // The values a quantifier ranges over; 0 for a range that cannot be
    // evaluated (compiling the quantifier reports the error).
    uint64_t quantifierValues(const QAMO::expression_t& quantifier);
    // The place of a type in the text: types the builder made around the
    // written one (the const prefix of a select) have none of their own.
    static QAMO::position_t writtenPosition(QAMO::type_t type);
    // The words of an array of `count` elements of `elementSize` words; a
    // CompileError at the array's type when the count is negative or the
    // array, or everything declared so far, exceeds kDeclarationSizeLimit.
    int32_t checkedArraySize(const QAMO::type_t& type, int64_t count, int64_t elementSize);
    // A CompileError at the type once the variable table holds more than
    // kDeclarationSizeLimit slots.
    void checkDeclaredSlots(const QAMO::type_t& type);
    // The error of a declaration beyond kDeclarationSizeLimit, at its type.
    static CompileError declarationTooLarge(const QAMO::type_t& type);

    // ---- state formulas
    // A query's formula is compiled into this compilation after the model;
    // rolling back to a mark taken before takes out what it added: its code,
    // its slots (call results, call-site slots), its terms of the
    // stored-value analysis and the shared constants only it used. So a
    // session of many queries holds only the model. (A query's calls leave
    // the result nodes of the functions they call where they found them.)
    struct Mark {
        Program::Mark program;
        uint32_t slots;
        StoredValues::Mark terms;
        std::size_t constants;
    };
    Mark mark() const;
    // Nothing compiled since the mark may be used again. Never throws.
    void rollBack(const Mark& mark) noexcept;
    TCTLExpressionRef compilePredicate(const QAMO::expression_t& e);
    TCTLExpressionRef compileFormula(const QAMO::expression_t& e);
    // A formula that is no conjunction, disjunction or negation of clock
    // parts.
    TCTLExpressionRef compileFormulaOperand(const QAMO::expression_t& e);
    // The connectives and clock comparisons compileFormula would count in
    // `formula`, every copy of a quantifier's body included, up to just
    // past kFormulaSizeLimit.
    uint64_t formulaParts(const QAMO::expression_t& formula);
    // One more connective or clock comparison of the formula being compiled;
    // a CompileError at the whole formula beyond kFormulaSizeLimit.
    void countFormulaPart();
    [[noreturn]] void refuseFormulaSize() const;

    // ---- statements
    int32_t visitEmptyStatement(QAMO::EmptyStatement* statement) override;
    int32_t visitExprStatement(QAMO::ExprStatement* statement) override;
    int32_t visitForStatement(QAMO::ForStatement* statement) override;
    int32_t visitIterationStatement(QAMO::IterationStatement* statement) override;
    int32_t visitWhileStatement(QAMO::WhileStatement* statement) override;
    int32_t visitDoWhileStatement(QAMO::DoWhileStatement* statement) override;
    int32_t visitBlockStatement(QAMO::BlockStatement* statement) override;
    int32_t visitSwitchStatement(QAMO::SwitchStatement* statement) override;
    int32_t visitCaseStatement(QAMO::CaseStatement* statement) override;
    int32_t visitDefaultStatement(QAMO::DefaultStatement* statement) override;
    int32_t visitIfStatement(QAMO::IfStatement* statement) override;
    int32_t visitBreakStatement(QAMO::BreakStatement* statement) override;
    int32_t visitContinueStatement(QAMO::ContinueStatement* statement) override;
    int32_t visitReturnStatement(QAMO::ReturnStatement* statement) override;
    void emitLocalInitialiser(Symbol* node, const QAMO::expression_t& initialiser);

    // ---- values at compile time
    int32_t evaluateConstant(const QAMO::expression_t& e) override;
    bool evaluateToList(const QAMO::expression_t& e, std::vector<int32_t>& list,
                        bool asLocation) override;
    void evaluateCells(const CellSet& cells, std::set<int32_t>& out);
    ExpressionRef makeConstant(int32_t value);

    // ---- layout, declarations, functions
    void computeLayout(Symbol* node);
    QAMO::expression_t defaultInitialiser(Symbol* node);
    void computeInitialValues(Symbol* node);
    void addStaticVariables(const std::string& prefix, Symbol* node);
    void compileFunction(Symbol* node);
    int32_t setChannelPriority(int32_t id, const QAMO::type_t& type, int32_t level);
    void declareVariables(const std::string& prefix, Symbol* node);
    void compileLocation(Symbol* node);

    // ---- the network
    // One edge of the template, for the process being instantiated (the
    // last of the System, whose scope is current).
    base::Ref<Edge> compileEdge(Process* process, const QAMO::edge_t& edge);
    // The processes of one system-line entry: one, or one per combination
    // of values of its free parameters (`chosen` holds those fixed so far).
    void compileProcess(std::string name, Symbol* node, std::vector<int32_t>& chosen);

    // The scope tree, variable table and byte code (TESSEL_DEBUG_VM).
    void writeDebugDump(std::ostream& out) const;

    // ---- stores of the compiled code (store_recording.cpp)
    // Each describes, in the current scope, a store the code being emitted
    // makes; nothing while a value is evaluated at compile time or a query
    // is compiled.
    void describeAssignment(const QAMO::expression_t& target, const QAMO::expression_t& value);
    // A compound assignment, increment or decrement `e`: the target takes
    // the operator's value of what it held and the operand.
    void describeCompoundAssignment(const QAMO::expression_t& e);
    // A store of any value the target's cells may hold.
    void describeAnyStore(const QAMO::expression_t& target);
    // An argument stored into the `parameter` of a call, whose slots start
    // at `first`; `storage` when the argument denotes storage.
    void describeArgument(Symbol* parameter, int32_t first, const QAMO::expression_t& argument,
                          bool storage);
    // A return of the function whose body is being compiled.
    void describeReturn(const QAMO::expression_t& value);
    void describeIteration(int32_t cell, int32_t first, int32_t last);
    void describeInitialiser(Symbol* node, const QAMO::expression_t& initialiser);
    // The values the bound of a clock comparison can take: `hull`, by the
    // interval rules, until the stores of the model are solved for, then
    // what the cells it reads can hold; a call in a query's bound, whose
    // arguments no store describes, by the interval rules. (The interval
    // rules take a value parameter of a process to hold its argument, which
    // the process may change; the solved values follow such stores.)
    std::shared_ptr<const ValueSet> boundValues(const QAMO::expression_t& bound,
                                                const QAMO::range_t& hull);
    // Narrows the values of every clock bound of the network, and of every
    // query compiled from now on, to what they can be with each variable
    // holding one of the values it takes in the states of the network
    // (verifier/model/reachable_values.h). A bound that reads anything else
    // (a function's result, a local, a reference) keeps its values. After
    // compile(); the values are kept for the queries. Again after an
    // exploration that follows more: every bound is narrowed from the values
    // it has.
    void narrowBoundValues(ReachableValues reachable);
    bool boundValuesNarrowed() const { return reachableValues.has_value(); }

    // ---- what an exploration of values keeps (edge_effects.cpp)
    // The projection (verifier/model/value_projection.h) under which an
    // exploration of the network's discrete part finds the values of every
    // clock bound of the network that has more than one value, and of the
    // cells `cells` (a query's bounds): it follows the cells those bounds
    // read, what the synchronisations read and the guards of broadcast
    // receivers read, and, for every update that may write a followed
    // cell, what it and its guard read, until nothing more is added. Calls
    // are followed into the functions they call. After compile().
    ValueProjection valueProjection(const std::vector<int32_t>& cells) const;
    // While set, the cells read by each clock bound of the queries compiled
    // that reads no function's result are appended to `cells`.
    void collectQueryBoundCells(std::vector<int32_t>* cells) { queryBoundCells = cells; }

  private:
    class AnalyserInScope;

    // One compilation of the whole network into fresh tables; it stops
    // after the processes when a process-set member outgrew the layout.
    void compileNetwork();
    // Drops everything a compilation made, for the next one; the member
    // widths it measured stay.
    void startOver();
    // Pads the segment of the process-set member being compiled (`member`,
    // its node) that ends here (MemberWidths); the slots of padding added.
    // Padding needed where the set's members, each as wide as the widest
    // so far, take the model past kDeclarationSizeLimit is a CompileError
    // at the set's first free parameter.
    int32_t padMemberSegment(const Symbol* member, const QAMO::instance_t& set);

    bool describingStores() const;
    // Runs describe() in the current scope when stores are described.
    template <typename Describe>
    void describing(Describe describe);
    // A term for e's values.
    StoredValues::Term valueTerm(const QAMO::expression_t& e, int depth);
    // The terms of the slots of e's value, appended in layout order; false
    // when they cannot be told apart.
    bool slotTerms(const QAMO::expression_t& e, std::vector<StoredValues::Term>& terms);
    // A store of `value` into one of the cells, each of `size` slots; with
    // `truth` a single slot takes the value's truth value.
    void describeStore(const CellSet& cells, int32_t size, const QAMO::expression_t& value,
                       bool truth);
    // ---- reads an edge's guard bounds (guarded_reads.cpp)
    // Called before the update of the edge is compiled: the cells that the
    // conjuncts of the guard (`c op k`, k a constant) bound, for as long as
    // nothing in the update may have stored into them.
    void boundReadsByGuard(const QAMO::edge_t& edge, const QAMO::expression_t& guard);
    // One conjunct that is no conjunction.
    void addGuardConjunct(const QAMO::expression_t& conjunct);
    // Whether e denotes exactly one scalar cell, and which.
    bool singleScalarCell(const QAMO::expression_t& e, int32_t& cell);
    // A read of the cell, by `read`, kept to what the guard allows.
    StoredValues::Term guardedRead(int32_t cell, StoredValues::Term read);
    // The cells may have been stored into: the guard no longer bounds them.
    void forgetGuardedReads(const CellSet& cells);
    // Whether evaluating e may store anything: it assigns, increments,
    // decrements or calls.
    static bool mayStore(const QAMO::expression_t& e);

    // How completely the cells a reference may denote are known. Ordered
    // from best to worst.
    enum class Storage {
        // Exactly the cells found.
        Cells,
        // The cells found, and storage reached through a function's
        // reference parameter: the argument of one of its calls.
        CellsAndArguments,
        // Not known.
        Untold,
    };
    // The cells e may denote, added to `cells`. A name without a node
    // raises UndefinedRangeException; index ranges raise what the
    // analyser raises.
    Storage storageCells(const QAMO::expression_t& e, CellSet& cells);
    // The storage of the node, whose first cell is at `offset`.
    Storage denotedBy(Symbol* node, int32_t offset, CellSet& cells);
    // The cells a store into the target may change, apart from arguments
    // of reference parameters (which the calls describe); false, and no
    // cell's values are told any more, when they are not known.
    bool targetCells(const QAMO::expression_t& target, CellSet& cells);

    static Operation binaryOperation(QAMO::kind_t kind);
    // Whether e, in the current scope, assigns a clock a value that can be
    // positive; calls are followed into the functions they call, except
    // those in `followed`, which have been looked into already.
    bool containsNonZeroClockAssignment(const QAMO::expression_t& e,
                                        std::set<const Symbol*>& followed);
    // The edge updates of the process being compiled, in its scope.
    bool memberAssignsNonZeroClock(const QAMO::template_t& templ);
    // The variable-table entry an identifier names, through a reference.
    ExpressionRef storageOf(const QAMO::expression_t& identifier);
    // True with the value when e's value is known at compile time.
    bool constantValue(const QAMO::expression_t& e, int32_t& value);
    // One form whose code does not start with its first operand's.
    Symbol* emitForm(const QAMO::expression_t& e);
    Symbol* emitAfterFirstOperand(const QAMO::expression_t& e, Symbol* first);
    Symbol* emitCall(const QAMO::expression_t& e);
    // The frame a call writes: the function's node, and where its entry
    // slot is found.
    struct CallTarget {
        Symbol* function;
        // -1: the entry slot is the node's own. Otherwise a slot that holds
        // the index of the entry slot when the code runs (a member of a
        // process set chosen at run time); the members' result blocks then
        // follow one another from firstResult, resultSize slots each, and
        // the member is told by its entry's distance from the first
        // member's entry, in steps of memberSize.
        int32_t entrySlot = -1;
        int32_t firstEntry = 0;
        int32_t memberSize = 1;
        int32_t firstResult = 0;
        int32_t resultSize = 0;
    };
    Symbol* emitCallTo(const QAMO::expression_t& e, const CallTarget& target);
    // New result slots of a call of the function, laid out in its scope;
    // the index of the first.
    int32_t addCallResult(Symbol* function);
    void emitQuantifier(const QAMO::expression_t& e);
    Symbol* emitAssignment(const QAMO::expression_t& e);
    Symbol* emitInlineIf(const QAMO::expression_t& e);
    void emitList(const QAMO::expression_t& e);
    // The clock part of a clock comparison as a compiled clock index, with
    // the clocks it may denote.
    ExpressionRef compileClockTerm(const QAMO::expression_t& term, std::set<int32_t>& clocks);
    // A constant bound of a clock comparison, or a constant assigned to a
    // clock, must fit the zones of this model (maxClockConstant). Until
    // every clock is declared the largest one is remembered;
    // checkClockConstants then judges it, and later constants (of queries)
    // are judged at once. The error is a CompileError "Clock constant is out
    // of range" at the comparison or assignment.
    void checkClockBound(const QAMO::expression_t& where, const QAMO::expression_t& constant);
    void checkClockConstants();
    // A function whose body is being compiled: calling it is recursion,
    // which static frames cannot hold.
    bool isActive(const Symbol* function) const;
    // One edge per combination of the edge's select values.
    void compileSelectEdges(Process* process, const QAMO::edge_t& edge, int32_t edgeIndex,
                            std::vector<base::Ref<Edge>>& edges);
    // The bounds of an integer type, the whole 32-bit range when it has
    // none. While the elements of an array are declared the bounds of the
    // last type asked for are kept: every element has the same type and
    // nothing its bounds depend on changes meanwhile, so they are evaluated
    // once per array rather than once per element.
    std::pair<int32_t, int32_t> integerBounds(const QAMO::type_t& type);
    struct KeptBounds {
        bool keeping = false;
        QAMO::type_t type;
        std::pair<int32_t, int32_t> bounds;
    };

    // Cells first .. end - 1 of the variable table.
    struct CellRun {
        int32_t first;
        int32_t end;
    };
    // The symbols a guard and a synchronisation may read, and an update may
    // read and write, calls followed (expression_t::collectReads,
    // collectChanges): alike for every process of a template.
    struct EdgeSymbols {
        std::vector<QAMO::symbol_t> guardReads;
        std::vector<QAMO::symbol_t> syncReads;
        std::vector<QAMO::symbol_t> updateReads;
        std::vector<QAMO::symbol_t> updateWrites;
    };
    static EdgeSymbols symbolsOf(const QAMO::expression_t& guard, const QAMO::expression_t& sync,
                                 const QAMO::expression_t& update);
    // The runs of cells of an edge or a hook in effectRuns, by what they
    // are: from run[k] to run[k + 1]. `untold` when some storage they name
    // cannot be told.
    enum EffectGroup : uint32_t { kGuardReads, kSyncReads, kUpdateReads, kUpdateWrites };
    struct Effects {
        uint32_t run[5] = {0, 0, 0, 0, 0};
        bool untold = false;
    };
    // The effects of the symbols in the current scope, their runs appended
    // to effectRuns.
    Effects effectsOf(const EdgeSymbols& symbols);
    // Appends the runs of cells the symbols name in the current scope,
    // merged.
    void appendCells(const std::vector<QAMO::symbol_t>& symbols, bool& untold);
    // The edges of the process being compiled, by template edge.
    void recordEdgeEffects(const QAMO::template_t& templ);

    ScalarInfo scalarInfo;
    QAMO::TimedAutomataSystem* model;
    base::Ref<System> system;
    base::Ref<VariableTable> variableTable;
    base::Ref<Program> program;
    base::Ref<ExpressionAnalyser> analyser;
    Symbol* scope = nullptr;
    std::vector<int32_t> values;
    size_t valueCursor = 0;
    KeptBounds keptBounds;
    SymbolRef root;
    // Function nodes whose bodies are being compiled, innermost last.
    std::vector<const Symbol*> activeFunctions;
    bool clockConstantsChecked = false;
    bool nonZeroClockAssignments = false;
    // Parts of the state formula being compiled (countFormulaPart).
    uint32_t formulaSize = 0;
    // Copies unrolled by this compilation of the model or of one query.
    uint64_t unrolled = 0;
    // Set while the body of an outermost quantifier is compiled.
    bool insideQuantifierNest = false;
    bool compilingModel = false;
    QAMO::position_t formulaPosition;
    StoredValues storedValues;
    // The values of the network's clock bounds, with the terms they were
    // made from, for narrowBoundValues.
    std::vector<std::pair<StoredValues::Term, std::shared_ptr<ValueSet>>> networkBounds;
    std::optional<ReachableValues> reachableValues;
    // By process index, then template edge (Edge::index).
    std::vector<std::vector<Effects>> edgeEffects;
    // Of the hooks run before and after every update.
    Effects beforeUpdateEffects;
    Effects afterUpdateEffects;
    std::vector<CellRun> effectRuns;
    // While the network is compiled: the symbols of each template's edges.
    std::map<const QAMO::template_t*, std::vector<EdgeSymbols>> templateSymbols;
    std::vector<int32_t>* queryBoundCells = nullptr;
    // The values a cell of the variable table holds in the network's
    // states, by reachableValues; null for a cell that is no variable of
    // the state.
    const ValueSet* reachableCell(int32_t cell) const;
    // `values` narrowed to what `term` can be over reachableValues.
    ValueSet narrowedToReachable(StoredValues::Term term, const ValueSet& values) const;
    // While an edge's update is compiled: the values its guard allows each
    // cell it bounds (boundReadsByGuard).
    std::map<int32_t, ValueSet::Run> guardedReads;
    // Values being evaluated at compile time: their code never runs on a
    // state.
    uint32_t evaluationDepth = 0;
    // Magnitude and place of the largest constant clock bound so far.
    std::pair<int64_t, QAMO::position_t> largestClockConstant{0, QAMO::position_t()};
    // Kept from one compilation of the network to the next.
    MemberWidths memberWidths;
    // The values whose shared constants a query's compilation made, in the
    // order made.
    std::vector<int32_t> queryConstants;
    // Drops the shared constants of queryConstants from `from` on that
    // nothing but the cache holds.
    void forgetQueryConstants(std::size_t from) noexcept;
};

#endif
