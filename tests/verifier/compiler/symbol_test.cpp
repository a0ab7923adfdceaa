// The scope tree built from checked models: shapes, keys, lookup, print.

#include "verifier/compiler/symbol.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "model/instance.h"
#include "model_text.h"

namespace {

using compiler_testing::checkedModel;

// Builds scope trees from small model texts and compares their shape, lookup and printed rows with
// the declarations. Each test hands the globals frame to an empty root through addFrame, then
// walks down by firstChild and nextSibling, with childNames for a whole level and child for one
// position. Declaration pointers in the nodes lead back into the checked model, so the model stays
// in scope while the tree is used.
std::vector<std::string> childNames(const Symbol* node) {
    std::vector<std::string> names;
    for (Symbol* c = node->firstChild.get(); c != nullptr; c = c->nextSibling.get()) {
        names.push_back(c->name);
    }
    return names;
}

// Positions count from 0, so n = 2 follows two sibling links. A position past the last sibling
// gives null; node itself must not be null.
Symbol* child(const Symbol* node, int n) {
    Symbol* c = node->firstChild.get();
    while (n-- > 0 && c != nullptr) c = c->nextSibling.get();
    return c;
}

TEST(Symbol, ProcessSetIsAChainWithParametersAndLocalsInnermost) {
    auto model = checkedModel(
        "process P(const int[0,1] a, const int[0,2] b) { int x; state A; init A; }\n"
        "system P;");
    SymbolRef root(new Symbol());
    root->addFrame(model.system->getGlobals().frame);
    // The built-in reference clock comes first.
    ASSERT_EQ(childNames(root.get()), (std::vector<std::string>{"t(0)", "P"}));
    Symbol* set = child(root.get(), 1);
    EXPECT_TRUE(set->type.is(QAMO::TYPE_PROCESS_SET));
    Symbol* level1 = set->firstChild.get();
    ASSERT_EQ(childNames(set), std::vector<std::string>{"P"});
    // Two unbound parameters give two levels below the set, level1 and inner, all three nodes
    // named P. Only the innermost holds parameters, variables and locations.
    ASSERT_EQ(childNames(level1), std::vector<std::string>{"P"});
    Symbol* inner = level1->firstChild.get();
    EXPECT_EQ(childNames(inner), (std::vector<std::string>{"a", "b", "x", "A"}));
    EXPECT_EQ(inner->declaration, set->declaration);

    auto* instance = static_cast<QAMO::instance_t*>(set->declaration);
    Symbol* a = child(inner, 0);
    EXPECT_TRUE(a->parameter);
    // A process parameter counts as initialised although its initialiser is empty, unlike the
    // function parameter in the next test.
    EXPECT_TRUE(a->initialised);
    EXPECT_TRUE(a->initialiser.empty());
    EXPECT_EQ(a->index, 0);
    // Unbound parameters gain empty entries in the instance's mapping.
    ASSERT_EQ(instance->bindings.count(a->symbol), 1u);
    // The count has to be checked before this line, because operator[] would itself insert a
    // missing key.
    EXPECT_TRUE(instance->bindings[a->symbol].empty());
    Symbol* x = child(inner, 2);
    EXPECT_FALSE(x->parameter);
    EXPECT_TRUE(x->initialised);
    Symbol* location = child(inner, 3);
    EXPECT_FALSE(location->initialised);
    EXPECT_EQ(inner->lookup(x->symbol), x);
    // The set lies two levels above inner, so lookup must climb through the parents when a scope
    // lacks the symbol.
    EXPECT_EQ(inner->lookup(set->symbol), set);
}

TEST(Symbol, FunctionLocalsOfEveryBlockAreChildrenKeyedBySymbol) {
    auto model = checkedModel(
        "int y;\n"
        "int f(int a) { int y = 1; { int y = 2; a = y; } for (i : int[0,2]) { y += i; } "
        "return y; }\n"
        "process P() { state A; init A; }\nsystem P;");
    SymbolRef root(new Symbol());
    root->addFrame(model.system->getGlobals().frame);
    Symbol* global = root->lookup(model.global("y"));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->parent, root.get());
    Symbol* f = root->lookup(model.global("f"));
    ASSERT_NE(f, nullptr);
    // Nested blocks add no level of their own: the result comes first, then the parameter, then
    // the outer y, the inner y and the loop's i in source order.
    EXPECT_EQ(childNames(f), (std::vector<std::string>{"return value", "a", "y", "y", "i"}));
    Symbol* outer = child(f, 2);
    Symbol* innerY = child(f, 3);
    EXPECT_NE(outer->symbol, innerY->symbol);
    EXPECT_EQ(f->lookup(outer->symbol), outer);
    EXPECT_EQ(f->lookup(innerY->symbol), innerY);
    // Two local variables are also called y, yet the global one is found, since lookup compares
    // symbols and not names.
    EXPECT_EQ(f->lookup(global->symbol), global);
    EXPECT_EQ(child(f, 4)->symbol.getName(), "i");
    EXPECT_FALSE(child(f, 1)->initialised);  // parameters have no declaration record
    EXPECT_TRUE(outer->initialised);
    EXPECT_EQ(outer->initialiser.toString(), "1");
}

TEST(Symbol, RecordFieldsArraysAndReferencesPrint) {
    auto model = checkedModel(
        "typedef struct { int[0,3] a; bool b[2]; } R;\n"
        "void g(R &r) { }\n"
        "process P() { state A; init A; }\nsystem P;");
    SymbolRef root(new Symbol());
    root->addFrame(model.system->getGlobals().frame);
    Symbol* g = root->lookup(model.global("g"));
    ASSERT_NE(g, nullptr);
    Symbol* r = child(g, 1);
    ASSERT_TRUE(r->reference);
    // A reference has the value it refers to as its child, and the record's fields hang below that
    // value.
    Symbol* value = r->firstChild.get();
    EXPECT_FALSE(value->reference);
    EXPECT_EQ(childNames(value), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(value->findField(1), child(value, 1));
    EXPECT_EQ(childNames(child(value, 1)), std::vector<std::string>{""});

    value->setAbsoluteOffset(7);
    EXPECT_EQ(value->getAbsoluteOffset(), 7);
    // An offset is relative to the parent, so it equals the absolute one only while the ancestors
    // add nothing.
    EXPECT_EQ(value->offset, 7);  // every ancestor is still at 0

    std::ostringstream out;
    r->print(out, "");
    const std::string type = r->type.toString();
    std::istringstream lines(out.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first, "name: 'r', array: 0 to 0, size: 0, offset: 0, ref: 1, type: " + type);
    // Searching backwards from position 0 can match only there, which makes this a prefix test;
    // the type text after it is left open.
    EXPECT_EQ(second.rfind("    name: 'r', array: 0 to 0, size: 0, offset: 7, ref: 0, type: ", 0),
              0u)
        << second;
}

}  // namespace
