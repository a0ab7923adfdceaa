/*
 * Represents types as trees of reference-counted nodes behind light handles. Creators obtain a
 * node from make, fill in its children and then call measure to record the depth; after that the
 * tree is treated as fixed, which is what lets handles and parent nodes share subtrees. Queries
 * follow child 0 through wrapping nodes until they reach the node they want, while subst and
 * rename build new trees instead of editing. The one thing added to a finished node is the label
 * index that findIndexOf caches.
 */
#include "model/type.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <boost/format.hpp>

#include "model/counted_node.h"
#include "model/expression.h"
#include "model/frame.h"

namespace QAMO {

// What the label means depends on the parent's kind: a field name under a struct, a parameter name
// under a function, the defined name under a type definition, the label itself under TYPE_LABEL.
// It is empty where none was given.
struct type_t::child_t {
    std::string label;
    type_t child;
};

// The kind fixes the order of the children: an array has element then size, a range has base,
// lower and upper holder, a function has its result and then the parameters. Creators and queries
// both depend on these positions.
struct type_t::node_t {
    // Starts at 1 for the handle that make returns.
    int32_t count = 1;
    kind_t kind = TYPE_UNKNOWN;
    position_t position;
    expression_t expr;  // only the bound holders under a range carry one
    uint32_t size = 0;
    uint32_t depth = 1;  // nodes on the longest path down to a leaf, this one included
    uint64_t serial = 0;
    std::unique_ptr<child_t[]> children;
    // Child positions by label (the first child of each), made when a wide
    // record is first searched by field name: a model that names every field
    // of a wide record once must not pay the record's width for each.
    // Labels never change once a node is made.
    std::unique_ptr<std::unordered_map<std::string_view, uint32_t>> labelIndex;
};

namespace {

// Incremented before use, so the first node gets 1 and 0 is left to stand for a null handle in
// operator<.
uint64_t nextTypeSerial = 0;

// The listed kinds have a child layout or meaning of their own. Outside them, a kind is a prefix
// when it lies outside the enum range TYPE_UNKNOWN to TYPE_CONSTRAINT, so a new non-prefix kind
// must go into that range or into this list.
bool isPrefixKind(kind_t kind) {
    switch (kind) {
        case RATE:
        case ARRAY:
        case TYPE_RANGE:
        case TYPE_LABEL:
        case TYPE_STRUCT:
        case TYPE_REF:
        case TYPE_DEF:
        case TYPE_PROCESS:
        case TYPE_PROCESS_SET:
        case TYPE_INSTANCE:
        case TYPE_FUNCTION:
            return false;
        default:
            return !(kind >= TYPE_UNKNOWN && kind <= TYPE_CONSTRAINT);
    }
}

// Nodes that `is` and `strip` look through to child 0.
bool isWrapper(kind_t kind) {
    // Arrays, structs and type definitions are not wrappers, so an array of int is not itself an
    // int.
    return kind == TYPE_RANGE || kind == TYPE_LABEL || kind == TYPE_REF || isPrefixKind(kind);
}

// Nodes that the record and array queries look through (ranges are not).
bool isRecordWrapper(kind_t kind) {
    // Because ranges are left out, getRecordSize on a range stops there and answers 3, the range's
    // own child count.
    return kind == TYPE_LABEL || kind == TYPE_REF || isPrefixKind(kind);
}

const char* kindName(kind_t kind) {
    switch (kind) {
        case RATE:
            return "rate";
        case CONSTANT:
            return "const";
        case ARRAY:
            return "array";
        case TYPE_UNKNOWN:
            return "unknown";
        case TYPE_VOID:
            return "void";
        case TYPE_CLOCK:
            return "clock";
        case TYPE_INT:
            return "int";
        case TYPE_BOOL:
            return "bool";
        case TYPE_SCALAR:
            return "scalar";
        case TYPE_LOCATION:
            return "location";
        case TYPE_CHANNEL:
            return "channel";
        case TYPE_COST:
            return "cost";
        case TYPE_INVARIANT:
            return "invariant";
        case TYPE_GUARD:
            return "guard";
        case TYPE_DIFF:
            return "diff";
        case TYPE_CONSTRAINT:
            return "constraint";
        case TYPE_RANGE:
            return "range";
        case TYPE_LABEL:
            return "label";
        case TYPE_STRUCT:
            return "struct";
        case TYPE_REF:
            return "ref";
        case TYPE_URGENT:
            return "urgent";
        case TYPE_COMMITTED:
            return "committed";
        case TYPE_WINNING:
            return "winning";
        case TYPE_LOSING:
            return "losing";
        case TYPE_BROADCAST:
            return "broadcast";
        case TYPE_DEF:
            return "def";
        case TYPE_PROCESS:
            return "process";
        case TYPE_INSTANCE:
            return "instance";
        case TYPE_FUNCTION:
            return "function";
        default:
            // toString writes the numeric value for a kind without a word here.
            return nullptr;
    }
}

const std::string& noLabel() {
    // Gives getRecordLabel a lasting string to refer to when there is no such label.
    static const std::string empty;
    return empty;
}

}  // namespace

// ---- handle protocol -------------------------------------------------------------

type_t::type_t(const type_t& other) noexcept : data(other.data) {
    // Both handles now share one node. The constructor from a node pointer does not retain, so
    // code that wraps an already owned node must do so first, as strip does.
    counted::retain(data);
}

type_t& type_t::operator=(const type_t& other) noexcept {
    counted::assign(data, other.data);
    return *this;
}

type_t& type_t::operator=(type_t&& other) noexcept {
    counted::moveAssign(data, other.data);
    return *this;
}

type_t::~type_t() {
    counted::release(data);
}

// Orders by creation, not by structure: two int types made separately differ, while copies of one
// handle are equivalent. A null type sorts before the others.
bool type_t::operator<(const type_t& other) const {
    uint64_t a = data ? data->serial : 0;
    uint64_t b = other.data ? other.data->serial : 0;
    return a < b;
}

// Needs a node whose children are already in place, since it reads their stored depths and does
// not descend further. An int has depth 1, a range over it 2, and an array of that range at least
// 3; a null child counts as 0.
void type_t::measure() {
    uint32_t deepest = 0;
    for (uint32_t i = 0; i < data->size; ++i) {
        deepest = std::max(deepest, data->children[i].child.depth());
    }
    data->depth = deepest + 1;
}

type_t type_t::make(kind_t kind, position_t position, uint32_t size) {
    // The children come first: a node is never without the room its size
    // promises, and nothing is left behind when that room cannot be had.
    std::unique_ptr<child_t[]> children;
    if (size > 0) {
        children.reset(new child_t[size]);
    }
    node_t* node = new node_t;
    node->kind = kind;
    node->position = position;
    node->size = size;
    node->serial = ++nextTypeSerial;
    node->children = std::move(children);
    // The new handle takes over the count of 1 that the node began with, so no retain is needed.
    return type_t(node);
}

// ---- queries ---------------------------------------------------------------------

kind_t type_t::getKind() const {
    return data ? data->kind : TYPE_UNKNOWN;
}

bool type_t::unknown() const {
    return data == nullptr || data->kind == TYPE_UNKNOWN;
}

bool type_t::isPrefix() const {
    return isPrefixKind(getKind());
}

// Each node on the wrapper chain is tested before it is looked through, so a range over int is
// both TYPE_RANGE and TYPE_INT. The walk ends with false at a leaf or a non-wrapper, and a null
// type counts as TYPE_UNKNOWN.
bool type_t::is(kind_t kind) const {
    const node_t* node = data;
    for (;;) {
        kind_t k = node ? node->kind : TYPE_UNKNOWN;
        if (k == kind) {
            return true;
        }
        if (node == nullptr || node->size == 0 || !isWrapper(k)) {
            return false;
        }
        node = node->children[0].child.data;
    }
}

bool type_t::isIntegral() const {
    return is(TYPE_INT) || is(TYPE_BOOL);
}

// The four tests from isIntegral to isConstraint widen step by step, so an int or bool passes as
// an invariant, a guard and a constraint.
bool type_t::isInvariant() const {
    return is(TYPE_INVARIANT) || isIntegral();
}

bool type_t::isGuard() const {
    return is(TYPE_GUARD) || isInvariant();
}

bool type_t::isConstraint() const {
    return is(TYPE_CONSTRAINT) || isGuard();
}

// Returns the first node that is not a wrapper, sharing it with this tree. A wrapper kind without
// children is returned itself, as there is nothing beneath it.
type_t type_t::strip() const {
    const node_t* node = data;
    while (node && node->size > 0 && isWrapper(node->kind)) {
        node = node->children[0].child.data;
    }
    // The handle built next will release this node when it goes, so a count must be taken for it
    // here.
    counted::retain(const_cast<node_t*>(node));
    return type_t(const_cast<node_t*>(node));
}

// Strips again after each array level, because the element may be wrapped in turn: a label over an
// array of int ranges ends at the int.
type_t type_t::stripArray() const {
    type_t type = strip();
    while (type.getKind() == ARRAY && type.size() > 0) {
        type = type.data->children[0].child.strip();
    }
    return type;
}

uint32_t type_t::size() const {
    return data ? data->size : 0;
}

uint32_t type_t::depth() const {
    return data ? data->depth : 0;
}

// Requires a non-null type and i below size(), counted on this very node without looking through
// wrappers. getSub is the variant that accepts a null type or an index past the end.
type_t type_t::operator[](uint32_t i) const {
    return data->children[i].child;
}

// The reference points into the node, so it is good only while some handle keeps that node alive.
const std::string& type_t::getLabel(uint32_t i) const {
    return data->children[i].label;
}

expression_t type_t::getExpression() const {
    return data ? data->expr : expression_t();
}

position_t type_t::getPosition() const {
    return data ? data->position : position_t();
}

// Descends through child 0 of whatever kind, not just wrappers, so an array yields the bounds of
// its element. The outermost range wins; without one, both expressions are empty.
std::pair<expression_t, expression_t> type_t::getRange() const {
    const node_t* node = data;
    while (node) {
        if (node->kind == TYPE_RANGE && node->size >= 3) {
            return {node->children[1].child.getExpression(),
                    node->children[2].child.getExpression()};
        }
        if (node->size == 0) {
            break;
        }
        node = node->children[0].child.data;
    }
    return {};
}

// An index past the end or a null type gives the empty label instead of failing.
const std::string& type_t::getRecordLabel(uint32_t i) const {
    const node_t* node = data;
    while (node && node->size > 0 && isRecordWrapper(node->kind)) {
        node = node->children[0].child.data;
    }
    if (node == nullptr || i >= node->size) {
        return noLabel();
    }
    return node->children[i].label;
}

uint32_t type_t::getRecordSize() const {
    const node_t* node = data;
    while (node && node->size > 0 && isRecordWrapper(node->kind)) {
        node = node->children[0].child.data;
    }
    return node ? node->size : 0;
}

// The kind is not tested, so the caller must know that this is an array: child 1 of a two-field
// struct would be returned just the same.
type_t type_t::getArraySize() const {
    const node_t* node = data;
    while (node && node->size > 0 && isRecordWrapper(node->kind)) {
        node = node->children[0].child.data;
    }
    if (node == nullptr || node->size < 2) {
        return type_t();
    }
    return node->children[1].child;
}

type_t type_t::getSub(uint32_t i) const {
    if (data == nullptr) {
        return type_t();
    }
    kind_t kind = data->kind;
    // Labels and references are dropped on the way to the child.
    if (kind == TYPE_LABEL || kind == TYPE_REF) {
        return data->size > 0 ? data->children[0].child.getSub(i) : type_t();
    }
    if (!isPrefixKind(kind)) {
        return i < data->size ? data->children[i].child : type_t();
    }
    if (data->size == 0) {
        return type_t();
    }
    // A prefix is put back around the part, so it carries over from a whole to its fields: a
    // prefixed struct with an int field x gives the prefixed int for x. This makes new nodes at
    // each call, with a default position.
    return data->children[0].child.getSub(i).createPrefix(kind, position_t());
}

int32_t type_t::findIndexOf(const std::string& name) const {
    type_t type = strip();
    constexpr uint32_t kIndexedSize = 16;
    // Up to 15 children are scanned directly; from 16 on, the index is built on the first search
    // and kept in the shared node, so later searches through other handles use it too.
    if (type.size() < kIndexedSize) {
        for (uint32_t i = 0; i < type.size(); ++i) {
            if (type.data->children[i].label == name) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    auto& index = type.data->labelIndex;
    if (!index) {
        auto made = std::make_unique<std::unordered_map<std::string_view, uint32_t>>();
        made->reserve(type.size());
        for (uint32_t i = 0; i < type.size(); ++i) {
            // try_emplace keeps the first of equal labels, matching what the scan above finds. The
            // keys are views into the children's label strings, which the same node owns.
            made->try_emplace(type.data->children[i].label, i);
        }
        index = std::move(made);
    }
    auto found = index->find(name);
    return found == index->end() ? -1 : static_cast<int32_t>(found->second);
}

// Copies the whole tree even where the symbol does not occur, so the result shares no nodes with
// this type and has new serials. The replacement itself happens in the expressions held by range
// bounds, reached through the recursion.
type_t type_t::subst(const symbol_t& symbol, const expression_t& expression) const {
    if (data == nullptr) {
        return type_t();
    }
    type_t copy = make(data->kind, data->position, data->size);
    for (uint32_t i = 0; i < data->size; ++i) {
        copy.data->children[i].label = data->children[i].label;
        copy.data->children[i].child = data->children[i].child.subst(symbol, expression);
    }
    if (!data->expr.empty()) {
        copy.data->expr = data->expr.subst(symbol, expression);
    }
    copy.measure();
    return copy;
}

type_t type_t::rename(const std::string& from, const std::string& to) const {
    if (data == nullptr) {
        return type_t();
    }
    type_t copy = make(data->kind, data->position, data->size);
    copy.data->expr = data->expr;
    for (uint32_t i = 0; i < data->size; ++i) {
        copy.data->children[i].label = data->children[i].label;
        copy.data->children[i].child = data->children[i].child.rename(from, to);
    }
    // Only TYPE_LABEL nodes are renamed. A struct field or type definition that happens to have
    // the same name keeps it, because its label was copied above as it was.
    if (data->kind == TYPE_LABEL && data->size > 0 && data->children[0].label == from) {
        copy.data->children[0].label = to;
    }
    copy.measure();
    return copy;
}

// Writes nested parentheses, with a label and colon before a labelled child: a struct with an int
// field x becomes (struct x:(int)). A node holding an expression is written as that expression in
// quotes, without its kind.
std::string type_t::toString() const {
    if (data == nullptr) {
        return "unknown";
    }
    if (!data->expr.empty()) {
        return '"' + data->expr.toString(false) + '"';
    }
    std::string text = "(";
    if (const char* name = kindName(data->kind)) {
        text += name;
    } else {
        text += (boost::format("type(%1%)") % static_cast<int32_t>(data->kind)).str();
    }
    for (uint32_t i = 0; i < data->size; ++i) {
        text += ' ';
        if (!data->children[i].label.empty()) {
            text += data->children[i].label;
            text += ':';
        }
        text += data->children[i].child.toString();
    }
    text += ')';
    return text;
}

std::ostream& operator<<(std::ostream& out, const type_t& type) {
    return out << type.toString();
}

// ---- creators --------------------------------------------------------------------

type_t type_t::createPrimitive(kind_t kind, position_t position) {
    // Without children the default depth of 1 is already right, so measure is not needed.
    return make(kind, position, 0);
}

type_t type_t::createLabel(const std::string& name, position_t position) const {
    type_t type = make(TYPE_LABEL, position, 1);
    type.data->children[0].label = name;
    type.data->children[0].child = *this;
    type.measure();
    return type;
}

type_t type_t::createPrefix(kind_t kind, position_t position) const {
    // is and strip will look through this node only if the kind counts as a prefix in
    // isPrefixKind.
    type_t type = make(kind, position, 1);
    type.data->children[0].child = *this;
    type.measure();
    return type;
}

type_t type_t::createTypeDef(const std::string& name, const type_t& defined, position_t position) {
    // TYPE_DEF is not a wrapper, so strip stops here; the defined type has to be taken from child
    // 0.
    type_t type = make(TYPE_DEF, position, 1);
    type.data->children[0].label = name;
    type.data->children[0].child = defined;
    type.measure();
    return type;
}

type_t type_t::createArray(const type_t& element, const type_t& size, position_t position) {
    type_t type = make(ARRAY, position, 2);
    type.data->children[0].child = element;
    type.data->children[1].child = size;
    type.measure();
    return type;
}

type_t type_t::createRange(const type_t& base, const expression_t& lower, const expression_t& upper,
                           position_t position) {
    type_t type = make(TYPE_RANGE, position, 3);
    type.data->children[0].child = base;
    // A node has room for one expression but a range needs two, so each bound gets a childless
    // holder node. getRange reads them back from children 1 and 2.
    type_t low = make(TYPE_UNKNOWN, position, 0);
    low.data->expr = lower;
    type_t high = make(TYPE_UNKNOWN, position, 0);
    high.data->expr = upper;
    type.data->children[1].child = std::move(low);
    type.data->children[2].child = std::move(high);
    type.measure();
    return type;
}

type_t type_t::createRecord(const std::vector<type_t>& fields,
                            const std::vector<std::string>& labels, position_t position) {
    // The temporaries select the rvalue overload, which may move from them and leave the caller's
    // vectors intact. Passing the parameters on directly would call this overload again without
    // end.
    return createRecord(std::vector<type_t>(fields), std::vector<std::string>(labels), position);
}

type_t type_t::createRecord(std::vector<type_t>&& fields, std::vector<std::string>&& labels,
                            position_t position) {
    type_t type = make(TYPE_STRUCT, position, static_cast<uint32_t>(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        type.data->children[i].child = std::move(fields[i]);
        // labels may be shorter than fields; the remaining fields then have empty labels, and
        // surplus labels are ignored.
        if (i < labels.size()) {
            type.data->children[i].label = std::move(labels[i]);
        }
    }
    type.measure();
    return type;
}

type_t type_t::createFunction(const type_t& result, const std::vector<type_t>& parameters,
                              const std::vector<std::string>& names, position_t position) {
    // Child 0 is the result, so parameter i sits at i + 1: two parameters make three children.
    type_t type = make(TYPE_FUNCTION, position, static_cast<uint32_t>(parameters.size() + 1));
    type.data->children[0].child = result;
    for (size_t i = 0; i < parameters.size(); ++i) {
        type.data->children[i + 1].child = parameters[i];
        if (i < names.size()) {
            type.data->children[i + 1].label = names[i];
        }
    }
    type.measure();
    return type;
}

// Takes a snapshot of the frame in its own order, so findIndexOf on the type gives the first
// matching symbol's frame index. Symbols declared later do not appear, and a null frame gives a
// type without children.
type_t type_t::createProcess(const frame_t& frame, position_t position) {
    uint32_t n = frame.isNull() ? 0 : frame.getSize();
    type_t type = make(TYPE_PROCESS, position, n);
    for (uint32_t i = 0; i < n; ++i) {
        symbol_t symbol = frame[i];
        type.data->children[i].label = symbol.getName();
        type.data->children[i].child = symbol.getType();
    }
    type.measure();
    return type;
}

type_t type_t::createInstance(const frame_t& frame, position_t position) {
    type_t type = createProcess(frame, position);
    type.data->kind = TYPE_INSTANCE;  // still private to this creator
    return type;
}

// Copies the children with their labels, which for an instance type are its free parameters. On a
// null type n is 0, so data is not touched and the set is empty.
type_t type_t::createProcessSet(position_t position) const {
    uint32_t n = size();
    type_t type = make(TYPE_PROCESS_SET, position, n);
    for (uint32_t i = 0; i < n; ++i) {
        type.data->children[i] = data->children[i];
    }
    type.measure();
    return type;
}

}  // namespace QAMO
