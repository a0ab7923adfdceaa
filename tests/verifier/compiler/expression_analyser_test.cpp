// The expression analyser on a small laid-out scope: value intervals,
// the cells a reference may denote, read and write sets, and the errors of
// forms it cannot analyse.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "compile_fixture.h"
#include "model/frame.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/range_rules.h"
#include "verifier/compiler/undefined_range_exception.h"
#include "verifier/model/bug.h"

namespace {

using QAMO::expression_t;
using QAMO::range_t;
using QAMO::symbol_t;
using QAMO::type_t;

// Constants as the compiler would compute them: literal bounds, and the
// values of declared constants.
class Evaluator : public ConstantEvaluator {
  public:
    // Only literals are answered. Anything else throws, so a test fails visibly if the analyser
    // asks for the value of an expression that is not a literal.
    int32_t evaluateConstant(const expression_t& e) override {
        if (e.getKind() == QAMO::CONSTANT) return e.getValue();
        throw std::logic_error("not a constant");
    }
    // The values go in front of those already in the list: ca put into {5} gives {3, 9, 1, 4, 5}.
    // A symbol without an entry in the map makes at() throw.
    bool evaluateToList(const expression_t& e, std::vector<int32_t>& list, bool) override {
        std::vector<int32_t> words;
        if (e.getKind() == QAMO::CONSTANT) {
            words = {e.getValue()};
        } else {
            words = constants.at(e.getSymbol());
        }
        list.insert(list.begin(), words.begin(), words.end());
        return false;
    }
    std::map<symbol_t, std::vector<int32_t>> constants;
};

type_t primitive(QAMO::kind_t kind) {
    return type_t::createPrimitive(kind);
}

// Both bounds are inclusive and are literals, which is the one form evaluateConstant accepts.
type_t intRange(int32_t lower, int32_t upper) {
    return type_t::createRange(primitive(QAMO::TYPE_INT), expression_t::createConstant(lower),
                               expression_t::createConstant(upper));
}

// The positions used here, in binary() and in id() differ from one another, so the position of an
// error tells which expression it was reported at.
expression_t constant(int32_t value) {
    return expression_t::createConstant(value, {7, 8});
}

expression_t binary(QAMO::kind_t kind, const expression_t& a, const expression_t& b) {
    return expression_t::createBinary(kind, a, b, {20, 30});
}

// Globals, with their first cells: x int[0,10] @0, y int[2,3] @1, b bool @2,
// i int[2,9] @3, j int[1,2] @4, z int[-10,10] @5, w int[0,4] @6,
// a int[0,10][4] over [0,3] @7..10, ca const int[0,20][4] = {3,9,1,4}
// @11..14, c clock @15, s struct {int[0,3] f; int[5,6] g} @16..17,
// ch chan @18.
class Analyser : public ::testing::Test {
  protected:
    // The order matters: the symbols are declared first, the tree is built from their frame, the
    // tree is laid out, and only then does the analyser get it as its scope. The order of the
    // declarations fixes the cell numbers that the tests expect.
    void SetUp() override {
        globals = QAMO::frame_t::createFrame();
        auto declare = [&](const char* name, const type_t& type) {
            const symbol_t symbol = globals.addSymbol(name, type);
            ids[name] = symbol;
            return symbol;
        };
        declare("x", intRange(0, 10));
        declare("y", intRange(2, 3));
        declare("b", primitive(QAMO::TYPE_BOOL));
        declare("i", intRange(2, 9));
        declare("j", intRange(1, 2));
        declare("z", intRange(-10, 10));
        declare("w", intRange(0, 4));
        declare("a", type_t::createArray(intRange(0, 10), intRange(0, 3)));
        const symbol_t ca = declare(
            "ca",
            type_t::createArray(intRange(0, 20).createPrefix(QAMO::CONSTANT), intRange(0, 3)));
        evaluator.constants[ca] = {3, 9, 1, 4};
        declare("c", primitive(QAMO::TYPE_CLOCK));
        declare("s", type_t::createRecord({intRange(0, 3), intRange(5, 6)}, {"f", "g"}));
        declare("ch", primitive(QAMO::TYPE_CHANNEL));
        // This symbol lives in a frame of its own that is not added to the tree, so a lookup from
        // the scope cannot find it.
        outside = QAMO::frame_t::createFrame().addSymbol("nowhere", intRange(0, 1));

        root = new Symbol();
        root->addFrame(globals);
        // The first free cell, handed from one declaration to the next. The last one, ch, takes
        // cell 18.
        int32_t next = 0;
        for (Symbol* node = root->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
            next = layOut(node, next);
        }
        analyser = new ExpressionAnalyser(evaluator);
        analyser->setScope(root.get());
    }

    // Offsets and sizes as the compiler's layout gives them.
    int32_t layOut(Symbol* node, int32_t next) {
        // Places the node and everything below it from cell next on, and returns the first cell
        // after it.
        node->setAbsoluteOffset(next);
        const int32_t start = next;
        if (node->type.is(QAMO::ARRAY)) {
            // Both arrays of this scope have the index range 0 to 3, so the bounds are set
            // directly and not worked out from the type.
            node->lower = 0;
            node->upper = 3;
            // An array has one child that stands for all its elements. Laying it out four times
            // moves next past the whole array but leaves the child at the last element; the next
            // line puts it back at the first. For a that means next goes from 7 to 11 and the
            // child from 10 back to 7.
            for (int32_t k = 0; k < 4; ++k) next = layOut(node->getFirstChild(), next);
            node->getFirstChild()->setAbsoluteOffset(start);
        } else if (node->getFirstChild() != nullptr) {
            // The fields of a record follow one another: s starts at 16, so f is at 16 and g at
            // 17.
            for (Symbol* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
                next = layOut(c, next);
            }
        } else {
            ++next;
        }
        // The size counts cells, nested ones included: 4 for a, 2 for s and 1 for a scalar.
        node->size = next - start;
        return next;
    }

    expression_t id(const char* name) {
        return expression_t::createIdentifier(ids.at(name), {1, 2});
    }
    // The kind ARRAY serves twice: as the kind of an array type in layOut, and here as the
    // operator that selects an element.
    expression_t element(const char* array, const expression_t& index) {
        return binary(QAMO::ARRAY, id(array), index);
    }
    std::set<int32_t> reads(const expression_t& e) {
        std::set<int32_t> result;
        analyser->readSet(e, result);
        return result;
    }
    std::set<int32_t> writes(const expression_t& e) {
        std::set<int32_t> result;
        analyser->writeSet(e, result);
        return result;
    }
    // Keeps only the offsets, in order and without duplicates; the symbol that each cell also
    // carries is checked separately through singleCell.
    std::set<int32_t> cells(const expression_t& e) {
        CellSet found;
        analyser->collectPossibleIndex(e, found);
        std::set<int32_t> offsets;
        for (const Cell& cell : found) offsets.insert(cell.offset);
        return offsets;
    }

    // Members are destroyed in reverse order, so the analyser is released before the tree and the
    // evaluator it was given.
    Evaluator evaluator;
    QAMO::frame_t globals;
    std::map<std::string, symbol_t> ids;
    symbol_t outside;
    SymbolRef root;
    base::Ref<ExpressionAnalyser> analyser;
};

TEST_F(Analyser, ValueIntervals) {
    // The condition b may be 0 or 1, so both branches count and the interval spans 5 to 7. A
    // literal condition leaves just the branch it selects.
    const expression_t ifB =
        expression_t::createTernary(QAMO::INLINEIF, id("b"), constant(5), constant(7));
    const expression_t if1 =
        expression_t::createTernary(QAMO::INLINEIF, constant(1), constant(5), constant(7));
    const expression_t if0 =
        expression_t::createTernary(QAMO::INLINEIF, constant(0), constant(5), constant(7));
    // Intervals include both ends. For x - y the extremes are 0 - 3 = -3 and 10 - 2 = 8. In !(x >
    // 20), x is at most 10, so the comparison is 0 and its negation 1. For w & w, 4 needs three
    // bits, hence 0 to 7. For ca[j], j is 1 or 2, which selects 9 and 1.
    struct Case {
        const char* name;
        expression_t e;
        range_t expected;
    } cases[] = {
        {"x + 1", binary(QAMO::PLUS, id("x"), constant(1)), {1, 11}},
        {"x - y", binary(QAMO::MINUS, id("x"), id("y")), {-3, 8}},
        {"!b", expression_t::createUnary(QAMO::NOT, id("b")), {0, 1}},
        {"!(x > 20)",
         expression_t::createUnary(QAMO::NOT, binary(QAMO::GT, id("x"), constant(20))),
         {1, 1}},
        {"b ? 5 : 7", ifB, {5, 7}},
        {"1 ? 5 : 7", if1, {5, 5}},
        {"0 ? 5 : 7", if0, {7, 7}},
        {"z % 4", binary(QAMO::MOD, id("z"), constant(4)), {-4, 4}},
        {"7 % 3", binary(QAMO::MOD, constant(7), constant(3)), {1, 1}},
        {"w & w", binary(QAMO::BIT_AND, id("w"), id("w")), {0, 7}},
        {"-x", expression_t::createUnary(QAMO::UNARY_MINUS, id("x")), {-10, 0}},
        {"ca[j]", element("ca", id("j")), {1, 9}},
        {"ca[3]", element("ca", constant(3)), {4, 4}},
        {"a[i]", element("a", id("i")), {0, 10}},
        {"s.g", expression_t::createDot(id("s"), 1), {5, 6}},
        {"++x", expression_t::createUnary(QAMO::PREINCREMENT, id("x")), {1, 10}},
        {"--x", expression_t::createUnary(QAMO::PREDECREMENT, id("x")), {0, 9}},
        {"x++", expression_t::createUnary(QAMO::POSTINCREMENT, id("x")), {0, 10}},
        {"x = y", binary(QAMO::ASSIGN, id("x"), id("y")), {2, 3}},
        {"x += 4", binary(QAMO::ASSPLUS, id("x"), constant(4)), {4, 10}},
        {"b = 5 stores 1", binary(QAMO::ASSIGN, id("b"), constant(5)), {1, 1}},
        {"b &= 2", binary(QAMO::ASSAND, id("b"), constant(2)), {0, 1}},
        {"x, y", binary(QAMO::COMMA, id("x"), id("y")), {2, 3}},
        {"c < 5 is a truth value", binary(QAMO::LT, id("c"), constant(5)), {0, 1}},
        {"forall", binary(QAMO::FORALL, id("x"), id("b")), {0, 1}},
        {"x == 5", binary(QAMO::EQ, id("x"), constant(5)), {0, 1}},
        {"x min y", binary(QAMO::MIN, id("x"), id("y")), {0, 3}},
    };
    // Stores are cut to the range of their target: ++x would give 1 to 11 and becomes 1 to 10, and
    // x += 4 would give 4 to 14 and becomes 4 to 10. A bool holds only 0 or 1, so b = 5 yields 1.
    // The prefix forms yield the new value, while x++ yields the old one and keeps 0 to 10.
    for (const Case& c : cases) {
        EXPECT_EQ(analyser->valueRange(c.e), c.expected) << c.name;
    }
    // The interval comes from the type given to the call, 3 to 4, and not from its operand x,
    // which ranges over 0 to 10.
    const expression_t call =
        expression_t::createNary(QAMO::FUNCALL, {id("x")}, {}, intRange(3, 4));
    EXPECT_EQ(analyser->valueRange(call), range_t(3, 4));
}

TEST_F(Analyser, FormsWithoutAnIntervalAreCompileErrorsAtTheExpression) {
    const expression_t unknown = expression_t::createIdentifier(outside, {40, 41});
    const expression_t sync = expression_t::createSync(id("ch"), 1, {50, 51});
    // One form of each sort: a name the scope does not hold, a synchronisation, and a clock, whose
    // value is no bounded integer.
    for (const expression_t& e : {unknown, sync, id("c")}) {
        try {
            analyser->valueRange(e);
            ADD_FAILURE() << e.toString();
        } catch (const CompileError& error) {
            EXPECT_STREQ(error.what(), "UndefinedRangeException");
            // Caught as the base class on purpose: code that handles compile errors in general
            // receives this one too, with its own type intact.
            EXPECT_NE(dynamic_cast<const UndefinedRangeException*>(&error), nullptr);
        }
    }
    // Reported at the expression, also when the type has no text.
    for (const auto& [e, position] :
         {std::pair{sync, QAMO::position_t(50, 51)}, std::pair{id("c"), QAMO::position_t(1, 2)}}) {
        // Both expressions have already been required to throw in the loop above; this one
        // compares the positions.
        try {
            analyser->valueRange(e);
        } catch (const UndefinedRangeException& error) {
            EXPECT_EQ(error.getPosition(), position);
        }
    }
    // An operand without an interval leaves the whole sum without one.
    EXPECT_THROW(analyser->valueRange(binary(QAMO::PLUS, id("c"), constant(1))),
                 UndefinedRangeException);
}

// The interval of an index is cut to the bounds of the array and then added to its first cell. For
// a at 7, i from 2 to 9 leaves 2 and 3, so cells 9 and 10; j from 1 to 2 gives 8 and 9; the
// constant 5 leaves nothing.
TEST_F(Analyser, PossibleCellsOfReferences) {
    EXPECT_EQ(cells(id("x")), (std::set<int32_t>{0}));
    EXPECT_EQ(cells(element("a", id("i"))), (std::set<int32_t>{9, 10}));  // a[2], a[3]
    EXPECT_EQ(cells(element("a", constant(5))), (std::set<int32_t>{}));
    EXPECT_EQ(cells(element("a", id("j"))), (std::set<int32_t>{8, 9}));
    EXPECT_EQ(cells(expression_t::createDot(id("s"), 1)), (std::set<int32_t>{17}));
    // A branch that denotes no cell, such as the constant 3, adds nothing and is no error.
    EXPECT_EQ(cells(expression_t::createTernary(QAMO::INLINEIF, id("b"), id("x"), constant(3))),
              (std::set<int32_t>{0}));
    // An assignment denotes its target, here y at 1, whereas the sum on the next line is a mere
    // value and denotes no cell.
    EXPECT_EQ(cells(binary(QAMO::ASSIGN, id("y"), constant(3))), (std::set<int32_t>{1}));
    EXPECT_EQ(cells(binary(QAMO::PLUS, id("x"), id("y"))), (std::set<int32_t>{}));
    EXPECT_EQ(cells(expression_t::createNary(QAMO::LIST, {id("x")})), (std::set<int32_t>{}));
    // A whole array is found as one cell at its first offset; how far it extends is told by the
    // size of the symbol that comes with it.
    EXPECT_EQ(cells(id("a")), (std::set<int32_t>{7}));
    EXPECT_EQ(analyser->singleCell(id("a"))->symbol->size, 4);
    // With two candidate cells, 9 and 10, there is no single one to return.
    EXPECT_FALSE(analyser->singleCell(element("a", id("i"))).has_value());
    try {
        // A kind that the analyser has no case for is reported as a Bug, not as a compile error of
        // the model, and the message carries its number.
        cells(expression_t::createUnary(static_cast<QAMO::kind_t>(524), id("x")));
        FAIL();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Expression not supported (524)");
    }
}

// The write set holds only cells that are certain to be written. A store to a[i] may hit 9 or 10,
// so neither is in it, while copying the whole array writes 7 to 10.
TEST_F(Analyser, ReadAndWriteSets) {
    const expression_t assignX1 = binary(QAMO::ASSIGN, id("x"), constant(1));
    const expression_t assignX2 = binary(QAMO::ASSIGN, id("x"), constant(2));
    const expression_t assignY2 = binary(QAMO::ASSIGN, id("y"), constant(2));
    auto choice = [&](const expression_t& a, const expression_t& b) {
        return expression_t::createTernary(QAMO::INLINEIF, id("b"), a, b);
    };
    EXPECT_EQ(writes(assignX1), (std::set<int32_t>{0}));
    EXPECT_EQ(writes(binary(QAMO::ASSIGN, element("a", id("i")), constant(1))),
              (std::set<int32_t>{}));
    EXPECT_EQ(writes(binary(QAMO::ASSIGN, id("a"), id("a"))), (std::set<int32_t>{7, 8, 9, 10}));
    // Of two branches only the cells written by both remain: x in both gives 0, but x in one and y
    // in the other gives nothing.
    EXPECT_EQ(writes(choice(assignX1, assignX2)), (std::set<int32_t>{0}));
    EXPECT_EQ(writes(choice(assignX1, assignY2)), (std::set<int32_t>{}));
    // The right side of a conjunction may be skipped, so its writes are not certain; the left side
    // is evaluated in any case.
    EXPECT_EQ(writes(binary(QAMO::AND, id("b"), assignX1)), (std::set<int32_t>{}));
    EXPECT_EQ(writes(binary(QAMO::AND, assignX1, id("b"))), (std::set<int32_t>{0}));
    EXPECT_EQ(writes(expression_t::createUnary(QAMO::POSTINCREMENT, id("y"))),
              (std::set<int32_t>{1}));
    EXPECT_EQ(writes(expression_t()), (std::set<int32_t>{}));

    // A bare name only denotes its cell and reads nothing. It counts as read once an operator
    // needs its value, as the sum on the next line does.
    EXPECT_EQ(reads(id("x")), (std::set<int32_t>{}));
    EXPECT_EQ(reads(binary(QAMO::PLUS, id("x"), id("y"))), (std::set<int32_t>{0, 1}));
    // The target is written, not read; its index is read.
    EXPECT_EQ(reads(binary(QAMO::ASSIGN, element("a", id("i")), id("x"))),
              (std::set<int32_t>{0, 3}));
    // The condition b at 2 is read, while the bare names in the branches merely denote cells.
    EXPECT_EQ(reads(choice(id("x"), id("y"))), (std::set<int32_t>{2}));
    EXPECT_THROW(reads(expression_t::createNary(QAMO::LIST, {id("x")})), Bug);
}

TEST_F(Analyser, BoundParametersStandForTheirArguments) {
    // process P(int &r, const int k, int &u) with r bound to x, k to 3, u
    // unbound; its scope is a child of the root.
    Symbol* process = root->addChild("P", type_t());
    const symbol_t r = QAMO::frame_t::createFrame().addSymbol("r", type_t());
    Symbol* rNode =
        process->addDeclaration("r", intRange(-50, 50).createPrefix(QAMO::TYPE_REF), nullptr);
    // An identifier made from r is matched to this node through its symbol, and the initialiser
    // holds the argument that r stands for.
    rNode->symbol = r;
    rNode->parameter = true;
    rNode->initialiser = id("x");
    const symbol_t k = QAMO::frame_t::createFrame().addSymbol("k", type_t());
    Symbol* kNode = process->addDeclaration("k", intRange(0, 100), nullptr);
    kNode->symbol = k;
    kNode->parameter = true;
    kNode->initialiser = constant(3);
    const symbol_t u = QAMO::frame_t::createFrame().addSymbol("u", type_t());
    Symbol* uNode =
        process->addDeclaration("u", intRange(-50, 50).createPrefix(QAMO::TYPE_REF), nullptr);
    uNode->symbol = u;
    // Without an initialiser the parameter counts as unbound.
    uNode->parameter = true;
    // Names are now looked up from the process, and those it does not declare, such as the
    // argument x, are still found in the enclosing root.
    analyser->setScope(process);

    const expression_t rId = expression_t::createIdentifier(r);
    // The interval is that of the argument, not the declared one: 0 to 10 from x instead of -50 to
    // 50, and 3 to 3 for k instead of 0 to 100.
    EXPECT_EQ(analyser->valueRange(rId), range_t(0, 10));
    EXPECT_EQ(analyser->valueRange(expression_t::createIdentifier(k)), range_t(3, 3));
    // The reference has no cell of its own here: reading and writing r both lead to cell 0 of x.
    EXPECT_EQ(cells(rId), (std::set<int32_t>{0}));
    EXPECT_EQ(writes(binary(QAMO::ASSIGN, rId, constant(1))), (std::set<int32_t>{0}));
    try {
        // No argument means no cell to name, so the request ends in a Bug whose message is
        // compared only by its prefix.
        cells(expression_t::createIdentifier(u));
        FAIL();
    } catch (const Bug& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Not Implemented: ", 0), 0u) << e.what();
    }
    // An unbound reference keeps its declared interval.
    EXPECT_EQ(analyser->valueRange(expression_t::createIdentifier(u)), range_t(-50, 50));
}

// Selections from values that no name holds take the values those values
// can have: a call's result its declared type's, a conditional's either
// branch's, whatever the first branch alone allows. A selection of a
// constant that no index reaches has no value.
TEST(AnalyserOnAModel, SelectionsFromValuesThatNoNameHolds) {
    // The functions and nested records need a real compilation, so this test takes the analyser of
    // a compiled model instead of the small scope above.
    compiler_testing::CompiledModel m = compiler_testing::compileModel(
        "typedef struct { int[0,100] p; int[-5,5] q; } S;\n"
        "typedef struct { S r; int[0,3] k; } U; S s1; bool c;\n"
        "S mk(int v) { S s; s.p = v; return s; }\n"
        "U mu(int v) { U u; u.r = mk(v); return u; }\n"
        "int[0,5] u[2]; int[0,100] w[2]; const int K[3] = {10, 20, 30}; int[5,7] i = 5;\n"
        "process P() { state A; init A; }\nsystem P;");
    ExpressionAnalyser* analyser = m.compiler->getAnalyser();
    // mk(60).p spans 0 to 100, since the argument 60 is not followed into the body. The elements
    // of u reach 5 and those of w reach 100, so selecting from either gives 0 to 100 whichever
    // branch comes first. K has the indices 0 to 2: i from 5 to 7 reaches none, which gives the
    // empty range, and i - 4 from 1 to 3 reaches 1 and 2, hence 20 to 30.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, range_t>>{
             {"mk(60).p", {0, 100}},
             {"mk(60).q", {-5, 5}},
             {"mu(60).r.q", {-5, 5}},
             {"mu(60).k", {0, 3}},
             {"(c ? mk(1) : s1).q", {-5, 5}},
             {"(c ? s1 : mu(1).r).p", {0, 100}},
             {"(c ? u : w)[1]", {0, 100}},
             {"(c ? w : u)[1]", {0, 100}},
             {"K[i]", range_t()},
             {"K[i - 4]", {20, 30}},
         }) {
        EXPECT_EQ(analyser->valueRange(m.expression(text)), expected) << text;
    }
}

}  // namespace
