/*
 * Checks how expression trees are printed, typed, compared, copied, searched for symbols and
 * freed. The fixture supplies four integer symbols and short node builders; each test builds small
 * trees from them and compares text, node identity or sets of symbol names with values written out
 * by hand. Two notions of sameness run through the tests: the == operator asks whether two handles
 * hold the same node, while equal() compares structure. The last tests turn to lifetime and depth:
 * assigning a tree one of its own operands, and handling a very deep chain on a thread with a
 * small stack.
 */
#include "model/expression.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <functional>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/declarations.h"
#include "model/frame.h"
#include "model/timed_automata_system.h"
#include "model/type.h"

namespace QAMO {
namespace {

class ExpressionTest : public ::testing::Test {
  protected:
    // Members are initialised in the order they are declared, so the frame and the type must stay
    // above the four symbols built from them. GoogleTest constructs a new fixture for each test,
    // so symbols are never shared between tests.
    frame_t frame = frame_t::createFrame();
    type_t intType = type_t::createPrimitive(TYPE_INT);
    symbol_t a = frame.addSymbol("a", intType);
    symbol_t b = frame.addSymbol("b", intType);
    symbol_t c = frame.addSymbol("c", intType);
    symbol_t d = frame.addSymbol("d", intType);

    // These shorthands pass neither a position nor a type, so a test that needs one calls the
    // factory directly.
    static expression_t id(const symbol_t& s) { return expression_t::createIdentifier(s); }
    static expression_t num(int32_t v) { return expression_t::createConstant(v); }
    static expression_t un(kind_t k, const expression_t& e) {
        return expression_t::createUnary(k, e);
    }
    static expression_t bin(kind_t k, const expression_t& l, const expression_t& r) {
        return expression_t::createBinary(k, l, r);
    }
    // A set of symbols is ordered by the symbols' own comparison; turning it into names gives a
    // fixed order and readable failures. Two symbols with the same name would merge into one
    // entry, so the callers use distinct names.
    static std::set<std::string> names(const std::set<symbol_t>& set) {
        std::set<std::string> out;
        for (const symbol_t& s : set) {
            out.insert(s.getName());
        }
        return out;
    }
};

TEST_F(ExpressionTest, InfixOperatorsPrintTheirText) {
    struct Op {
        kind_t kind;
        const char* text;
    } ops[] = {
        {PLUS, " + "},        {MINUS, " - "},       {MULT, " * "},        {DIV, " / "},
        {MOD, " % "},         {BIT_AND, " & "},     {BIT_OR, " | "},      {BIT_XOR, " ^ "},
        {BIT_LSHIFT, " << "}, {BIT_RSHIFT, " >> "}, {AND, " && "},        {OR, " || "},
        {MIN, " <? "},        {MAX, " >? "},        {LT, " < "},          {LEQ, " <= "},
        {EQ, " == "},         {NEQ, " != "},        {GEQ, " >= "},        {GT, " > "},
        {ASSIGN, " = "},      {ASSPLUS, " += "},    {ASSMINUS, " -= "},   {ASSDIV, " /= "},
        {ASSMOD, " %= "},     {ASSMULT, " *= "},    {ASSAND, " &= "},     {ASSOR, " |= "},
        {ASSXOR, " ^= "},     {ASSLSHIFT, " <<= "}, {ASSRSHIFT, " >>= "},
    };
    for (const Op& op : ops) {
        expression_t e = bin(op.kind, id(a), id(b));
        EXPECT_EQ(e.toString(), std::string("a") + op.text + "b") << op.kind;
        // Assignment is the one operator here whose text depends on the flag: it prints " = " by
        // default and " := " when true is passed, as the check after the loop shows. The others
        // must ignore the flag.
        if (op.kind != ASSIGN) {
            EXPECT_EQ(e.toString(true), e.toString(false)) << op.kind;
        }
    }
    EXPECT_EQ(bin(ASSIGN, id(a), id(b)).toString(true), "a := b");
}

TEST_F(ExpressionTest, TextFormTable) {
    frame_t scope = frame_t::createFrame();
    type_t record = type_t::createRecord({intType, intType}, {"f", "g"});
    symbol_t s = scope.addSymbol("s", record);
    symbol_t i = scope.addSymbol("i", intType);
    symbol_t x = scope.addSymbol("x", type_t::createPrimitive(TYPE_CLOCK));
    symbol_t ch = scope.addSymbol("ch", type_t::createPrimitive(TYPE_CHANNEL));
    // The C++ variable is fn but the symbol is named "f", and it is the symbol's name that appears
    // in the expected call texts such as "f(a, b + c)".
    symbol_t fn = scope.addSymbol("f", type_t::createFunction(intType, {}, {}));
    expression_t A = id(a), B = id(b), C = id(c), D = id(d);

    // Each row pairs a tree with its exact text. Brackets must appear only where the tree would
    // otherwise be misread: a - (b - c) keeps them because the right operand is as strong as its
    // parent, while (a - b) - c prints as a - b - c. A negative constant under a unary minus is
    // bracketed as well, -(-5), since two adjacent minus signs would read as a decrement. An empty
    // expression, and a dot applied to something that is no record, both print as nothing.
    struct Case {
        expression_t e;
        const char* text;
    } cases[] = {
        {expression_t(), ""},
        {num(-5), "-5"},
        {un(UNARY_MINUS, num(5)), "-5"},
        // Precedence and grouping to the left.
        {bin(PLUS, A, bin(MULT, B, C)), "a + b * c"},
        {bin(MULT, bin(PLUS, A, B), C), "(a + b) * c"},
        {bin(MINUS, A, bin(MINUS, B, C)), "a - (b - c)"},
        {bin(MINUS, bin(MINUS, A, B), C), "a - b - c"},
        {bin(ASSIGN, A, bin(ASSIGN, B, C)), "a = (b = c)"},
        {bin(EQ, bin(LT, A, B), bin(LT, C, D)), "a < b == c < d"},
        {bin(LT, bin(EQ, A, B), C), "(a == b) < c"},
        {bin(OR, A, bin(AND, B, C)), "a || b && c"},
        {bin(AND, bin(OR, A, B), C), "(a || b) && c"},
        {bin(BIT_OR, bin(BIT_AND, A, B), bin(BIT_XOR, C, D)), "a & b | c ^ d"},
        {bin(BIT_AND, bin(BIT_OR, A, B), C), "(a | b) & c"},
        {bin(BIT_LSHIFT, A, bin(PLUS, B, C)), "a << b + c"},
        {bin(MIN, bin(PLUS, A, B), C), "a + b <? c"},
        {bin(MULT, bin(MAX, A, B), C), "(a >? b) * c"},
        // Unary forms.
        {un(NOT, bin(AND, A, B)), "!(a && b)"},
        {un(NOT, un(NOT, A)), "!!a"},
        {un(UNARY_MINUS, bin(PLUS, A, B)), "-(a + b)"},
        {un(UNARY_MINUS, num(-5)), "-(-5)"},
        {un(UNARY_MINUS, un(UNARY_MINUS, A)), "-(-a)"},
        {un(UNARY_MINUS, un(PREDECREMENT, A)), "-(--a)"},
        {bin(MINUS, A, num(-5)), "a - -5"},
        {bin(MULT, un(UNARY_MINUS, A), B), "-a * b"},
        {un(PREINCREMENT, A), "++a"},
        {un(PREDECREMENT, A), "--a"},
        {un(POSTINCREMENT, A), "a++"},
        {un(POSTDECREMENT, bin(ARRAY, A, B)), "a[b]--"},
        {un(POSTINCREMENT, bin(PLUS, A, B)), "(a + b)++"},
        {un(RATE, id(x)), "x'"},
        // Postfix, lists and calls.
        {bin(ARRAY, A, bin(PLUS, B, num(1))), "a[b + 1]"},
        {bin(ARRAY, bin(ARRAY, A, B), C), "a[b][c]"},
        {expression_t::createDot(id(s), 1, position_t(), intType), "s.g"},
        {expression_t::createDot(A, 0, position_t(), intType), ""},
        {expression_t::createNary(LIST, {num(1), num(2), num(3)}), "{ 1, 2, 3 }"},
        {expression_t::createNary(LIST, {num(1)}), "{ 1 }"},
        {expression_t::createNary(FUNCALL, {id(fn), A, bin(PLUS, B, C)}), "f(a, b + c)"},
        {expression_t::createNary(FUNCALL, {id(fn)}), "f()"},
        {bin(COMMA, bin(ASSIGN, A, B), bin(ASSIGN, C, D)), "a = b, c = d"},
        // Conditionals: every operand of equal or lower strength is bracketed.
        {expression_t::createTernary(INLINEIF, A, B, C), "a ? b : c"},
        {expression_t::createTernary(INLINEIF, A, B,
                                     expression_t::createTernary(INLINEIF, C, A, B)),
         "a ? b : (c ? a : b)"},
        {expression_t::createTernary(INLINEIF, bin(ASSIGN, A, B), C, D), "(a = b) ? c : d"},
        // Synchronisations.
        {expression_t::createSync(id(ch), 1), "ch!"},
        {expression_t::createSync(id(ch), 0), "ch?"},
        {expression_t::createSync(id(ch), 2), "ch"},
        // Quantifiers and properties.
        {bin(FORALL, id(i), bin(LT, bin(ARRAY, A, id(i)), B)), "forall (i:(int)) a[i] < b"},
        {bin(EXISTS, id(i), bin(EQ, id(i), C)), "exists (i:(int)) i == c"},
        {un(EF, bin(GT, id(x), num(5))), "E<> x > 5"},
        {un(AG, un(NOT, expression_t::createDeadlock())), "A[] !deadlock"},
        {un(EG, A), "E[] a"},
        {un(AF, A), "A<> a"},
        {bin(LEADSTO, A, B), "a --> b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.e.toString(), c.text);
    }
}

// A kind without a precedence raises std::runtime_error, whether it is asked for directly or met
// while printing.
TEST_F(ExpressionTest, StrangeKindsStopThePrinting) {
    EXPECT_THROW(expression_t::precedence(TYPE_INT), std::runtime_error);
    EXPECT_THROW(expression_t::precedence(static_cast<kind_t>(524)), std::runtime_error);
    // The bad node is the right operand of a valid sum, so the exception has to travel out through
    // the printing of its parent.
    expression_t strange = bin(PLUS, id(a), un(TYPE_INT, id(b)));
    try {
        strange.toString();
        // Reached only if toString() returns normally; FAIL() then ends the test, so a missing
        // exception cannot pass unnoticed.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Strange expression");
    }
    // Zero is a valid answer for a synchronisation, not a sign of an unknown kind, which throws
    // instead.
    EXPECT_EQ(expression_t::precedence(SYNC), 0);
    EXPECT_EQ(bin(PLUS, id(a), id(b)).precedence(), 70);
}

TEST_F(ExpressionTest, FactoriesSetTypesAndValues) {
    expression_t k = num(42);
    EXPECT_EQ(k.getValue(), 42);
    EXPECT_EQ(k.getType().getKind(), TYPE_INT);
    EXPECT_TRUE(k.getType().getPosition().isDefault());
    EXPECT_EQ(expression_t::createDeadlock().getType().getKind(), TYPE_CONSTRAINT);
    EXPECT_EQ(id(a).getType(), intType);
    // A null symbol is accepted and gives an identifier of unknown type instead of an error.
    EXPECT_TRUE(expression_t::createIdentifier(symbol_t()).getType().unknown());
    EXPECT_TRUE(expression_t::createSync(id(a), 1).getType().unknown());
    expression_t list = expression_t::createNary(LIST, {num(1), num(2)}, position_t(3, 9));
    // For a list the value holds the number of operands, so it agrees with getSize().
    EXPECT_EQ(list.getValue(), 2);
    EXPECT_EQ(list.getSize(), 2u);
    EXPECT_EQ(list.getPosition(), position_t(3, 9));
    // getPosition() on a non-const expression gives access to the stored position, so assigning to
    // the result changes the node; the next line reads the new end back.
    list.getPosition() = position_t(1, 2);
    EXPECT_EQ(list.getPosition().end, 2u);
    EXPECT_EQ(expression_t().getSize(), 0u);
}

TEST_F(ExpressionTest, EqualComparesStructureOnly) {
    // The two sums differ in position, in the position of their first operand and in whether a
    // type was passed, yet they must compare equal.
    expression_t left = expression_t::createBinary(PLUS, id(a), num(1), position_t(0, 5), intType);
    expression_t right = expression_t::createBinary(
        PLUS, expression_t::createIdentifier(a, {9, 10}), num(1), position_t(7, 8));
    EXPECT_TRUE(left.equal(right));
    EXPECT_TRUE(expression_t().equal(expression_t()));
    // Empty against non-empty is tried from both sides, because either the receiver or the
    // argument may be the one without a node.
    EXPECT_FALSE(left.equal(expression_t()));
    EXPECT_FALSE(expression_t().equal(left));
    // Operand order counts even for a commutative operator: a + b is not equal to b + a.
    EXPECT_FALSE(bin(PLUS, id(a), id(b)).equal(bin(PLUS, id(b), id(a))));
    EXPECT_FALSE(bin(PLUS, id(a), id(b)).equal(bin(MINUS, id(a), id(b))));
    EXPECT_FALSE(num(1).equal(num(2)));
    EXPECT_FALSE(expression_t::createSync(id(a), 1).equal(expression_t::createSync(id(a), 0)));
    // Symbols are compared by identity, not by name.
    frame_t other = frame_t::createFrame();
    EXPECT_FALSE(id(a).equal(id(other.addSymbol("a", intType))));
}

TEST_F(ExpressionTest, CloneAndSubstShareWhatTheyDoNotReplace) {
    expression_t A = id(a), B = id(b);
    expression_t sum = expression_t::createBinary(PLUS, A, B, position_t(1, 4), intType);
    expression_t copy = sum.clone();
    // The != operator looks at node identity here, so a clone differs from its source although the
    // structure is the same. Only the top node is new; the operands checked next are the very same
    // nodes.
    EXPECT_NE(copy, sum);
    EXPECT_EQ(copy[0], A);
    EXPECT_EQ(copy[1], B);
    EXPECT_EQ(copy.getType(), intType);
    EXPECT_EQ(copy.getPosition(), position_t(1, 4));

    // Without the symbol: every inner node copied, every leaf shared.
    expression_t tree = bin(MULT, sum, num(3));
    // The symbol c does not occur in (a + b) * 3, so the result has the same structure, but the
    // product and the sum are still new nodes.
    expression_t same = tree.subst(c, num(0));
    EXPECT_NE(same, tree);
    EXPECT_NE(same[0], sum);
    EXPECT_EQ(same[0][0], A);
    EXPECT_EQ(same[1], tree[1]);
    EXPECT_TRUE(same.equal(tree));

    expression_t replacement = num(7);
    // Substituting in an identifier that matches returns the replacement node itself, not a copy
    // of it.
    EXPECT_EQ(A.subst(a, replacement), replacement);
    expression_t substituted = tree.subst(a, replacement);
    EXPECT_EQ(substituted[0][0], replacement);
    EXPECT_EQ(substituted.toString(), "(7 + b) * 3");
    // Substitution leaves its source untouched, so the old tree still prints with a.
    EXPECT_EQ(tree.toString(), "(a + b) * 3");
    EXPECT_TRUE(expression_t().subst(a, replacement).empty());

    // Changing a shared node through one holder is seen by all.
    expression_t shared = sum;
    // Writing through one handle changes the node that sum also holds, so sum becomes a + 2. The
    // clone has a top node of its own and keeps a + b.
    shared[1] = num(2);
    EXPECT_EQ(sum.toString(), "a + 2");
    EXPECT_EQ(copy.toString(), "a + b");
}

TEST_F(ExpressionTest, LvalueSymbols) {
    // The field symbols lists everything the expression may refer to as a target, and lvalue is
    // the single name getSymbol() gives, empty when there is none. For c ? a : b[d] both branches
    // count, giving {a, b}, but neither the condition c nor the index d; getSymbol() then settles
    // on the first branch, a. A pre-increment still denotes its operand, a post-increment does
    // not.
    struct Case {
        expression_t e;
        std::set<std::string> symbols;
        std::string lvalue;
    } cases[] = {
        {expression_t::createTernary(INLINEIF, id(c), id(a), bin(ARRAY, id(b), id(d))),
         {"a", "b"},
         "a"},
        {un(POSTINCREMENT, id(a)), {}, ""},
        {un(PREINCREMENT, id(a)), {"a"}, "a"},
        {bin(ASSPLUS, bin(ARRAY, id(a), id(b)), id(c)), {"a"}, "a"},
        {bin(COMMA, id(a), id(b)), {"b"}, "b"},
        {bin(PLUS, id(a), id(b)), {}, ""},
        {expression_t::createDot(id(c), 0), {"c"}, "c"},
    };
    for (const Case& c : cases) {
        std::set<symbol_t> set;
        c.e.collectLvalueSymbols(set);
        EXPECT_EQ(names(set), c.symbols) << c.e.toString();
        symbol_t lvalue = c.e.getSymbol();
        EXPECT_EQ(lvalue.isNull() ? "" : lvalue.getName(), c.lvalue) << c.e.toString();
    }
    std::set<symbol_t> onlyB{b};
    // A comma expression stands for its right operand, so swapping the two operands flips the
    // answer.
    EXPECT_TRUE(bin(COMMA, id(a), id(b)).isReferenceTo(onlyB));
    EXPECT_FALSE(bin(COMMA, id(b), id(a)).isReferenceTo(onlyB));
}

TEST_F(ExpressionTest, CallsReachTheFunctionsSetsAndReferenceParameters) {
    TimedAutomataSystem system;
    declarations_t& globals = system.getGlobals();
    type_t ref = intType.createPrefix(TYPE_REF);
    type_t constRef = intType.createPrefix(CONSTANT).createPrefix(TYPE_REF);
    // One parameter of each sort: p by value, q by reference and r by reference to a constant.
    // Only an argument bound to q can be written by the call.
    type_t signature = type_t::createFunction(intType, {intType, ref, constRef}, {"p", "q", "r"});
    function_t* f = nullptr;
    // addFunction() hands the new function back through f, so the test must stop here on failure,
    // before f is dereferenced.
    ASSERT_TRUE(system.addFunction(globals, signature, "f", f));
    symbol_t changed = system.addVariable(globals, intType, "changed", {}).symbol;
    symbol_t read = system.addVariable(globals, intType, "read", {}).symbol;
    // No body is built, so the function's write and read sets are filled by hand.
    f->changes.insert(changed);
    f->dependencies.insert(read);

    // The call is f(a, b[d], c). It writes "changed" from the function's own set and b through q;
    // a is passed by value and c by constant reference, so neither is written. It reads the
    // function symbol, all the arguments including the index d, and "read".
    expression_t call =
        expression_t::createNary(FUNCALL, {id(f->symbol), id(a), bin(ARRAY, id(b), id(d)), id(c)});
    std::set<symbol_t> writes;
    call.collectChanges(writes);
    EXPECT_EQ(names(writes), (std::set<std::string>{"changed", "b"}));
    std::set<symbol_t> reads;
    call.collectDependencies(reads);
    EXPECT_EQ(names(reads), (std::set<std::string>{"f", "a", "b", "c", "d", "read"}));

    std::set<symbol_t> onlyB{b}, onlyA{a}, onlyRead{read};
    EXPECT_TRUE(call.changes(onlyB));
    EXPECT_FALSE(call.changes(onlyA));
    EXPECT_TRUE(call.dependsOn(onlyRead));

    // Assignments inside arguments are changes; a callee that is no function adds
    // nothing of its own.
    expression_t inner = expression_t::createNary(FUNCALL, {id(a), bin(ASSIGN, id(c), num(1))});
    std::set<symbol_t> innerWrites;
    inner.collectChanges(innerWrites);
    EXPECT_EQ(names(innerWrites), (std::set<std::string>{"c"}));
}

TEST_F(ExpressionTest, InnerAssignmentIsSafe) {
    expression_t e = bin(PLUS, bin(MULT, id(a), id(b)), id(c));
    // The right side lives inside the node that e is about to release, possibly as its last
    // holder. The assignment must secure the operand before it lets the old node go.
    e = e[0];
    EXPECT_EQ(e.toString(), "a * b");
    e = std::move(e[1]);
    EXPECT_EQ(e.toString(), "b");
    e = e;
    e = std::move(e);
    EXPECT_EQ(e.toString(), "b");
    expression_t chain = un(NOT, un(NOT, un(NOT, id(a))));
    // From !!!a this step leaves !!a, and the two index steps on the next line leave a.
    chain = chain.get(0);
    chain = chain[0][0];
    EXPECT_EQ(chain.toString(), "a");
}

// Runs `work` on a thread whose stack holds a few hundred frames at most.
void onSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer pthread_create()
    // takes; the work arrives through the untyped argument.
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
              0);
    // The thread holds only a pointer to the caller's work, so the join must come before this
    // function returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// a + !(b + !(... + (c = d))): a chain along first operands, as the parser
// builds one, through a unary form; every walk follows it by a loop.
TEST_F(ExpressionTest, LongChainsAreWalkedWithoutRecursion) {
    // With a stack of 128 KiB, 100000 links leave little more than one byte per link, so a walk
    // that used a stack frame for each could not finish.
    constexpr int kLinks = 100000;
    auto build = [&] {
        expression_t e = bin(ASSIGN, id(c), id(d));
        for (int k = 0; k < kLinks; ++k) {
            // Even steps wrap the chain in a NOT before adding a. The first three steps give !(c =
            // d) + a, then !(c = d) + a + a, then !(!(c = d) + a + a) + a. The last step, 99999,
            // is odd, which is why the text ends in ") + a + a".
            e = bin(PLUS, k % 2 == 0 ? un(NOT, e) : e, id(a));
        }
        return e;
    };
    onSmallStack([&] {
        expression_t chain = build();
        const std::string text = chain.toString();
        EXPECT_EQ(text.substr(0, 8), "!(!(!(!(");
        EXPECT_EQ(text.substr(text.size() - 12), "+ a) + a + a");
        // build() makes a second chain with nodes of its own, so equal() cannot succeed by
        // noticing a shared node and has to go down to the assignment.
        EXPECT_TRUE(chain.equal(build()));
        expression_t renamed = chain.subst(a, id(b));
        EXPECT_FALSE(renamed.equal(chain));
        std::set<symbol_t> reads;
        renamed.collectDependencies(reads);
        EXPECT_EQ(names(reads), (std::set<std::string>{"b", "c", "d"}));
        std::set<symbol_t> writes;
        renamed.collectChanges(writes);
        // The only assignment sits at the very bottom of the chain, so finding c shows that the
        // walk reached the end.
        EXPECT_EQ(names(writes), (std::set<std::string>{"c"}));
        // The last references go here, on the small stack.
    });
}

}  // namespace
}  // namespace QAMO
