/*
 * Checks the handles a model is made of: types, frames, symbols and ranges. Copies of a handle
 * share one object, so equality means identity, and the ordering follows creation, which keeps
 * sets repeatable. Types are trees in which prefixes, labels and ranges wrap an inner type; the
 * type cases show which queries look through these layers and which rebuild them. The frame cases
 * cover name lookup along the parent chain and how long frames and symbols live. The handle cases
 * assign handles to themselves and to their own parts, where releasing the old object too early
 * would destroy the new one.
 */
#include "model/type.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/expression.h"
#include "model/frame.h"
#include "model/no_parent_exception.h"
#include "model/range.h"
#include "model/symbol.h"

namespace QAMO {
namespace {

type_t prim(kind_t kind) {
    return type_t::createPrimitive(kind);
}

type_t intRange(int32_t lo, int32_t hi) {
    return type_t::createRange(prim(TYPE_INT), expression_t::createConstant(lo),
                               expression_t::createConstant(hi));
}

TEST(TypeTest, TextForms) {
    type_t record = type_t::createRecord({prim(TYPE_INT), prim(TYPE_BOOL)}, {"a", "b"});
    type_t function = type_t::createFunction(prim(TYPE_INT), {prim(TYPE_INT)}, {"x"});
    // Each prefix wraps what is already there, so the one added last is outermost in the text.
    type_t urgentBroadcast =
        prim(TYPE_CHANNEL).createPrefix(TYPE_URGENT).createPrefix(TYPE_BROADCAST);
    struct Case {
        type_t type;
        const char* text;
    } cases[] = {
        {type_t(), "unknown"},
        {prim(TYPE_UNKNOWN), "(unknown)"},
        {prim(TYPE_INT), "(int)"},
        {record, "(struct a:(int) b:(bool))"},
        {prim(TYPE_CHANNEL).createPrefix(TYPE_URGENT), "(urgent (channel))"},
        {urgentBroadcast, "(broadcast (urgent (channel)))"},
        {intRange(0, 5), "(range (int) \"0\" \"5\")"},
        {function, "(function (int) x:(int))"},
        {type_t::createArray(prim(TYPE_INT), intRange(0, 2)),
         "(array (int) (range (int) \"0\" \"2\"))"},
        {prim(TYPE_INVARIANT_RATE), "(type(610))"},
        {prim(TYPE_META).createPrefix(CONSTANT), "(const (type(667)))"},
        {type_t::createTypeDef("T", prim(TYPE_BOOL)), "(def T:(bool))"},
        {prim(TYPE_INT).createLabel("T"), "(label T:(int))"},
    };
    for (const Case& c : cases) {
        // A null handle prints without parentheses, unlike a real type of unknown kind. A kind
        // that has no word of its own prints as its number.
        EXPECT_EQ(c.type.toString(), c.text);
    }
    std::pair<expression_t, expression_t> bounds = intRange(0, 5).getRange();
    // Child 0 of a range is its base type and child 1 the lower bound, printed in quotes as an
    // expression.
    EXPECT_EQ(type_t::createRange(prim(TYPE_INT), bounds.first, bounds.second)[1].toString(),
              "\"0\"");
}

TEST(TypeTest, NullIsUnknownAndIdentityIsNotStructure) {
    type_t null;
    EXPECT_EQ(null.getKind(), TYPE_UNKNOWN);
    EXPECT_TRUE(null.unknown());
    EXPECT_TRUE(null.is(TYPE_UNKNOWN));
    EXPECT_FALSE(null.isPrefix());
    type_t a = prim(TYPE_INT);
    type_t b = prim(TYPE_INT);
    type_t c = a;
    // Two separately built types differ even when their structure is the same; a copied handle
    // such as c stays equal.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);
    // Creation order, not address, orders types.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
}

TEST(TypeTest, IsLooksThroughPrefixesRangesLabelsAndReferences) {
    type_t urgentBroadcast =
        prim(TYPE_CHANNEL).createPrefix(TYPE_URGENT).createPrefix(TYPE_BROADCAST);
    EXPECT_TRUE(urgentBroadcast.is(TYPE_CHANNEL));
    EXPECT_TRUE(urgentBroadcast.is(TYPE_URGENT));
    EXPECT_TRUE(urgentBroadcast.isPrefix());

    type_t constNamedRange = intRange(0, 3).createLabel("small").createPrefix(CONSTANT);
    // One type answers yes to several kinds: the const prefix itself matches, and so does the int
    // found below the label and the range.
    EXPECT_TRUE(constNamedRange.is(TYPE_INT));
    EXPECT_TRUE(constNamedRange.isIntegral());
    EXPECT_TRUE(constNamedRange.is(CONSTANT));
    EXPECT_EQ(constNamedRange.strip().getKind(), TYPE_INT);

    // An array is not looked through.
    type_t array = type_t::createArray(prim(TYPE_INT), intRange(0, 2));
    EXPECT_FALSE(array.is(TYPE_INT));
    // stripArray() goes through the prefix and the array down to the element type, which strip()
    // is not asked to do here.
    EXPECT_EQ(array.createPrefix(CONSTANT).stripArray().getKind(), TYPE_INT);

    for (kind_t k : {TYPE_INT, TYPE_BOOL, TYPE_INVARIANT, TYPE_GUARD, TYPE_CONSTRAINT}) {
        // The stream argument names the kind at fault, since all rounds share this line.
        EXPECT_TRUE(prim(k).isConstraint()) << k;
    }
    for (kind_t k : {TYPE_INVARIANT_RATE, TYPE_DIFF, TYPE_CLOCK}) {
        EXPECT_FALSE(prim(k).isConstraint()) << k;
    }
    EXPECT_TRUE(prim(TYPE_GUARD).isGuard());
    EXPECT_FALSE(prim(TYPE_GUARD).isInvariant());
}

TEST(TypeTest, SubTypesKeepPrefixesAndDropLabelsAndReferences) {
    type_t element = prim(TYPE_INT);
    type_t constArray = type_t::createArray(element, intRange(0, 2)).createPrefix(CONSTANT);
    type_t sub = constArray.getSub();
    // An element of a constant array is itself constant, so the prefix moves from the array to a
    // new type around the element.
    EXPECT_EQ(sub.getKind(), CONSTANT);
    EXPECT_EQ(sub[0], element);
    EXPECT_TRUE(sub.getPosition().isDefault());

    type_t refArray = type_t::createArray(element, intRange(0, 2)).createPrefix(TYPE_REF);
    // A reference is dropped instead of moved, so the result is the very element type, not a new
    // wrapper.
    EXPECT_EQ(refArray.getSub(), element);
    EXPECT_EQ(refArray.getArraySize().getKind(), TYPE_RANGE);

    type_t record = type_t::createRecord({prim(TYPE_INT), prim(TYPE_BOOL)}, {"a", "b"});
    type_t named = record.createLabel("R").createPrefix(CONSTANT);
    EXPECT_EQ(named.findIndexOf("b"), 1);
    // A missing field gives -1, so the result must be checked before it is used as an index.
    EXPECT_EQ(named.findIndexOf("c"), -1);
    EXPECT_EQ(named.getRecordSize(), 2u);
    EXPECT_EQ(named.getRecordLabel(0), "a");
    // The const prefix is carried over to the field's type, while the label R is left behind.
    EXPECT_EQ(named.getSub(1).toString(), "(const (bool))");
}

// Wide records are searched through an index: every field is found at its
// place, a repeated label at its first place, a missing one nowhere.
TEST(TypeTest, WideRecordsFindEveryFieldByName) {
    std::vector<type_t> fields;
    std::vector<std::string> labels;
    for (int i = 0; i < 40; ++i) {
        fields.push_back(prim(TYPE_INT));
        labels.push_back("f" + std::to_string(i));
    }
    // The record now has 41 fields, and the label f3 occurs at places 3 and 40.
    fields.push_back(prim(TYPE_BOOL));
    labels.push_back("f3");
    type_t named = type_t::createRecord(fields, labels).createLabel("R").createPrefix(CONSTANT);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(named.findIndexOf("f" + std::to_string(i)), i);
    }
    EXPECT_EQ(named.findIndexOf("f3"), 3);
    EXPECT_EQ(named.findIndexOf("f40"), -1);
    EXPECT_EQ(named.findIndexOf(""), -1);
}

TEST(TypeTest, SubstReachesNestedBoundsAndRenameOnlyLabels) {
    frame_t frame = frame_t::createFrame();
    // The symbol and the type label below are both called N, so the test can tell a replaced
    // symbol from a renamed label.
    symbol_t n = frame.addSymbol("N", prim(TYPE_INT));
    expression_t N = expression_t::createIdentifier(n);
    type_t size = type_t::createRange(prim(TYPE_INT), expression_t::createConstant(0), N);
    type_t field = type_t::createArray(prim(TYPE_INT), size);
    type_t record = type_t::createRecord({field}, {"xs"}).createLabel("N");

    // Substitution goes down through label, record and array to the range's upper bound. It builds
    // a new type and leaves the original as it was; the label N is not touched.
    type_t replaced = record.subst(n, expression_t::createConstant(4));
    EXPECT_EQ(replaced.toString(), "(label N:(struct xs:(array (int) (range (int) \"0\" \"4\"))))");
    EXPECT_EQ(record.toString(), "(label N:(struct xs:(array (int) (range (int) \"0\" \"N\"))))");
    EXPECT_TRUE(type_t().subst(n, N).unknown());

    type_t renamed = record.rename("N", "M");
    EXPECT_EQ(renamed.toString(), "(label M:(struct xs:(array (int) (range (int) \"0\" \"N\"))))");
    // The bound expression is shared, not copied.
    EXPECT_EQ(renamed[0][0][1].getRange().second, N);
}

TEST(TypeTest, ProcessInstanceAndProcessSetTypesFollowTheFrame) {
    frame_t frame = frame_t::createFrame();
    frame.addSymbol("x", prim(TYPE_INT));
    frame.addSymbol("c", prim(TYPE_CHANNEL));
    type_t instance = type_t::createInstance(frame);
    EXPECT_EQ(instance.toString(), "(instance x:(int) c:(channel))");
    EXPECT_EQ(type_t::createProcess(frame).toString(), "(process x:(int) c:(channel))");
    type_t set = instance.createProcessSet();
    EXPECT_EQ(set.getKind(), TYPE_PROCESS_SET);
    // The set takes over the same child types and labels as the instance; only the kind changes.
    EXPECT_EQ(set[1], instance[1]);
    EXPECT_EQ(set.getLabel(1), "c");
}

TEST(FrameTest, NamesResolveToTheLastSymbolUpTheChain) {
    frame_t root = frame_t::createFrame();
    frame_t middle = frame_t::createFrame(root);
    frame_t leaf = frame_t::createFrame(middle);
    symbol_t g = root.addSymbol("g", prim(TYPE_INT));
    symbol_t first = leaf.addSymbol("x", prim(TYPE_INT));
    symbol_t second = leaf.addSymbol("x", prim(TYPE_BOOL));
    leaf.addSymbol("", prim(TYPE_INT));
    leaf.addSymbol("", prim(TYPE_INT));

    // Unnamed symbols and the hidden first x still occupy places, though no lookup by name leads
    // to them.
    EXPECT_EQ(leaf.getSize(), 4u);
    // The index refers to the later x, in line with resolve().
    EXPECT_EQ(leaf.getIndexOf("x"), 1);
    EXPECT_EQ(leaf.getIndexOf(""), -1);
    symbol_t found;
    ASSERT_TRUE(leaf.resolve("x", found));
    EXPECT_EQ(found, second);
    ASSERT_TRUE(leaf.resolve("g", found));
    EXPECT_EQ(found, g);
    EXPECT_EQ(g.getFrame(), root);

    symbol_t untouched = first;
    EXPECT_FALSE(leaf.resolve("nowhere", untouched));
    // A failed lookup leaves the out parameter as it was, so only the return value tells success
    // from failure.
    EXPECT_EQ(untouched, first);

    EXPECT_TRUE(leaf.hasParent());
    EXPECT_EQ(leaf.getParent().getParent(), root);
    EXPECT_FALSE(root.hasParent());
    // Asking a root for its parent throws, so callers climbing the chain must test hasParent()
    // first.
    EXPECT_THROW(root.getParent(), NoParentException);
}

TEST(FrameTest, AddingKeepsTheCreatingFrameAndSelfAddEnds) {
    frame_t a = frame_t::createFrame();
    frame_t b = frame_t::createFrame();
    symbol_t x = a.addSymbol("x", prim(TYPE_INT));
    a.addSymbol("y", prim(TYPE_INT));
    b.add(a);
    EXPECT_EQ(b.getSize(), 2u);
    EXPECT_EQ(b.getIndexOf("y"), 1);
    // The second frame shares the symbol, but the symbol goes on naming the frame that created it.
    EXPECT_EQ(b[0].getFrame(), a);
    // The number of symbols to add must be fixed before the loop starts; otherwise the frame would
    // grow as fast as it is read. Two symbols become four.
    a.add(a);
    EXPECT_EQ(a.getSize(), 4u);
}

TEST(FrameTest, SymbolsOutlivingTheirFrameForgetIt) {
    symbol_t survivor;
    {
        frame_t frame = frame_t::createFrame();
        survivor = frame.addSymbol("s", prim(TYPE_INT));
    }
    // A symbol does not keep its frame alive. When the last frame handle goes, the link must be
    // cleared, or it would point at a destroyed frame.
    EXPECT_TRUE(survivor.getFrame().isNull());
    EXPECT_EQ(survivor.getName(), "s");

    // A child keeps its parent alive, so names still resolve through it.
    frame_t child = frame_t::createFrame(frame_t::createFrame());
    EXPECT_FALSE(child.getParent().isNull());
}

TEST(SymbolTest, SetsIterateInCreationOrder) {
    frame_t frame = frame_t::createFrame();
    std::vector<symbol_t> made;
    for (const char* name : {"z", "a", "m", "b"}) {
        made.push_back(frame.addSymbol(name, prim(TYPE_INT)));
    }
    // The symbols are inserted in reverse, so the order seen below can come only from the
    // comparison.
    std::set<symbol_t> set(made.rbegin(), made.rend());
    std::vector<std::string> order;
    for (const symbol_t& s : set) {
        order.push_back(s.getName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"z", "a", "m", "b"}));

    int record = 0;
    made[0].setData(&record);
    made[0].setType(prim(TYPE_BOOL));
    EXPECT_EQ(made[0].getData(), &record);
    // The type was set through another handle and shows up here because both refer to the same
    // symbol.
    EXPECT_EQ(frame[0].getType().getKind(), TYPE_BOOL);
}

TEST(HandleTest, SelfAndInnerAssignmentAreSafe) {
    type_t t = type_t::createArray(prim(TYPE_INT), intRange(0, 1)).createPrefix(CONSTANT);
    t = t;
    // The array is held only by the const wrapper that t is about to release. The new object must
    // be retained first, or it would be destroyed along with the wrapper.
    t = t[0];
    EXPECT_EQ(t.getKind(), ARRAY);
    // A self-move must leave the handle unchanged; if it became null, the next line would have
    // nothing to index.
    t = std::move(t);
    t = t[0];
    EXPECT_EQ(t.getKind(), TYPE_INT);

    frame_t f = frame_t::createFrame();
    symbol_t s = f.addSymbol("s", t);
    s = s;
    f = f;
    s = std::move(s);
    EXPECT_EQ(s.getName(), "s");
    // This drops the last handle to the frame, while s keeps its symbol and that symbol's type.
    f = frame_t();
    EXPECT_EQ(s.getType(), t);

    // A handle is exactly one pointer wide, so adding a data member or a virtual function to one
    // fails to compile here.
    static_assert(sizeof(type_t) == sizeof(void*));
    static_assert(sizeof(symbol_t) == sizeof(void*));
    static_assert(sizeof(frame_t) == sizeof(void*));
    static_assert(sizeof(expression_t) == sizeof(void*));
}

TEST(RangeTest, IntervalArithmetic) {
    range_t empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.size(), 0u);
    // Joining with an empty range changes nothing, so an empty range can serve as the start value
    // when ranges are gathered.
    EXPECT_EQ(empty.join(range_t(3, 4)), range_t(3, 4));
    range_t disjoint = range_t(1, 3).intersect(range_t(5, 7));
    // The intersection takes the larger lower bound and the smaller upper bound. Here that gives 5
    // and 3, and crossed bounds mean empty.
    EXPECT_EQ(disjoint, range_t(5, 3));
    EXPECT_TRUE(disjoint.isEmpty());
    EXPECT_EQ(disjoint.size(), 0u);
    EXPECT_EQ(range_t(-2, 2).size(), 5u);
    // The full range holds 2^32 values, which wraps to 0 in 32 bits. A size of 0 therefore does
    // not prove a range empty; ask isEmpty() instead.
    EXPECT_EQ(range_t(INT32_MIN, INT32_MAX).size(), 0u);
    EXPECT_EQ(range_t(7).size(), 1u);
    EXPECT_TRUE(range_t(-2, 2).contains(-2));
    EXPECT_FALSE(range_t(-2, 2).contains(3));
    EXPECT_TRUE(range_t(-2, 2).lowerAtMost(range_t(-2, 0)));
    EXPECT_NE(range_t(1, 2), range_t(1, 3));
}

}  // namespace
}  // namespace QAMO
