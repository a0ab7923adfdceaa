#include "model/expression.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "model/counted_node.h"
#include "model/declarations.h"

namespace QAMO {

namespace {
uint64_t nextExpressionSerial = 0;
}

// Sub-expression handles follow the node in the same block.
struct expression_t::node_t {
    int32_t count = 1;
    kind_t kind = CONSTANT;
    position_t position;
    int32_t value = 0;
    uint32_t size = 0;
    uint64_t serial = 0;
    symbol_t symbol;
    type_t type;

    expression_t* sub() { return reinterpret_cast<expression_t*>(this + 1); }
    const expression_t* sub() const { return reinterpret_cast<const expression_t*>(this + 1); }

    static node_t* allocate(uint32_t size) {
        void* memory = ::operator new(sizeof(node_t) + size * sizeof(expression_t));
        node_t* node = new (memory) node_t;
        node->size = size;
        for (uint32_t i = 0; i < size; ++i) {
            new (node->sub() + i) expression_t();
        }
        return node;
    }

    // Runs when the last reference goes (counted::release).
    static void destroy(node_t* node) noexcept {
        for (uint32_t i = node->size; i > 0; --i) {
            node->sub()[i - 1].~expression_t();
        }
        node->~node_t();
        ::operator delete(node);
    }
};

static_assert(sizeof(expression_t::node_t) % alignof(expression_t) == 0);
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

bool expression_t::operator<(const expression_t& other) const {
    return data && other.data && data->serial < other.data->serial;
}

// ---- factories -------------------------------------------------------------------

expression_t expression_t::make(kind_t kind, position_t position, uint32_t size) {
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

expression_t expression_t::createDot(const expression_t& operand, int32_t index,
                                     position_t position, const type_t& type) {
    expression_t e = make(DOT, position, 1);
    e.data->sub()[0] = operand;
    e.data->value = index;
    e.data->type = type;
    return e;
}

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
    e.data->value = static_cast<int32_t>(operands.size());
    e.data->type = type;
    return e;
}

// ---- accessors -------------------------------------------------------------------

uint32_t expression_t::getSize() const {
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

int32_t expression_t::getIndex() const {
    return data->value;
}

int32_t expression_t::getSync() const {
    return data->value;
}

expression_t& expression_t::operator[](uint32_t i) {
    return data->sub()[i];
}

const expression_t& expression_t::operator[](uint32_t i) const {
    return data->sub()[i];
}

expression_t expression_t::get(uint32_t i) const {
    return data->sub()[i];
}

namespace {

bool isAssignment(kind_t kind) {
    return kind >= ASSIGN && kind <= ASSRSHIFT;
}

// The function record a call's callee denotes, or null.
const function_t* calledFunction(const expression_t& call) {
    if (call.getSize() == 0) {
        return nullptr;
    }
    symbol_t callee = call[0].getSymbol();
    if (callee.isNull() || !callee.getType().is(TYPE_FUNCTION)) {
        return nullptr;
    }
    return static_cast<const function_t*>(callee.getData());
}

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
    if (data == nullptr) {
        return symbol_t();
    }
    switch (data->kind) {
        case IDENTIFIER:
            return data->symbol;
        case ARRAY:
        case PREINCREMENT:
        case PREDECREMENT:
        case DOT:
        case SYNC:
        case FUNCALL:
            return data->size > 0 ? data->sub()[0].getSymbol() : symbol_t();
        case INLINEIF:
        case COMMA:
            return data->size > 1 ? data->sub()[1].getSymbol() : symbol_t();
        default:
            if (isAssignment(data->kind) && data->size > 0) {
                return data->sub()[0].getSymbol();
            }
            return symbol_t();
    }
}

// ---- structure -------------------------------------------------------------------

bool expression_t::equal(const expression_t& other) const {
    if (data == other.data) {
        return true;
    }
    if (data == nullptr || other.data == nullptr) {
        return false;
    }
    if (data->size != other.data->size || data->kind != other.data->kind ||
        data->value != other.data->value || data->symbol != other.data->symbol) {
        return false;
    }
    for (uint32_t i = 0; i < data->size; ++i) {
        if (!data->sub()[i].equal(other.data->sub()[i])) {
            return false;
        }
    }
    return true;
}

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
    if (data == nullptr) {
        return *this;
    }
    if (data->kind == IDENTIFIER && data->symbol == symbol) {
        return replacement;
    }
    if (data->size == 0) {
        return *this;
    }
    expression_t e = clone();
    for (uint32_t i = 0; i < data->size; ++i) {
        e.data->sub()[i] = data->sub()[i].subst(symbol, replacement);
    }
    return e;
}

// ---- symbol collection -----------------------------------------------------------

void expression_t::collectLvalueSymbols(std::set<symbol_t>& symbols) const {
    if (data == nullptr) {
        return;
    }
    switch (data->kind) {
        case IDENTIFIER:
            symbols.insert(data->symbol);
            break;
        case ARRAY:
        case DOT:
        case SYNC:
        case PREINCREMENT:
        case PREDECREMENT:
            if (data->size > 0) {
                data->sub()[0].collectLvalueSymbols(symbols);
            }
            break;
        case INLINEIF:
            if (data->size > 2) {
                data->sub()[1].collectLvalueSymbols(symbols);
                data->sub()[2].collectLvalueSymbols(symbols);
            }
            break;
        case COMMA:
            if (data->size > 1) {
                data->sub()[1].collectLvalueSymbols(symbols);
            }
            break;
        default:
            if (isAssignment(data->kind) && data->size > 0) {
                data->sub()[0].collectLvalueSymbols(symbols);
            }
            break;
    }
}

void expression_t::collectDependencies(std::set<symbol_t>& symbols) const {
    if (data == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < data->size; ++i) {
        data->sub()[i].collectDependencies(symbols);
    }
    if (data->kind == IDENTIFIER) {
        symbols.insert(data->symbol);
    } else if (data->kind == FUNCALL) {
        if (const function_t* function = calledFunction(*this)) {
            symbols.insert(function->dependencies.begin(), function->dependencies.end());
        }
    }
}

void expression_t::collectChanges(std::set<symbol_t>& symbols) const {
    if (data == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < data->size; ++i) {
        data->sub()[i].collectChanges(symbols);
    }
    kind_t kind = data->kind;
    if (isAssignment(kind) || (kind >= POSTINCREMENT && kind <= PREDECREMENT)) {
        if (data->size > 0) {
            data->sub()[0].collectLvalueSymbols(symbols);
        }
    } else if (kind == FUNCALL) {
        if (const function_t* function = calledFunction(*this)) {
            symbols.insert(function->changes.begin(), function->changes.end());
            // Arguments bound to non-constant reference parameters are written.
            type_t type = function->symbol.getType();
            for (uint32_t i = 1; i < data->size && i < type.size(); ++i) {
                type_t parameter = type[i];
                if (parameter.is(TYPE_REF) && !parameter.is(CONSTANT)) {
                    data->sub()[i].collectLvalueSymbols(symbols);
                }
            }
        }
    }
}

bool expression_t::isReferenceTo(const std::set<symbol_t>& symbols) const {
    std::set<symbol_t> own;
    collectLvalueSymbols(own);
    return intersects(own, symbols);
}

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
            throw std::runtime_error("Strange expression");
    }
}

namespace {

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
    return e.empty() ? 1000 : expression_t::precedence(e.getKind());
}

}  // namespace

void expression_t::appendOperand(std::string& out, bool oldSyntax, bool parenthesise) const {
    if (parenthesise) {
        out += '(';
        appendText(out, oldSyntax);
        out += ')';
    } else {
        appendText(out, oldSyntax);
    }
}

void expression_t::appendText(std::string& out, bool oldSyntax) const {
    if (data == nullptr) {
        return;
    }
    const int P = precedence(data->kind);
    const expression_t* sub = data->sub();
    const uint32_t n = data->size;
    const kind_t kind = data->kind;

    if (const char* op = infixText(kind, oldSyntax)) {
        if (n < 2) {
            return;
        }
        sub[0].appendOperand(out, oldSyntax, operandPrecedence(sub[0]) < P);
        out += op;
        sub[1].appendOperand(out, oldSyntax, operandPrecedence(sub[1]) <= P);
        return;
    }

    switch (kind) {
        case IDENTIFIER:
            if (!data->symbol.isNull()) {
                out += data->symbol.getName();
            }
            return;
        case CONSTANT:
            out += std::to_string(data->value);
            return;
        case DEADLOCK:
            out += "deadlock";
            return;
        default:
            break;
    }
    if (n == 0 && kind != LIST) {
        return;  // a malformed node: nothing sensible to print
    }

    switch (kind) {
        case RATE:
            sub[0].appendText(out, oldSyntax);
            out += '\'';
            break;
        case NOT:
            out += '!';
            sub[0].appendOperand(out, oldSyntax, operandPrecedence(sub[0]) < P);
            break;
        case UNARY_MINUS: {
            out += '-';
            size_t mark = out.size();
            bool parenthesise = operandPrecedence(sub[0]) < P;
            sub[0].appendOperand(out, oldSyntax, parenthesise);
            // "--5" or "--x" would read back as a decrement: keep the operand apart.
            if (!parenthesise && out.size() > mark && out[mark] == '-') {
                out.insert(mark, 1, '(');
                out += ')';
            }
            break;
        }
        case PREINCREMENT:
        case PREDECREMENT:
            out += kind == PREINCREMENT ? "++" : "--";
            sub[0].appendOperand(out, oldSyntax, operandPrecedence(sub[0]) < P);
            break;
        case POSTINCREMENT:
        case POSTDECREMENT:
            sub[0].appendOperand(out, oldSyntax, operandPrecedence(sub[0]) < P);
            out += kind == POSTINCREMENT ? "++" : "--";
            break;
        case ARRAY:
            sub[0].appendOperand(out, oldSyntax, operandPrecedence(sub[0]) < P);
            out += '[';
            if (n > 1) {
                sub[1].appendText(out, oldSyntax);
            }
            out += ']';
            break;
        case DOT: {
            type_t type = sub[0].empty() ? type_t() : sub[0].getType();
            if (type.is(TYPE_PROCESS) || type.is(TYPE_STRUCT)) {
                sub[0].appendOperand(out, oldSyntax, operandPrecedence(sub[0]) < P);
                out += '.';
                out += type.getRecordLabel(static_cast<uint32_t>(data->value));
            }
            break;
        }
        case INLINEIF:
            if (n < 3) {
                break;
            }
            sub[0].appendOperand(out, oldSyntax, operandPrecedence(sub[0]) <= P);
            out += " ? ";
            sub[1].appendOperand(out, oldSyntax, operandPrecedence(sub[1]) <= P);
            out += " : ";
            sub[2].appendOperand(out, oldSyntax, operandPrecedence(sub[2]) <= P);
            break;
        case COMMA:
        case LEADSTO:
            if (n < 2) {
                break;
            }
            sub[0].appendText(out, oldSyntax);
            out += kind == COMMA ? ", " : " --> ";
            sub[1].appendText(out, oldSyntax);
            break;
        case LIST:
            out += "{ ";
            for (uint32_t i = 0; i < n; ++i) {
                if (i > 0) {
                    out += ", ";
                }
                sub[i].appendText(out, oldSyntax);
            }
            out += " }";
            break;
        case FUNCALL:
            sub[0].appendText(out, oldSyntax);
            out += '(';
            for (uint32_t i = 1; i < n; ++i) {
                if (i > 1) {
                    out += ", ";
                }
                sub[i].appendText(out, oldSyntax);
            }
            out += ')';
            break;
        case SYNC:
            sub[0].appendText(out, oldSyntax);
            if (data->value == 1) {
                out += '!';
            } else if (data->value == 0) {
                out += '?';
            }
            break;
        case FORALL:
        case EXISTS: {
            out += kind == FORALL ? "forall (" : "exists (";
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
                sub[1].appendText(out, oldSyntax);
            }
            break;
        }
        case EF:
            out += "E<> ";
            sub[0].appendText(out, oldSyntax);
            break;
        case EG:
            out += "E[] ";
            sub[0].appendText(out, oldSyntax);
            break;
        case AF:
            out += "A<> ";
            sub[0].appendText(out, oldSyntax);
            break;
        case AG:
            out += "A[] ";
            sub[0].appendText(out, oldSyntax);
            break;
        default:
            break;
    }
}

std::string expression_t::toString(bool oldSyntax) const {
    std::string out;
    out.reserve(16);
    appendText(out, oldSyntax);
    return out;
}

std::ostream& operator<<(std::ostream& out, const expression_t& expression) {
    return out << expression.toString(false);
}

}  // namespace QAMO
