/*
 * Checks statement trees in three ways: whether a statement returns by syntax alone, who destroys
 * sub-statements, and what visitors see on a walk. Trees are built from raw pointers that the
 * parent takes over, so the tests delete only roots and popped statements. The visitor cases first
 * fix the order and result of the default traversal, then use the same kind of walk to log
 * expressions and to collect the symbols a body changes and reads. Initialisers are reached
 * through the symbols of a block's frame, which is why those cases declare variables before
 * building the body.
 */
#include "model/statement.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/abstract_statement_visitor.h"
#include "model/expression_visitor.h"
#include "model/symbol_collectors.h"
#include "model/timed_automata_system.h"

namespace QAMO {
namespace {

expression_t num(int32_t v) {
    return expression_t::createConstant(v);
}

// The block takes over the statements in the given order; the caller owns the returned block and
// through it the whole tree.
BlockStatement* block(std::vector<Statement*> statements) {
    BlockStatement* b = new BlockStatement(frame_t::createFrame());
    for (Statement* s : statements) {
        b->push(s);
    }
    return b;
}

// A block is judged by its last statement, an if needs both branches to return, and a do-while
// follows its body because that runs at least once. Conditions are not evaluated: while (1) with a
// return inside still counts as not returning.
TEST(StatementTest, ReturnsFollowsTheSyntacticRules) {
    struct Case {
        Statement* statement;
        bool returns;
        const char* what;
    } cases[] = {
        {new ReturnStatement(), true, "bare return"},
        {block({}), false, "empty block"},
        {block({new ReturnStatement(), new ExprStatement(num(1))}), false, "return in the middle"},
        {block({new ExprStatement(num(1)),
                new IfStatement(num(1), new ReturnStatement(), new ReturnStatement())}),
         true, "if with two returning branches last"},
        {new IfStatement(num(1), new ReturnStatement()), false, "if without else"},
        {new IfStatement(num(1), new ReturnStatement(), new EmptyStatement()), false,
         "else that does not return"},
        {new WhileStatement(num(1), new ReturnStatement()), false, "while"},
        {new ForStatement(num(0), num(1), num(2), new ReturnStatement()), false, "for"},
        {new IterationStatement(symbol_t(), frame_t::createFrame(), new ReturnStatement()), false,
         "iteration"},
        {new DoWhileStatement(new ReturnStatement(), num(1)), true, "do-while"},
        {new DoWhileStatement(new EmptyStatement(), num(1)), false, "do-while without return"},
        {new SwitchStatement(frame_t::createFrame(), num(1)), false, "switch"},
        {new BreakStatement(), false, "break"},
        {new ContinueStatement(), false, "continue"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.statement->returns(), c.returns) << c.what;
        // Deleting the root is enough, as it destroys its sub-statements too.
        delete c.statement;
    }
    CaseStatement caseBlock(frame_t::createFrame(), num(1));
    caseBlock.push(new ReturnStatement());
    // A case or default block ending in a return still reports false, unlike a plain block with
    // the same content.
    EXPECT_FALSE(caseBlock.returns());
    DefaultStatement defaultBlock(frame_t::createFrame());
    defaultBlock.push(new ReturnStatement());
    EXPECT_FALSE(defaultBlock.returns());
}

// Records destruction order.
struct Probe : public EmptyStatement {
    // The log must outlive the probe, because the destructor writes to it.
    Probe(std::vector<int>* log, int id) : log(log), id(id) {}
    ~Probe() override { log->push_back(id); }
    std::vector<int>* log;
    int id;
};

TEST(StatementTest, OwnersDestroyTheirSubStatements) {
    std::vector<int> log;
    delete block({new Probe(&log, 1), new Probe(&log, 2), new Probe(&log, 3)});
    // A block destroys its statements from the back, so the one pushed last goes first.
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    log.clear();
    delete new IfStatement(num(1), new Probe(&log, 1));
    delete new IfStatement(num(1), new Probe(&log, 2), new Probe(&log, 3));
    delete new DoWhileStatement(new Probe(&log, 4), num(0));
    // Probe 1 also covers an if without an else. With both branches present, the then branch (2)
    // goes before the else branch (3).
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));

    std::unique_ptr<BlockStatement> b(block({new Probe(&log, 5), new Probe(&log, 6)}));
    // pop() hands the last statement back to the caller, who must delete it. Probe 5 stays with
    // the block and is destroyed at the end of the test, when the log, declared earlier, still
    // exists.
    Statement* last = b->pop();
    EXPECT_EQ(b->back(), *b->begin());
    delete last;
    EXPECT_EQ(log.back(), 6);
}

// Logs which visits the default traversal makes and returns per-class numbers.
class TraceVisitor : public AbstractStatementVisitor {
  public:
    std::vector<std::string> log;
    // Fallback for statements with no override of their own here. Its 1 differs from the 7 of a
    // return, so a result shows which sub-statement it came from.
    int32_t visitStatement(Statement*) override {
        log.push_back("leaf");
        return 1;
    }
    int32_t visitReturnStatement(ReturnStatement*) override {
        log.push_back("return");
        return 7;
    }
    int32_t visitBlockStatement(BlockStatement* b) override {
        log.push_back("block");
        // The base visit does the descent; without this call the statements inside would not be
        // logged.
        return AbstractStatementVisitor::visitBlockStatement(b);
    }
};

TEST(StatementVisitorTest, DefaultTraversal) {
    TraceVisitor v;
    std::unique_ptr<Statement> empty(block({}));
    // With no statement to supply a value, a block yields 0.
    EXPECT_EQ(empty->accept(&v), 0);

    std::unique_ptr<Statement> branches(
        new IfStatement(num(1), new EmptyStatement(), new ReturnStatement()));
    // The then branch gives 1 and the else branch 7; the else value is the result.
    EXPECT_EQ(branches->accept(&v), 7);
    std::unique_ptr<Statement> thenOnly(new IfStatement(num(1), new ReturnStatement()));
    // Without an else, the value of the then branch stands.
    EXPECT_EQ(thenOnly->accept(&v), 7);

    // Switch, case and default go through the block visit of the table.
    v.log.clear();
    std::unique_ptr<SwitchStatement> sw(new SwitchStatement(frame_t::createFrame(), num(1)));
    sw->push(new BreakStatement());
    EXPECT_EQ(sw->accept(&v), 1);
    EXPECT_EQ(v.log, (std::vector<std::string>{"block", "leaf"}));

    v.log.clear();
    std::unique_ptr<Statement> loops(block({
        new WhileStatement(num(1), new ContinueStatement()),
        new ForStatement(num(0), num(1), num(2), new BreakStatement()),
        new IterationStatement(symbol_t(), frame_t::createFrame(), new ExprStatement(num(3))),
        new DoWhileStatement(new ReturnStatement(), num(0)),
    }));
    // The first three loops yield 1 from their bodies and the do-while yields 7 from its return,
    // which becomes the result of the block.
    EXPECT_EQ(loops->accept(&v), 7);
    // The loops themselves leave no entry: the default traversal goes straight to their bodies.
    EXPECT_EQ(v.log, (std::vector<std::string>{"block", "leaf", "leaf", "leaf", "return"}));
}

// Logs the text of every expression handed over ("<>" for an empty one).
class ExpressionLog : public ExpressionVisitor {
  public:
    std::vector<std::string> log;
    void visitExpression(expression_t e) override {
        // Empty expressions are handed over as well, so they need a mark of their own in the log.
        log.push_back(e.empty() ? "<>" : e.toString());
    }
};

TEST(StatementVisitorTest, ExpressionsComeBeforeSubStatements) {
    TimedAutomataSystem system;
    type_t intType = type_t::createPrimitive(TYPE_INT);
    function_t* f = nullptr;
    system.addFunction(system.getGlobals(), type_t::createFunction(intType, {}, {}), "f", f);

    frame_t scope = frame_t::createFrame();
    scope.addSymbol("param", intType);  // no record: skipped
    system.addVariableToFunction(*f, scope, intType, "init", num(4));
    system.addVariableToFunction(*f, scope, intType, "bare", expression_t());
    BlockStatement* body = new BlockStatement(scope);
    body->push(new ForStatement(num(1), num(2), num(3), new ExprStatement(num(5))));
    body->push(new DoWhileStatement(new ExprStatement(num(7)), num(6)));
    body->push(new WhileStatement(num(8), new ExprStatement(num(9))));
    body->push(new IfStatement(num(10), new ExprStatement(num(11)), new ExprStatement(num(12))));
    body->push(new ReturnStatement());
    body->push(new ReturnStatement(num(13)));
    f->body = body;

    ExpressionLog v;
    // The variables' initialisers come first, giving 4 and an empty one. The do-while hands over
    // its condition 6 before its body 7, although the body runs first. A bare return still hands
    // over an empty expression, between 12 and 13.
    EXPECT_EQ(body->accept(&v), 0);
    EXPECT_EQ(v.log, (std::vector<std::string>{"4", "<>", "1", "2", "3", "5", "6", "7", "8", "9",
                                               "10", "11", "12", "<>", "13"}));
}

TEST(StatementVisitorTest, CollectorsGatherWritesAndReadsOfABody) {
    TimedAutomataSystem system;
    declarations_t& globals = system.getGlobals();
    type_t intType = type_t::createPrimitive(TYPE_INT);
    auto var = [&](const char* name) {
        return expression_t::createIdentifier(
            system.addVariable(globals, intType, name, {}).symbol);
    };
    // The declarators are initialised from left to right, so the symbols are created as g, h, k,
    // out. The last check relies on that order.
    expression_t g = var("g"), h = var("h"), k = var("k"), out = var("out");

    // helper(ref int r) { r = h; }  with its sets as the checker would fill them
    function_t* helper = nullptr;
    system.addFunction(globals,
                       type_t::createFunction(intType, {intType.createPrefix(TYPE_REF)}, {"r"}),
                       "helper", helper);
    // No body is given to helper, so h can reach the result only through this set.
    helper->dependencies.insert(h.getSymbol());

    function_t* f = nullptr;
    system.addFunction(globals, type_t::createFunction(intType, {}, {}), "f", f);
    frame_t scope = frame_t::createFrame(globals.frame);
    // The initialiser k is read but appears in no statement; the collector finds it through the
    // variable of the body's frame.
    variable_t& local = system.addVariableToFunction(*f, scope, intType, "local", k);
    f->body = new BlockStatement(scope);
    f->body->push(
        new IfStatement(expression_t::createBinary(LT, g, num(0)),
                        new ExprStatement(expression_t::createNary(
                            FUNCALL, {expression_t::createIdentifier(helper->symbol), out}))));
    f->body->push(new ReturnStatement(
        expression_t::createUnary(POSTINCREMENT, expression_t::createIdentifier(local.symbol))));

    std::set<symbol_t> changes;
    CollectChangesVisitor changeCollector(&changes);
    f->body->accept(&changeCollector);
    std::set<std::string> changed;
    for (const symbol_t& s : changes) {
        changed.insert(s.getName());
    }
    // out changes because it is passed to a reference parameter, and local because of the
    // increment. Names are compared as a sorted set, so creation order plays no part here.
    EXPECT_EQ(changed, (std::set<std::string>{"out", "local"}));

    std::set<symbol_t> dependencies;
    CollectDependenciesVisitor dependencyCollector(&dependencies);
    f->body->accept(&dependencyCollector);
    std::vector<std::string> read;
    for (const symbol_t& s : dependencies) {
        read.push_back(s.getName());
    }
    // In creation order of the symbols.
    EXPECT_EQ(read, (std::vector<std::string>{"g", "h", "k", "out", "helper", "local"}));
}

}  // namespace
}  // namespace QAMO
