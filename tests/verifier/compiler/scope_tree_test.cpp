// The scope tree: shapes of declarations, lookup by symbol identity,
// process-set levels and the tree's text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/declarations.h"
#include "model/frame.h"
#include "model/statement.h"
#include "model/template.h"
#include "verifier/compiler/symbol.h"

namespace {

using QAMO::expression_t;
using QAMO::type_t;

type_t primitive(QAMO::kind_t kind) {
    return type_t::createPrimitive(kind);
}

// Both bounds are inclusive. Used as an array's index type, `intRange(0, 1)` therefore gives two
// elements.
type_t intRange(int32_t lower, int32_t upper) {
    return type_t::createRange(primitive(QAMO::TYPE_INT), expression_t::createConstant(lower),
                               expression_t::createConstant(upper));
}

TEST(SymbolTree, RecordsArraysAndReferencesMirrorTheValue) {
    // struct { int[0,3] a; bool b[2]; } r[4]
    const type_t record = type_t::createRecord(
        {intRange(0, 3), type_t::createArray(primitive(QAMO::TYPE_BOOL), intRange(0, 1))},
        {"a", "b"});
    const type_t array = type_t::createArray(record, intRange(0, 3));
    // Serves as the declaring record for both `r` and `x`, so the difference in `initialised`
    // below comes from their types and not from the record.
    QAMO::variable_t declared{QAMO::symbol_t(), expression_t::createConstant(0)};

    SymbolRef root(new Symbol());
    Symbol* r = root->addDeclaration("r", array, &declared);
    ASSERT_NE(r, nullptr);
    // An array node has a child without a name that stands for its elements, whatever their
    // number; the record's fields hang below that child. The array `b` inside the record has the
    // same shape.
    Symbol* element = r->getFirstChild();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->name, "");
    Symbol* a = element->findField(0);
    Symbol* b = element->findField(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(b->name, "b");
    EXPECT_EQ(b->getFirstChild()->name, "");
    // The record has fields 0 and 1; a number past the last gives null instead of a failure.
    EXPECT_EQ(element->findField(2), nullptr);
    // Integer data with a declaring record is initialised from it; fields
    // without a record are not.
    EXPECT_TRUE(r->initialised);
    EXPECT_TRUE(r->initialiser == declared.initialiser);
    EXPECT_FALSE(a->initialised);

    // Clocks hold no integers; a reference gets the referenced shape below.
    Symbol* x = root->addDeclaration("x", primitive(QAMO::TYPE_CLOCK), &declared);
    EXPECT_FALSE(x->initialised);
    // The reference node keeps the prefixed type and is marked `reference`. Its child carries the
    // referenced type without the prefix, so the mark does not repeat below.
    Symbol* ref = root->addDeclaration("p", intRange(0, 5).createPrefix(QAMO::TYPE_REF), nullptr);
    ASSERT_TRUE(ref->reference);
    EXPECT_FALSE(ref->getFirstChild()->reference);
    EXPECT_FALSE(ref->getFirstChild()->type.is(QAMO::TYPE_REF));
    // A void declaration returns null and yet leaves a node behind: the next check finds "v" as
    // the fourth child, after r, x and p in the order they were added.
    EXPECT_EQ(root->addDeclaration("v", primitive(QAMO::TYPE_VOID), nullptr), nullptr);
    EXPECT_EQ(root->getFirstChild()->getNextSibling()->getNextSibling()->getNextSibling()->name,
              "v");

    // Offsets are relative to the parent.
    root->setAbsoluteOffset(1);
    // Absolute positions go in from the parent downwards, and each node keeps the distance to its
    // parent: r is 5 - 1 = 4, the element 5 - 5 = 0 and b 6 - 5 = 1. Added up from the root, 1 + 4
    // + 0 + 1 gives back 6.
    r->setAbsoluteOffset(5);
    element->setAbsoluteOffset(5);
    b->setAbsoluteOffset(6);
    EXPECT_EQ(r->offset, 4);
    EXPECT_EQ(b->offset, 1);
    EXPECT_EQ(b->getAbsoluteOffset(), 6);
}

TEST(SymbolTree, LookupComparesSymbolsNotNamesAndClimbsToTheRoot) {
    QAMO::frame_t globals = QAMO::frame_t::createFrame();
    // The symbol needs the record's address and the record needs the symbol, so the record is
    // attached first and receives its symbol afterwards.
    QAMO::variable_t xRecord;
    const QAMO::symbol_t global = globals.addSymbol("x", intRange(0, 9), &xRecord);
    xRecord.symbol = global;

    // int f() { int x; { int x; } for (i : int[0,2]) ; }
    auto* function = new QAMO::function_t();
    // Three different symbols are all called "x": one global, one in the body and one in the inner
    // block. A lookup by name could not tell them apart.
    QAMO::frame_t bodyFrame = QAMO::frame_t::createFrame(globals);
    QAMO::variable_t outerRecord;
    const QAMO::symbol_t outer = bodyFrame.addSymbol("x", intRange(0, 9), &outerRecord);
    auto* body = new QAMO::BlockStatement(bodyFrame);
    QAMO::frame_t innerFrame = QAMO::frame_t::createFrame(bodyFrame);
    QAMO::variable_t innerRecord;
    const QAMO::symbol_t inner = innerFrame.addSymbol("x", intRange(0, 9), &innerRecord);
    body->push(new QAMO::BlockStatement(innerFrame));
    QAMO::frame_t iterationFrame = QAMO::frame_t::createFrame(bodyFrame);
    const QAMO::symbol_t i = iterationFrame.addSymbol("i", intRange(0, 2));
    body->push(new QAMO::IterationStatement(i, iterationFrame, new QAMO::EmptyStatement()));
    function->body = body;
    const type_t signature = type_t::createFunction(intRange(0, 9), {}, {});
    // The function travels with its symbol as data, which is how adding the global frame reaches
    // the body and its nested blocks.
    const QAMO::symbol_t f = globals.addSymbol("f", signature, function);

    SymbolRef root(new Symbol());
    root->addFrame(globals);
    Symbol* fNode = root->lookup(f);
    ASSERT_NE(fNode, nullptr);
    // Counts from 0 in frame order: the global x is 0 and f is 1.
    EXPECT_EQ(fNode->index, 1);
    // The result node, the locals of every block and the iteration variable
    // are children of the function.
    std::string children;
    for (Symbol* c = fNode->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        children += c->name + ";";
    }
    EXPECT_EQ(children, "return value;x;x;i;");
    // The outer x is the second child and the inner x the third, so equal names still lead to
    // separate nodes.
    EXPECT_EQ(fNode->lookup(outer), fNode->getFirstChild()->getNextSibling());
    EXPECT_EQ(fNode->lookup(inner), fNode->getFirstChild()->getNextSibling()->getNextSibling());
    // The function has no child for this symbol, so the search goes on in the parent and ends at
    // the global x.
    EXPECT_EQ(fNode->lookup(global), root->getFirstChild());
    EXPECT_EQ(fNode->lookup(i)->name, "i");
    // Lookup climbs but never descends: from the root, a function's local is not found.
    EXPECT_EQ(root->lookup(outer), nullptr);
    delete function;
}

// A scope with many children, looked up before and after more are added:
// every child is found, a symbol that two children carry finds the first,
// and a symbol the scope lacks is looked up in the enclosing scope.
TEST(SymbolTree, WideScopesFindEveryChildAddedBeforeOrAfterALookup) {
    QAMO::frame_t globals = QAMO::frame_t::createFrame();
    std::vector<QAMO::symbol_t> symbols;
    for (int i = 0; i < 200; ++i) {
        symbols.push_back(globals.addSymbol("v" + std::to_string(i), intRange(0, 1)));
    }
    QAMO::frame_t locals = QAMO::frame_t::createFrame();
    // Adds the same symbols again instead of creating new ones, so v0 to v99 each get a node under
    // the root and another under the scope.
    for (int i = 0; i < 100; ++i) locals.add(symbols[static_cast<std::size_t>(i)]);
    // v199 is in the global frame alone, so a search from the scope has to climb to find it.
    const QAMO::symbol_t onlyGlobal = symbols.back();

    SymbolRef root(new Symbol());
    root->addFrame(globals);
    Symbol* scope = root->addChild("P", intRange(0, 1));
    scope->addFrame(locals);
    std::vector<Symbol*> first;
    for (int i = 0; i < 100; ++i) {
        first.push_back(scope->lookup(symbols[static_cast<std::size_t>(i)]));
        // The nearer node wins: the symbol also has a node under the root, but the one found
        // belongs to the scope, at the position where it was added.
        ASSERT_EQ(first.back()->parent, scope);
        ASSERT_EQ(first.back()->index, i);
    }
    // Added after the scope was first searched; the symbol is also an
    // earlier child's, which stays the one found.
    scope->addFrame(locals);
    Symbol* repeated = scope->addChild("late", intRange(0, 1));
    // The symbol is set only after the child has been added and the scope searched, and lookup
    // must still notice it. Symbol 150 is not among the 100 locals, so these two children are its
    // only nodes in the scope.
    repeated->symbol = symbols[150];
    Symbol* again = scope->addChild("again", intRange(0, 1));
    again->symbol = symbols[150];
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(scope->lookup(symbols[static_cast<std::size_t>(i)]),
                  first[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(scope->lookup(symbols[150]), repeated);
    // The scope's later children do not affect a search that starts at the root, which still finds
    // its own node.
    EXPECT_EQ(root->lookup(symbols[150])->parent, root.get());
    EXPECT_EQ(scope->lookup(onlyGlobal), root->lookup(onlyGlobal));
    EXPECT_EQ(scope->lookup(onlyGlobal)->name, "v199");
    // A symbol from an unrelated frame is in neither scope, so the climb ends past the root with
    // null.
    EXPECT_EQ(scope->lookup(QAMO::frame_t::createFrame().addSymbol("w", intRange(0, 1))), nullptr);

    // The fields of a wide record, by number.
    std::vector<type_t> fields(40, intRange(0, 1));
    std::vector<std::string> labels;
    for (int i = 0; i < 40; ++i) labels.push_back("f" + std::to_string(i));
    Symbol* record = root->addDeclaration("r", type_t::createRecord(fields, labels), nullptr);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(record->findField(i)->name, labels[i]);
    EXPECT_EQ(record->findField(40), nullptr);
}

TEST(SymbolTree, ProcessSetsAreChainsAndUnboundParametersGetAnEntry) {
    QAMO::template_t templ;
    templ.parameters = QAMO::frame_t::createFrame();
    const QAMO::symbol_t id = templ.parameters.addSymbol("id", intRange(0, 2));
    const QAMO::symbol_t n = templ.parameters.addSymbol("n", intRange(0, 1));
    templ.frame = QAMO::frame_t::createFrame();
    // Puts the parameters' own symbols at the front of the template's frame. That gives id index
    // 0, n index 1 and the local v index 2.
    templ.frame.add(templ.parameters);
    QAMO::variable_t localRecord;
    const QAMO::symbol_t local = templ.frame.addSymbol("v", intRange(0, 4), &localRecord);

    QAMO::instance_t set;
    set.parameters = templ.parameters;
    set.unboundCount = 2;
    set.templateRecord = &templ;
    // Binds n only, leaving id without an entry in the map before the declaration is added.
    set.bindings[n] = expression_t::createConstant(1);

    SymbolRef root(new Symbol());
    const type_t type = type_t::createProcess(templ.frame).createProcessSet();
    // Takes the set by pointer and writes to it: the map gains an entry for id, as checked below.
    Symbol* outer = root->addDeclaration("P", type, &set);
    // With an `unboundCount` of 2 there are two more nodes below the outer one, all named "P". The
    // parameters and locals are found from the innermost.
    Symbol* middle = outer->getFirstChild();
    Symbol* innermost = middle->getFirstChild();
    ASSERT_NE(innermost, nullptr);
    EXPECT_EQ(middle->name, "P");
    EXPECT_EQ(innermost->name, "P");
    EXPECT_EQ(middle->getNextSibling(), nullptr);

    Symbol* idNode = innermost->lookup(id);
    ASSERT_NE(idNode, nullptr);
    EXPECT_TRUE(idNode->parameter && idNode->initialised);
    // An unbound parameter counts as initialised although its initialiser is empty, so code that
    // reads the initialiser must test for that. The bound n yields its constant 1.
    EXPECT_TRUE(idNode->initialiser.empty());
    EXPECT_EQ(set.bindings.count(id), 1u);
    EXPECT_EQ(innermost->lookup(n)->initialiser.getValue(), 1);
    Symbol* v = innermost->lookup(local);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->parameter);
    EXPECT_EQ(v->index, 2);
    EXPECT_EQ(v->getNextSibling(), nullptr);
}

TEST(SymbolTree, PrintShowsEveryNodeIndentedUnderItsParent) {
    SymbolRef root(new Symbol());
    const type_t referenced = intRange(0, 5).createPrefix(QAMO::TYPE_REF);
    Symbol* ref = root->addDeclaration("r", referenced, nullptr);
    // Set on the reference node only; its child must still print size 0 and offset 0.
    ref->size = 1;
    ref->offset = 3;
    // The tree prints to standard output, so the capture has to start before `print` and be
    // fetched after it.
    testing::internal::CaptureStdout();
    root->print("");
    const std::string text = testing::internal::GetCapturedStdout();
    // Each level is indented by four more spaces, and the reference's child repeats the name "r"
    // with ref 0. Type texts come from `toString`, so a change in how types are written does not
    // break this check.
    EXPECT_EQ(text,
              "name: '', array: 0 to 0, size: 0, offset: 0, ref: 0, type: " + type_t().toString() +
                  "\n    name: 'r', array: 0 to 0, size: 1, offset: 3, ref: 1, type: " +
                  referenced.toString() +
                  "\n        name: 'r', array: 0 to 0, size: 0, offset: 0, ref: 0, type: " +
                  ref->getFirstChild()->type.toString() + "\n");
}

}  // namespace
