/*
 * Builds expression trees from reference-counted nodes, then compares, copies, searches and prints
 * them. A handle is a single pointer, so copying one shares the node, and a write through a handle
 * is seen by every other holder of that node; clone and subst make new nodes instead. The
 * factories get their nodes from make, which numbers them for ordering. Queries about symbols run
 * over a few shared walkers and follow calls through the effect sets kept in function_t, so those
 * sets must be recorded before a query that crosses a call. Printing pops pieces of text off a
 * stack.
 */
#include "model/expression.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

#include "model/counted_node.h"
#include "model/declarations.h"
#include "model/instance.h"
#include "model/template.h"

namespace QAMO {

namespace {
// The last serial handed out. It is incremented before use, so the first node gets 1 and a node
// made later compares greater.
uint64_t nextExpressionSerial = 0;
}

// Sub-expression handles follow the node in the same block.
struct expression_t::node_t {
    // A new node starts with one reference, which belongs to the handle that make returns.
    int32_t count = 1;
    kind_t kind = CONSTANT;
    position_t position;
    // Its meaning depends on the kind: the number of a constant, the member index of a DOT, the
    // direction of a SYNC, or the operand count of a node built by createNary.
    int32_t value = 0;
    uint32_t size = 0;
    // Must stay wide enough to hold a pointer, because destroy stores one here once the node is
    // dead.
    uint64_t serial = 0;
    symbol_t symbol;
    type_t type;

    // The operands start at the first byte after the node. Nothing checks the index, so callers
    // keep it below size.
    expression_t* sub() { return reinterpret_cast<expression_t*>(this + 1); }
    const expression_t* sub() const { return reinterpret_cast<const expression_t*>(this + 1); }

    // Takes one block for the node and its operands: a binary node needs sizeof(node_t) plus two
    // handles. The size is fixed from then on, as the block cannot grow.
    static node_t* allocate(uint32_t size) {
        void* memory = ::operator new(sizeof(node_t) + size * sizeof(expression_t));
        node_t* node = new (memory) node_t;
        node->size = size;
        // Each slot is constructed as an empty handle, since the factories fill slots by
        // assignment and an assignment needs a valid old value to let go of.
        for (uint32_t i = 0; i < size; ++i) {
            new (node->sub() + i) expression_t();
        }
        return node;
    }

    // Runs when the last reference goes (counted::release). Releasing a node's
    // operands can release theirs in turn: freed one inside the other, a long
    // chain such as a + a + ... + a would take a stack frame per operator. So
    // dead nodes wait in a list, linked through their serial, which nobody
    // reads any more, and the outermost call frees them one after the other.
    static void destroy(node_t* node) noexcept {
        // The list and the flag belong to the thread, so threads that drop separate trees at the
        // same time do not mix their lists.
        static thread_local node_t* dead = nullptr;
        static thread_local bool freeing = false;
        node->serial = reinterpret_cast<uintptr_t>(dead);
        dead = node;
        // A nested call, reached from the operand destructors below, only queues its node; the
        // loop of the outermost call picks it up.
        if (freeing) {
            return;
        }
        freeing = true;
        while (dead != nullptr) {
            node_t* next = dead;
            // The node is unlinked before its operands go, because their destructors may put
            // further nodes at the head of this list.
            dead = reinterpret_cast<node_t*>(next->serial);
            // For (a + b) + c this lets go of c first, then of a + b. An operand still held
            // elsewhere just loses one reference and is not queued.
            for (uint32_t i = next->size; i > 0; --i) {
                next->sub()[i - 1].~expression_t();
            }
            // The operands are not members of node_t, so they had to be destroyed by hand above;
            // this call ends only the members, such as symbol and type.
            next->~node_t();
            ::operator delete(next);
        }
        freeing = false;
    }
};

// The first operand sits directly behind the node, so the node's size must leave it correctly
// aligned.
static_assert(sizeof(expression_t::node_t) % alignof(expression_t) == 0);
// A handle has to stay one bare pointer; an added member or virtual function would make every
// operand slot bigger.
static_assert(sizeof(expression_t) == sizeof(void*));

// ---- handle protocol -------------------------------------------------------------

expression_t::expression_t(const expression_t& other) noexcept : data(other.data) {
    counted::retain(data);
}

expression_t& expression_t::operator=(const expression_t& other) noexcept {
    counted::assign(data, other.data);
    return *this;
}

expression_t& expression_t::operator=(expression_t&& other) noexcept {
    counted::moveAssign(data, other.data);
    return *this;
}

expression_t::~expression_t() {
    counted::release(data);
}

// Orders by creation, not by content. An empty handle is neither less nor greater than any other,
// so an ordered set would take it as equal to each element; keep empty handles out of such
// containers.
bool expression_t::operator<(const expression_t& other) const {
    return data && other.data && data->serial < other.data->serial;
}

// ---- factories -------------------------------------------------------------------

expression_t expression_t::make(kind_t kind, position_t position, uint32_t size) {
    // The node comes back with value 0, no symbol, a default type and empty operands. A factory
    // sets what its kind needs before the handle is shared.
    node_t* node = node_t::allocate(size);
    node->kind = kind;
    node->position = position;
    node->serial = ++nextExpressionSerial;
    return expression_t(node);
}

expression_t expression_t::createConstant(int32_t value, position_t position) {
    expression_t e = make(CONSTANT, position, 0);
    e.data->value = value;
    e.data->type = type_t::createPrimitive(TYPE_INT);
    return e;
}

expression_t expression_t::createIdentifier(const symbol_t& symbol, position_t position) {
    expression_t e = make(IDENTIFIER, position, 0);
    e.data->symbol = symbol;
    // An identifier without a symbol keeps the default type, so the name is not asked for one.
    if (!symbol.isNull()) {
        e.data->type = symbol.getType();
    }
    return e;
}

expression_t expression_t::createUnary(kind_t kind, const expression_t& operand,
                                       position_t position, const type_t& type) {
    expression_t e = make(kind, position, 1);
    e.data->sub()[0] = operand;
    e.data->type = type;
    return e;
}

expression_t expression_t::createBinary(kind_t kind, const expression_t& left,
                                        const expression_t& right, position_t position,
                                        const type_t& type) {
    expression_t e = make(kind, position, 2);
    e.data->sub()[0] = left;
    e.data->sub()[1] = right;
    e.data->type = type;
    return e;
}

expression_t expression_t::createTernary(kind_t kind, const expression_t& first,
                                         const expression_t& second, const expression_t& third,
                                         position_t position, const type_t& type) {
    expression_t e = make(kind, position, 3);
    e.data->sub()[0] = first;
    e.data->sub()[1] = second;
    e.data->sub()[2] = third;
    e.data->type = type;
    return e;
}

// The index is the member's position in the record or process on the left. getProcessMember uses
// it to index the template's frame, and appendText uses it to find the label.
expression_t expression_t::createDot(const expression_t& operand, int32_t index,
                                     position_t position, const type_t& type) {
    expression_t e = make(DOT, position, 1);
    e.data->sub()[0] = operand;
    e.data->value = index;
    e.data->type = type;
    return e;
}

// No type is set here, so it stays the default one. When printed, direction 1 gives "!", 0 gives
// "?", and other values give no mark.
expression_t expression_t::createSync(const expression_t& channel, int32_t direction,
                                      position_t position) {
    expression_t e = make(SYNC, position, 1);
    e.data->sub()[0] = channel;
    e.data->value = direction;
    return e;
}

expression_t expression_t::createDeadlock(position_t position) {
    expression_t e = make(DEADLOCK, position, 0);
    e.data->type = type_t::createPrimitive(TYPE_CONSTRAINT);
    return e;
}

// Copies only the handles and forwards to the version below, so the operand nodes themselves are
// shared with the caller's vector.
expression_t expression_t::createNary(kind_t kind, const std::vector<expression_t>& operands,
                                      position_t position, const type_t& type) {
    return createNary(kind, std::vector<expression_t>(operands), position, type);
}

expression_t expression_t::createNary(kind_t kind, std::vector<expression_t>&& operands,
                                      position_t position, const type_t& type) {
    expression_t e = make(kind, position, static_cast<uint32_t>(operands.size()));
    for (size_t i = 0; i < operands.size(); ++i) {
        e.data->sub()[i] = std::move(operands[i]);
    }
    // The count is kept in value as well as in size, so getValue returns it for these nodes.
    e.data->value = static_cast<int32_t>(operands.size());
    e.data->type = type;
    return e;
}

// ---- accessors -------------------------------------------------------------------

uint32_t expression_t::getSize() const {
    // This accessor accepts an empty handle and reports 0 operands; the ones below follow the
    // pointer unchecked, so test for empty first.
    return data ? data->size : 0;
}

kind_t expression_t::getKind() const {
    return data->kind;
}

position_t& expression_t::getPosition() {
    return data->position;
}

const position_t& expression_t::getPosition() const {
    return data->position;
}

type_t expression_t::getType() const {
    return data->type;
}

void expression_t::setType(const type_t& type) {
    data->type = type;
}

int32_t expression_t::getValue() const {
    return data->value;
}

// Reads the same field as getValue and getSync. The node's kind decides which of the three names
// makes sense.
int32_t expression_t::getIndex() const {
    return data->value;
}

int32_t expression_t::getSync() const {
    return data->value;
}

// The reference points into the shared node: assigning to it replaces the operand for everyone who
// holds this node. The index must be below getSize().
expression_t& expression_t::operator[](uint32_t i) {
    return data->sub()[i];
}

const expression_t& expression_t::operator[](uint32_t i) const {
    return data->sub()[i];
}

// Returns a handle of its own, so the operand stays alive even if this node is dropped, unlike the
// references returned above.
expression_t expression_t::get(uint32_t i) const {
    return data->sub()[i];
}

namespace {

// Relies on the assignment kinds lying next to each other in the enumeration, from ASSIGN to
// ASSRSHIFT. A kind inserted between them would count as an assignment.
bool isAssignment(kind_t kind) {
    return kind >= ASSIGN && kind <= ASSRSHIFT;
}

// The function record a call's callee denotes, or null: a function in
// scope, or the function of a process that a query names (P.f(), Q(1).f()).
const function_t* calledFunction(const expression_t& call) {
    if (call.getSize() == 0) {
        return nullptr;
    }
    // The process member has to be tried first: for P.f() getSymbol would walk through the DOT and
    // return P, not f.
    symbol_t callee = call[0].getProcessMember();
    if (callee.isNull()) {
        callee = call[0].getSymbol();
    }
    // This test also protects the cast below, since only a function symbol's user data is the
    // address of a function_t.
    if (callee.isNull() || !callee.getType().is(TYPE_FUNCTION)) {
        return nullptr;
    }
    return static_cast<const function_t*>(callee.getData());
}

// Both sets are sorted the same way, so one pass suffices, always advancing the side with the
// smaller element. With {1, 4, 7} and {2, 4} it skips 1, then 2, and stops at 4. An empty set
// intersects nothing.
bool intersects(const std::set<symbol_t>& a, const std::set<symbol_t>& b) {
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace

symbol_t expression_t::getSymbol() const {
    // Follows the one operand that denotes the storage, as a loop: chains of
    // such forms can be as long as the text.
    const node_t* node = data;
    while (node != nullptr) {
        switch (node->kind) {
            case IDENTIFIER:
                return node->symbol;
            case ARRAY:
            case PREINCREMENT:
            case PREDECREMENT:
            case DOT:
            case SYNC:
            case FUNCALL:
                node = node->size > 0 ? node->sub()[0].data : nullptr;
                break;
            // Only the first branch is followed, so c ? x : y yields x. Use collectLvalueSymbols
            // when both branches matter. A comma expression denotes its right operand.
            case INLINEIF:
            case COMMA:
                node = node->size > 1 ? node->sub()[1].data : nullptr;
                break;
            // An assignment denotes its left side: a[i].f = 3 leads through ASSIGN, DOT and ARRAY
            // to a. Sums, constants and postfix increments denote no storage and end the loop.
            default:
                node = isAssignment(node->kind) && node->size > 0 ? node->sub()[0].data : nullptr;
                break;
        }
    }
    return symbol_t();
}

symbol_t expression_t::getProcessMember() const {
    // Only the operand itself may be the process: in P.s.f the outer member
    // is a field of the record P.s.
    if (data == nullptr || data->kind != DOT || data->size == 0) {
        return symbol_t();
    }
    const expression_t& owner = data->sub()[0];
    if (owner.empty() || !owner.getType().is(TYPE_PROCESS)) {
        return symbol_t();
    }
    const symbol_t process = owner.getSymbol();
    // The owner's type and the type of its symbol are checked separately: the symbol may stand for
    // a whole set of processes, as Q does in Q(1).f.
    if (process.isNull() ||
        (!process.getType().is(TYPE_PROCESS) && !process.getType().is(TYPE_PROCESS_SET))) {
        return symbol_t();
    }
    const auto* instance = static_cast<const instance_t*>(process.getData());
    const int32_t index = data->value;
    // Each link from the process to the frame is tested, so a member that cannot be resolved
    // yields a null symbol rather than a bad access.
    if (instance == nullptr || instance->templateRecord == nullptr ||
        instance->templateRecord->frame.isNull() || index < 0 ||
        static_cast<uint32_t>(index) >= instance->templateRecord->frame.getSize()) {
        return symbol_t();
    }
    // The symbol belongs to the template, so the same member of two processes made from one
    // template gives the same symbol.
    return instance->templateRecord->frame[static_cast<uint32_t>(index)];
}

// ---- structure -------------------------------------------------------------------
//
// The walks below keep their own work lists instead of recursing: the parser
// builds operator chains of any length as left-leaning trees.

bool expression_t::equal(const expression_t& other) const {
    std::vector<std::pair<const node_t*, const node_t*>> pending{{data, other.data}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        // Shared subtrees are equal without being walked, which also covers two empty operands.
        if (a == b) {
            continue;
        }
        if (a == nullptr || b == nullptr) {
            return false;
        }
        // Position and type are left out on purpose of the comparison: x + 1 equals another x + 1
        // elsewhere in the text. Operand order counts, so x + 1 and 1 + x differ.
        if (a->size != b->size || a->kind != b->kind || a->value != b->value ||
            a->symbol != b->symbol) {
            return false;
        }
        // Pushed last to first so that the leftmost operands are compared first. The sizes were
        // found equal above, so the index is valid in both nodes.
        for (uint32_t i = a->size; i > 0; --i) {
            pending.emplace_back(a->sub()[i - 1].data, b->sub()[i - 1].data);
        }
    }
    return true;
}

// Copies one node only: the copy gets a new serial but shares the operands with the original. The
// handle must not be empty.
expression_t expression_t::clone() const {
    expression_t e = make(data->kind, data->position, data->size);
    e.data->value = data->value;
    e.data->type = data->type;
    e.data->symbol = data->symbol;
    for (uint32_t i = 0; i < data->size; ++i) {
        e.data->sub()[i] = data->sub()[i];
    }
    return e;
}

expression_t expression_t::subst(const symbol_t& symbol, const expression_t& replacement) const {
    // Every occurrence receives the same handle, so the replacement node is shared among them. The
    // other overload can build a separate one for each identifier.
    return subst(symbol, [&replacement](const expression_t&) { return replacement; });
}

expression_t expression_t::subst(
    const symbol_t& symbol,
    const std::function<expression_t(const expression_t& identifier)>& replacement) const {
    // A leaf result, or false for a node that is copied with its operands.
    auto leaf = [&](const expression_t& e, expression_t& out) {
        if (e.data != nullptr && e.data->kind == IDENTIFIER && e.data->symbol == symbol) {
            out = replacement(e);
            return true;
        }
        // Constants, other identifiers and empty operands are shared with the original, not
        // copied. A node with operands is copied even if the symbol does not occur below it.
        if (e.data == nullptr || e.data->size == 0) {
            out = e;
            return true;
        }
        return false;
    };
    expression_t result;
    if (leaf(*this, result)) {
        return result;
    }
    // Copies are made in the order a recursive walk would make them, so their
    // creation order is the same.
    struct Copy {
        // Points into the original tree, which stays unchanged and alive during the walk; next is
        // the operand slot of the copy to be filled.
        const expression_t* source;
        expression_t copy;
        uint32_t next;
    };
    std::vector<Copy> open;
    // The root has operands here, since leaf handled the other cases. Replacing x by 3 in x + y
    // copies the sum, puts 3 in slot 0 and the shared y in slot 1, then returns the copy.
    open.push_back({this, clone(), 0});
    for (;;) {
        // This reference is good only until open grows or shrinks, so no branch below uses it
        // after a push or a pop.
        Copy& top = open.back();
        if (top.next == top.source->data->size) {
            // Moved out before the pop destroys the entry, then stored in the slot its parent was
            // waiting for.
            expression_t done = std::move(top.copy);
            open.pop_back();
            if (open.empty()) {
                return done;
            }
            Copy& parent = open.back();
            parent.copy.data->sub()[parent.next++] = std::move(done);
            continue;
        }
        // Refers to a slot of the source node, not to an element of open, so it survives the push
        // below.
        const expression_t& operand = top.source->data->sub()[top.next];
        expression_t out;
        if (leaf(operand, out)) {
            top.copy.data->sub()[top.next++] = std::move(out);
        } else {
            open.push_back({&operand, operand.clone(), 0});
        }
    }
}

// ---- symbol collection -----------------------------------------------------------

namespace {

// True as soon as `test` holds for a symbol the lvalue may denote.
template <typename Test>
bool anyLvalueSymbol(const expression_t& lvalue, Test test) {
    // The list holds pointers into the tree, so the test must not change the expression while the
    // walk runs.
    std::vector<const expression_t*> pending{&lvalue};
    while (!pending.empty()) {
        const expression_t& e = *pending.back();
        pending.pop_back();
        if (e.empty()) {
            continue;
        }
        const kind_t kind = e.getKind();
        const uint32_t size = e.getSize();
        switch (kind) {
            case IDENTIFIER:
                if (test(e.getSymbol())) return true;
                break;
            case DOT:
                // A process's member is storage of its own; a record's field
                // is part of the record.
                if (symbol_t member = e.getProcessMember(); !member.isNull()) {
                    if (test(member)) return true;
                } else if (size > 0) {
                    pending.push_back(&e[0]);
                }
                break;
            // Only the base is followed: in a[i] the index i chooses the element but is not itself
            // the storage denoted.
            case ARRAY:
            case SYNC:
            case PREINCREMENT:
            case PREDECREMENT:
                if (size > 0) pending.push_back(&e[0]);
                break;
            // Either branch may be the one denoted, so both are looked at. The first is pushed
            // last and so is tested first.
            case INLINEIF:
                if (size > 2) {
                    pending.push_back(&e[2]);
                    pending.push_back(&e[1]);
                }
                break;
            case COMMA:
                if (size > 1) pending.push_back(&e[1]);
                break;
            // An assignment used as an lvalue stands for its left side; other kinds denote nothing
            // and add no work.
            default:
                if (isAssignment(kind) && size > 0) pending.push_back(&e[0]);
                break;
        }
    }
    return false;
}

// True as soon as `test` holds for a non-empty node of the tree, visited in no
// particular order.
template <typename Test>
bool anyNode(const expression_t& root, Test test) {
    std::vector<const expression_t*> pending{&root};
    while (!pending.empty()) {
        const expression_t& e = *pending.back();
        pending.pop_back();
        if (e.empty()) {
            continue;
        }
        if (test(e)) return true;
        // A false answer for a node does not shield its operands. That is how findChange sees the
        // increment inside a[i++] = 1.
        for (uint32_t i = 0; i < e.getSize(); ++i) {
            pending.push_back(&e[i]);
        }
    }
    return false;
}

}  // namespace

void expression_t::collectLvalueSymbols(std::set<symbol_t>& symbols) const {
    // The test records the symbol and answers false, so the walk never stops early and reaches
    // every candidate. The collecting methods below use findChange and findDependency in the same
    // way.
    anyLvalueSymbol(*this, [&symbols](const symbol_t& symbol) {
        symbols.insert(symbol);
        return false;
    });
}

bool expression_t::findChange(const SymbolTest& written, const FunctionTest& called) const {
    return anyNode(*this, [&](const expression_t& e) {
        const kind_t kind = e.getKind();
        // The range test needs the increment and decrement kinds to be neighbours in the
        // enumeration, from POSTINCREMENT to PREDECREMENT.
        if (isAssignment(kind) || (kind >= POSTINCREMENT && kind <= PREDECREMENT)) {
            return e.getSize() > 0 && anyLvalueSymbol(e[0], written);
        }
        if (kind != FUNCALL) {
            return false;
        }
        const function_t* function = calledFunction(e);
        // A call whose callee is not a known function reports no change by itself; its arguments
        // are still visited as nodes.
        if (function == nullptr) {
            return false;
        }
        // The callback answers for what the callee does to the model. Writes through reference
        // parameters depend on the arguments of this very call, so they are handled here.
        if (called(*function)) {
            return true;
        }
        // Arguments bound to non-constant reference parameters are written.
        type_t type = function->symbol.getType();
        // Operand 0 is the callee, so argument i lines up with entry i of the function type. The
        // loop ends at the shorter of the two. For f(x, y) with parameters int& a and int b, x is
        // tested and y is not.
        for (uint32_t i = 1; i < e.getSize() && i < type.size(); ++i) {
            type_t parameter = type[i];
            if (parameter.is(TYPE_REF) && !parameter.is(CONSTANT) &&
                anyLvalueSymbol(e[i], written)) {
                return true;
            }
        }
        return false;
    });
}

bool expression_t::findDependency(const SymbolTest& read, const FunctionTest& called) const {
    return anyNode(*this, [&](const expression_t& e) {
        // Every identifier counts here, assignment targets and the callee's own name included: x =
        // y depends on both x and y. collectReads would give only y.
        if (e.getKind() == IDENTIFIER) {
            return read(e.getSymbol());
        }
        if (e.getKind() == FUNCALL) {
            const function_t* function = calledFunction(e);
            return function != nullptr && called(*function);
        }
        return false;
    });
}

void expression_t::collectDependencies(std::set<symbol_t>& symbols) const {
    findDependency(
        [&symbols](const symbol_t& symbol) {
            symbols.insert(symbol);
            return false;
        },
        [&symbols](const function_t& function) {
            // The functions the callee calls are not read by the call; what
            // they read is.
            function.visitReachable([&symbols](const function_t& reached) {
                for (const symbol_t& symbol : reached.dependencies) {
                    if (!symbol.getType().is(TYPE_FUNCTION)) symbols.insert(symbol);
                }
            });
            return false;
        });
}

namespace {

// Adds the symbols evaluating `root` may read the value of, and hands each
// function it calls to `called`. A plain assignment's left value is walked
// as written: its base is overwritten, not read, while the indices and the
// conditions that choose it are read.
template <typename Called>
void addReads(const expression_t& root, std::set<symbol_t>& symbols, Called called) {
    struct Pending {
        const expression_t* e;
        bool written;
    };
    // Each entry says whether its expression is only a target. The root is not, so the walk starts
    // in read mode and switches at a plain assignment.
    std::vector<Pending> pending{{&root, false}};
    while (!pending.empty()) {
        const auto [e, written] = pending.back();
        pending.pop_back();
        if (e->empty()) continue;
        const kind_t kind = e->getKind();
        const uint32_t size = e->getSize();
        if (written) {
            // The old value is overwritten unseen, so the name is not added.
            if (kind == IDENTIFIER) continue;
            // For a[i] = b + 1 the array stays a target and the index is read, so the result is i
            // and b, without a.
            if (kind == ARRAY && size == 2) {
                pending.push_back({&(*e)[0], true});
                pending.push_back({&(*e)[1], false});
                continue;
            }
            // A member of a process is excluded here and takes the general path below, where the
            // process name is added as read.
            if (kind == DOT && size == 1 && e->getProcessMember().isNull()) {
                pending.push_back({&(*e)[0], true});
                continue;
            }
            // The condition is evaluated to choose the target, so its symbols are read, while both
            // branches remain targets.
            if (kind == INLINEIF && size == 3) {
                pending.push_back({&(*e)[0], false});
                pending.push_back({&(*e)[1], true});
                pending.push_back({&(*e)[2], true});
                continue;
            }
            // The left part is evaluated for its effects and therefore read; only the right part
            // is the target.
            if (kind == COMMA && size == 2) {
                pending.push_back({&(*e)[0], false});
                pending.push_back({&(*e)[1], true});
                continue;
            }
            // Any other left value is read as it is evaluated.
        }
        if (kind == IDENTIFIER) {
            // Function names are dropped because naming a function reads no variable. What the
            // function reads is the callback's business.
            if (!e->getSymbol().getType().is(TYPE_FUNCTION)) symbols.insert(e->getSymbol());
            continue;
        }
        // Only the plain assignment gets a target. In x += y the old value of x is needed, so it
        // falls to the loop below and both names are added.
        if (kind == ASSIGN && size == 2) {
            pending.push_back({&(*e)[0], true});
            pending.push_back({&(*e)[1], false});
            continue;
        }
        if (kind == FUNCALL) {
            if (const function_t* function = calledFunction(*e)) called(*function);
        }
        // The callee and the arguments are walked in read mode, so an argument bound to a
        // reference parameter also counts as read.
        for (uint32_t i = 0; i < size; ++i) pending.push_back({&(*e)[i], false});
    }
}

}  // namespace

// Adds the recorded reads of the called functions and of everything they reach, so the checker
// must have filled in those sets first.
void expression_t::collectReads(std::set<symbol_t>& symbols) const {
    addReads(*this, symbols, [&symbols](const function_t& function) {
        function.visitReachable([&symbols](const function_t& reached) {
            symbols.insert(reached.reads.begin(), reached.reads.end());
        });
    });
}

void expression_t::collectOwnReads(std::set<symbol_t>& symbols) const {
    // Called functions are ignored here, which keeps this usable for a body whose callees are to
    // be joined in later through the calls list.
    addReads(*this, symbols, [](const function_t&) {});
}

void expression_t::collectChanges(std::set<symbol_t>& symbols) const {
    // Neither callback ever answers true, so the search runs over the whole tree and becomes a
    // collection.
    findChange(
        [&symbols](const symbol_t& symbol) {
            symbols.insert(symbol);
            return false;
        },
        [&symbols](const function_t& function) {
            function.collectChanges(symbols);
            return false;
        });
}

// True when any storage the expression may denote is in the set: c ? x : y refers to y as well as
// to x. An empty set gives false.
bool expression_t::isReferenceTo(const std::set<symbol_t>& symbols) const {
    std::set<symbol_t> own;
    collectLvalueSymbols(own);
    return intersects(own, symbols);
}

// Collects the full dependencies first and compares afterwards, calls included. findDependency can
// stop at the first match when only one test is needed.
bool expression_t::dependsOn(const std::set<symbol_t>& symbols) const {
    std::set<symbol_t> own;
    collectDependencies(own);
    return intersects(own, symbols);
}

bool expression_t::changes(const std::set<symbol_t>& symbols) const {
    std::set<symbol_t> own;
    collectChanges(own);
    return intersects(own, symbols);
}

// ---- text form -------------------------------------------------------------------

int expression_t::precedence(kind_t kind) {
    switch (kind) {
        case PLUS:
        case MINUS:
            return 70;
        case MULT:
        case DIV:
        case MOD:
            return 80;
        // As in C, the bit operators bind less tightly than comparisons: 37 is below the 40 of EQ,
        // so (a & b) == c keeps its parentheses.
        case BIT_AND:
            return 37;
        case BIT_OR:
            return 30;
        case BIT_XOR:
            return 35;
        case BIT_LSHIFT:
        case BIT_RSHIFT:
            return 60;
        case AND:
            return 25;
        case OR:
            return 20;
        case MIN:
        case MAX:
            return 55;
        case LT:
        case LEQ:
        case GEQ:
        case GT:
            return 50;
        case EQ:
        case NEQ:
            return 40;
        case ASSIGN:
        case ASSPLUS:
        case ASSMINUS:
        case ASSDIV:
        case ASSMOD:
        case ASSMULT:
        case ASSAND:
        case ASSOR:
        case ASSXOR:
        case ASSLSHIFT:
        case ASSRSHIFT:
            return 10;
        case RATE:
        case ARRAY:
        case POSTINCREMENT:
        case PREINCREMENT:
        case POSTDECREMENT:
        case PREDECREMENT:
        case DOT:
            return 100;
        case NOT:
        case UNARY_MINUS:
            return 90;
        case FORALL:
        case EXISTS:
            return 13;
        // Below every other value, so a query or a list used as an operand with a precedence check
        // gets parentheses.
        case EF:
        case EG:
        case AF:
        case AG:
        case LEADSTO:
        case LIST:
            return -1;
        case IDENTIFIER:
        case CONSTANT:
        case DEADLOCK:
        case FUNCALL:
            return 110;
        case INLINEIF:
            return 15;
        case COMMA:
            return 5;
        case SYNC:
            return 0;
        default:
            // A kind without an entry cannot be printed, so a new kind needs its precedence here
            // before toString meets it.
            throw std::runtime_error("Strange expression");
    }
}

namespace {

// The result also sorts the kinds for appendText: null means the node is not a plain
// left-operator-right form and needs a case of its own.
const char* infixText(kind_t kind, bool oldSyntax) {
    switch (kind) {
        case PLUS:
            return " + ";
        case MINUS:
            return " - ";
        case MULT:
            return " * ";
        case DIV:
            return " / ";
        case MOD:
            return " % ";
        case BIT_AND:
            return " & ";
        case BIT_OR:
            return " | ";
        case BIT_XOR:
            return " ^ ";
        case BIT_LSHIFT:
            return " << ";
        case BIT_RSHIFT:
            return " >> ";
        case AND:
            return " && ";
        case OR:
            return " || ";
        case MIN:
            return " <? ";
        case MAX:
            return " >? ";
        case LT:
            return " < ";
        case LEQ:
            return " <= ";
        case EQ:
            return " == ";
        case NEQ:
            return " != ";
        case GEQ:
            return " >= ";
        case GT:
            return " > ";
        case ASSIGN:
            // The syntax flag changes this operator alone; the compound assignments read the same
            // in both forms.
            return oldSyntax ? " := " : " = ";
        case ASSPLUS:
            return " += ";
        case ASSMINUS:
            return " -= ";
        case ASSDIV:
            return " /= ";
        case ASSMOD:
            return " %= ";
        case ASSMULT:
            return " *= ";
        case ASSAND:
            return " &= ";
        case ASSOR:
            return " |= ";
        case ASSXOR:
            return " ^= ";
        case ASSLSHIFT:
            return " <<= ";
        case ASSRSHIFT:
            return " >>= ";
        default:
            return nullptr;
    }
}

// Precedence of an operand; an empty operand prints as nothing and never needs
// parentheses.
int operandPrecedence(const expression_t& e) {
    // 1000 lies above every precedence, and the test keeps getKind away from an empty handle.
    return e.empty() ? 1000 : expression_t::precedence(e.getKind());
}

}  // namespace

// The text is written from a work list of pieces rather than by recursion:
// operator chains can be as long as the model text. A node's pieces are
// queued so that they come out in reading order.
void expression_t::appendText(std::string& out, bool oldSyntax) const {
    // Exactly one of the alternatives is set in a piece. The loop tests text, then minusMark, then
    // node, and takes what remains as owned text.
    struct Piece {
        const expression_t* node = nullptr;  // a node to write, or else
        bool parenthesise = false;
        const char* text = nullptr;  // a fixed text, or else
        std::string owned;           // a text of its own, or else
        size_t minusMark = std::string::npos;  // the operand of a unary minus ends here
    };
    std::vector<Piece> pending;
    auto node = [&pending](const expression_t& e, bool parenthesise) {
        Piece piece;
        piece.node = &e;
        piece.parenthesise = parenthesise;
        pending.push_back(std::move(piece));
    };
    auto text = [&pending](const char* t) {
        Piece piece;
        piece.text = t;
        pending.push_back(std::move(piece));
    };
    // An operand written with parentheses when its precedence is below the
    // given one (or equal to it, with `orEqual`).
    auto operand = [&node](const expression_t& e, int P, bool orEqual = false) {
        const int own = operandPrecedence(e);
        node(e, orEqual ? own <= P : own < P);
    };

    node(*this, false);
    while (!pending.empty()) {
        // Taken out of the vector before the pop, since the code below pushes new pieces and may
        // move the storage.
        Piece piece = std::move(pending.back());
        pending.pop_back();
        if (piece.text != nullptr) {
            out += piece.text;
            continue;
        }
        if (piece.minusMark != std::string::npos) {
            // "--5" or "--x" would read back as a decrement: keep the operand apart.
            if (out.size() > piece.minusMark && out[piece.minusMark] == '-') {
                out.insert(piece.minusMark, 1, '(');
                out += ')';
            }
            continue;
        }
        if (piece.node == nullptr) {
            out += piece.owned;
            continue;
        }
        if (piece.parenthesise) {
            // Last in, first out: the closing parenthesis is queued first so that it is written
            // last. The cases below push their parts backwards for the same reason.
            text(")");
            node(*piece.node, false);
            text("(");
            continue;
        }
        const node_t* data = piece.node->data;
        if (data == nullptr) {
            continue;
        }
        const int P = precedence(data->kind);
        const expression_t* sub = data->sub();
        const uint32_t n = data->size;
        const kind_t kind = data->kind;

        if (const char* op = infixText(kind, oldSyntax)) {
            // An infix node short of an operand prints nothing at all.
            if (n < 2) {
                continue;
            }
            // The right operand gets parentheses at equal precedence too: a - (b - c) keeps them,
            // while (a - b) - c prints as a - b - c. Reading either text from left to right gives
            // back the same tree.
            operand(sub[1], P, true);
            text(op);
            operand(sub[0], P);
            continue;
        }

        switch (kind) {
            case IDENTIFIER:
                if (!data->symbol.isNull()) {
                    out += data->symbol.getName();
                }
                continue;
            case CONSTANT:
                out += std::to_string(data->value);
                continue;
            case DEADLOCK:
                out += "deadlock";
                continue;
            default:
                break;
        }
        // A list may be empty and still prints its braces. For the other kinds this check
        // guarantees that sub[0] exists below.
        if (n == 0 && kind != LIST) {
            continue;  // a malformed node: nothing sensible to print
        }

        switch (kind) {
            case RATE:
                text("'");
                node(sub[0], false);
                break;
            case NOT:
                // Text that comes before the operands can go straight to the output, as nothing
                // else of this node is written earlier. Text that follows an operand must be
                // queued.
                out += '!';
                operand(sub[0], P);
                break;
            case UNARY_MINUS: {
                out += '-';
                // A weaker operand such as a + b gets parentheses, giving -(a + b), and then no
                // minus can follow directly, so the mark is needed only otherwise.
                const bool parenthesise = operandPrecedence(sub[0]) < P;
                if (!parenthesise) {
                    Piece check;
                    check.minusMark = out.size();
                    pending.push_back(std::move(check));
                }
                node(sub[0], parenthesise);
                break;
            }
            case PREINCREMENT:
            case PREDECREMENT:
                out += kind == PREINCREMENT ? "++" : "--";
                operand(sub[0], P);
                break;
            case POSTINCREMENT:
            case POSTDECREMENT:
                text(kind == POSTINCREMENT ? "++" : "--");
                operand(sub[0], P);
                break;
            case ARRAY:
                text("]");
                if (n > 1) {
                    // The brackets already delimit the index, so it never needs parentheses.
                    node(sub[1], false);
                }
                text("[");
                operand(sub[0], P);
                break;
            case DOT: {
                // The label is looked up in the operand's type, because the node stores only an
                // index. If that type is neither a process nor a record, the whole expression
                // prints as nothing.
                type_t type = sub[0].empty() ? type_t() : sub[0].getType();
                if (type.is(TYPE_PROCESS) || type.is(TYPE_STRUCT)) {
                    Piece label;
                    label.owned = "." + type.getRecordLabel(static_cast<uint32_t>(data->value));
                    pending.push_back(std::move(label));
                    operand(sub[0], P);
                }
                break;
            }
            case INLINEIF:
                if (n < 3) {
                    break;
                }
                // All three parts get parentheses at equal precedence, so a nested conditional is
                // always marked: a ? b : (c ? d : e).
                operand(sub[2], P, true);
                text(" : ");
                operand(sub[1], P, true);
                text(" ? ");
                operand(sub[0], P, true);
                break;
            case COMMA:
            case LEADSTO:
                if (n < 2) {
                    break;
                }
                node(sub[1], false);
                text(kind == COMMA ? ", " : " --> ");
                node(sub[0], false);
                break;
            case LIST:
                out += "{ ";
                text(" }");
                // Walks from the last element to the first, so that they are popped in order, with
                // a comma before each one except the first.
                for (uint32_t i = n; i > 0; --i) {
                    node(sub[i - 1], false);
                    if (i > 1) {
                        text(", ");
                    }
                }
                break;
            case FUNCALL:
                text(")");
                // n is at least 1 here, so n - 1 cannot wrap. A call without arguments starts at
                // 0, skips the loop and prints as f().
                for (uint32_t i = n - 1; i >= 1; --i) {
                    node(sub[i], false);
                    if (i > 1) {
                        text(", ");
                    }
                }
                text("(");
                node(sub[0], false);
                break;
            case SYNC:
                if (data->value == 1) {
                    text("!");
                } else if (data->value == 0) {
                    text("?");
                }
                node(sub[0], false);
                break;
            case FORALL:
            case EXISTS: {
                out += kind == FORALL ? "forall (" : "exists (";
                // Operand 0 is the bound variable and operand 1 the body. The header is written at
                // once, with a default type if the variable has no symbol.
                symbol_t bound = sub[0].getSymbol();
                if (!bound.isNull()) {
                    out += bound.getName();
                    out += ':';
                    out += bound.getType().toString();
                } else {
                    out += ':';
                    out += type_t().toString();
                }
                out += ") ";
                if (n > 1) {
                    node(sub[1], false);
                }
                break;
            }
            case EF:
                out += "E<> ";
                node(sub[0], false);
                break;
            case EG:
                out += "E[] ";
                node(sub[0], false);
                break;
            case AF:
                out += "A<> ";
                node(sub[0], false);
                break;
            case AG:
                out += "A[] ";
                node(sub[0], false);
                break;
            default:
                break;
        }
    }
}

std::string expression_t::toString(bool oldSyntax) const {
    std::string out;
    out.reserve(16);
    appendText(out, oldSyntax);
    return out;
}

std::ostream& operator<<(std::ostream& out, const expression_t& expression) {
    // Streams use the newer form, so an assignment appears with "=" and not ":=".
    return out << expression.toString(false);
}

}  // namespace QAMO
