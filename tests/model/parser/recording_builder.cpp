/*
 * Implements the builder that the parser tests use to see what the parser does: operations are
 * written down as text, such as exprBinary(PLUS), together with the value of position at that
 * moment. The callbacks format their arguments with join() and hand them to record(), which
 * appends to calls and then throws if a failure was set up for that operation. Messages go into
 * calls directly, and line starts into a list of their own. Tests read the result through texts(),
 * textsWithRanges(), errors() and rangeOf(). The set typeNames can be filled before parsing, grows
 * with declTypeDef() and is what isType() answers from.
 */
#include "recording_builder.h"

#include "model/type_exception.h"

namespace QAMO::testing {

namespace {

// The str() overloads choose the spelling by argument type. Without this one a const char* would
// convert to bool and be written as 1. The pointer must not be null, since a std::string is built
// from it.
std::string str(const char* text) {
    return text;
}
// Flags become 1 or 0, so a true flag and the number 1 look the same in a recorded call.
std::string str(bool flag) {
    return flag ? "1" : "0";
}
std::string str(int32_t value) {
    return std::to_string(value);
}
std::string str(uint32_t value) {
    return std::to_string(value);
}
std::string str(kind_t kind) {
    return kindName(kind);
}

// Joins the arguments with commas and no spaces; the fold runs from left to right, so "Q", 0, "P",
// 3 becomes Q,0,P,3. At least one argument is required, which is why operations without any call
// record() with the operation name alone.
template <typename First, typename... Rest>
std::string join(First first, Rest... rest) {
    std::string text = str(first);
    ((text.push_back(','), text.append(str(rest))), ...);
    return text;
}

const char* constructName(ParserBuilder::OpenConstruct construct) {
    // With no default label, compilers can warn when a new OpenConstruct value has no case here.
    switch (construct) {
        case ParserBuilder::OpenConstruct::function:
            return "function";
        case ParserBuilder::OpenConstruct::process:
            return "process";
        case ParserBuilder::OpenConstruct::edge:
            return "edge";
        case ParserBuilder::OpenConstruct::instantiation:
            return "instantiation";
        case ParserBuilder::OpenConstruct::block:
            return "block";
        case ParserBuilder::OpenConstruct::iteration:
            return "iteration";
        case ParserBuilder::OpenConstruct::forAll:
            return "forAll";
        case ParserBuilder::OpenConstruct::exists:
            return "exists";
    }
    // Reached only for a value that none of the cases names.
    return "?";
}

}  // namespace

// The table is static, so it is built on the first call and shared by later ones.
std::string kindName(kind_t kind) {
    static const std::map<int, const char*> names = {
        {PLUS, "PLUS"},
        {MINUS, "MINUS"},
        {MULT, "MULT"},
        {DIV, "DIV"},
        {MOD, "MOD"},
        {BIT_AND, "BIT_AND"},
        {BIT_OR, "BIT_OR"},
        {BIT_XOR, "BIT_XOR"},
        {BIT_LSHIFT, "BIT_LSHIFT"},
        {BIT_RSHIFT, "BIT_RSHIFT"},
        {AND, "AND"},
        {OR, "OR"},
        {MIN, "MIN"},
        {MAX, "MAX"},
        {RATE, "RATE"},
        {LT, "LT"},
        {LEQ, "LEQ"},
        {EQ, "EQ"},
        {NEQ, "NEQ"},
        {GEQ, "GEQ"},
        {GT, "GT"},
        {NOT, "NOT"},
        {ASSIGN, "ASSIGN"},
        {ASSPLUS, "ASSPLUS"},
        {ASSMINUS, "ASSMINUS"},
        {ASSDIV, "ASSDIV"},
        {ASSMOD, "ASSMOD"},
        {ASSMULT, "ASSMULT"},
        {ASSAND, "ASSAND"},
        {ASSOR, "ASSOR"},
        {ASSXOR, "ASSXOR"},
        {ASSLSHIFT, "ASSLSHIFT"},
        {ASSRSHIFT, "ASSRSHIFT"},
        {EF, "EF"},
        {EG, "EG"},
        {AF, "AF"},
        {AG, "AG"},
        {LEADSTO, "LEADSTO"},
    };
    auto it = names.find(kind);
    // A kind missing from the table is written as its number, so a test that expects the name of a
    // newly added kind fails until the kind is listed above.
    return it == names.end() ? std::to_string(kind) : it->second;
}

// Contains the "error: " and "warning: " entries as well, in the order they arrived, so a match
// with an exact list also shows that nothing was reported.
std::vector<std::string> RecordingBuilder::texts() const {
    std::vector<std::string> result;
    for (const Call& call : calls) result.push_back(call.text);
    return result;
}

// Gives offsets from the start of the first line announced through addPosition(), so expected
// ranges do not depend on where position numbering begins. With a first line at 100, a range from
// 108 to 112 reads 8-12. If no line was announced, the base is 0 and the raw positions are shown.
std::string RecordingBuilder::relative(position_t range) const {
    // A default range has no meaningful offsets, so it is named before any subtraction.
    if (range.isDefault()) return "default";
    uint32_t base = lineStarts.empty() ? 0 : lineStarts.front().position;
    return std::to_string(range.start - base) + "-" + std::to_string(range.end - base);
}

// An entry reads as the call, an @ and the relative range, for example exprId(a)@0-1.
std::vector<std::string> RecordingBuilder::textsWithRanges() const {
    std::vector<std::string> result;
    for (const Call& call : calls) result.push_back(call.text + "@" + relative(call.range));
    return result;
}

// Picks the error entries out of calls and leaves warnings aside. The range is appended, so a test
// that cares only about the message has to compare a prefix.
std::vector<std::string> RecordingBuilder::errors() const {
    std::vector<std::string> result;
    for (const Call& call : calls) {
        // Searching backwards from index 0 can match only at the very start, so this is a prefix
        // test.
        if (call.text.rfind("error: ", 0) == 0) {
            // The prefix "error: " is 7 characters long and is cut off here; the two have to
            // change together.
            result.push_back(call.text.substr(7) + "@" + relative(call.range));
        }
    }
    return result;
}

// Gives the range of the first entry whose text is exactly equal, arguments included. When the
// same call was recorded several times, the later ones cannot be reached this way. A text that
// never occurred gives a readable marker that shows up in the failed comparison.
std::string RecordingBuilder::rangeOf(const std::string& text) const {
    for (const Call& call : calls) {
        if (call.text == text) return relative(call.range);
    }
    return "(not called)";
}

// Common path of the operations below. The keys of failures are operation names without arguments,
// so an entry for declVar makes each declVar() call throw, whatever variable it declares. The
// entry is not used up by the first throw.
void RecordingBuilder::record(const std::string& operation, const std::string& arguments) {
    // Stored before the failure lookup, so an operation that is made to fail still appears in the
    // list, ahead of anything reported because of the exception.
    calls.push_back(Call{operation + "(" + arguments + ")", position});
    auto failure = failures.find(operation);
    if (failure != failures.end()) throw TypeException(failure->second);
}

// Line starts are kept out of calls, so they do not disturb the expected lists; relative() uses
// the first of them as its base. The parameter position hides the member of the same name that
// record() reads.
void RecordingBuilder::addPosition(uint32_t position, uint32_t offset, uint32_t line,
                                   const std::string& path) {
    lineStarts.push_back(LineStart{position, offset, line, path});
}

// Puts the message among the operations, which lets a test see between which calls an error fell.
// It bypasses record(), so no entry in failures can make it throw. The prefix has to stay the one
// that errors() looks for.
void RecordingBuilder::handleError(const std::string& message) {
    calls.push_back(Call{"error: " + message, position});
}

void RecordingBuilder::handleWarning(const std::string& message) {
    calls.push_back(Call{"warning: " + message, position});
}

// No scopes are tracked: a name counts as a type from the moment it is in typeNames, whether a
// test or declTypeDef() put it there.
bool RecordingBuilder::isType(const char* name) {
    return typeNames.count(name) != 0;
}

// No stack of types is kept, so an unbalanced typeDuplicate() or typePop() shows up only when the
// list is compared.
void RecordingBuilder::typeDuplicate() {
    record("typeDuplicate");
}
void RecordingBuilder::typePop() {
    record("typePop");
}
void RecordingBuilder::typeBool(uint32_t p) {
    record("typeBool", join(p));
}
// The prefix is written as the plain number it arrives as: a const int is seen as typeInt(1), and
// in the same way an urgent chan as typeChannel(2).
void RecordingBuilder::typeInt(uint32_t p) {
    record("typeInt", join(p));
}
void RecordingBuilder::typeBoundedInt(uint32_t p) {
    record("typeBoundedInt", join(p));
}
void RecordingBuilder::typeChannel(uint32_t p) {
    record("typeChannel", join(p));
}
void RecordingBuilder::typeClock() {
    record("typeClock");
}
void RecordingBuilder::typeVoid() {
    record("typeVoid");
}
void RecordingBuilder::typeArrayOfSize(int32_t n) {
    record("typeArrayOfSize", join(n));
}
void RecordingBuilder::typeArrayOfType(int32_t n) {
    record("typeArrayOfType", join(n));
}
void RecordingBuilder::typeScalar(uint32_t p) {
    record("typeScalar", join(p));
}
// The prefix comes before the name, so a plain use of T reads typeName(0,T).
void RecordingBuilder::typeName(uint32_t p, const char* name) {
    record("typeName", join(p, name));
}
void RecordingBuilder::typeStruct(uint32_t p, uint32_t n) {
    record("typeStruct", join(p, n));
}
void RecordingBuilder::structField(const char* name) {
    record("structField", join(name));
}

void RecordingBuilder::declTypeDef(const char* name) {
    // Added before record() runs, so the name counts as a type for the text that follows even when
    // record() throws for this operation.
    typeNames.insert(name);
    record("declTypeDef", join(name));
}
// The flag tells whether an initialiser was given: const N 3 ends in declVar(N,1), int y in
// declVar(y,0).
void RecordingBuilder::declVar(const char* name, bool init) {
    record("declVar", join(name, init));
}
void RecordingBuilder::declInitialieserList(uint32_t n) {
    record("declInitialieserList", join(n));
}
void RecordingBuilder::declFieldInit(const char* name) {
    record("declFieldInit", join(name));
}
void RecordingBuilder::declProgress(bool guard) {
    record("declProgress", join(guard));
}
void RecordingBuilder::declParameter(const char* name, bool ref) {
    record("declParameter", join(name, ref));
}
void RecordingBuilder::declFuncBegin(const char* name) {
    record("declFuncBegin", join(name));
}
void RecordingBuilder::declFuncEnd() {
    record("declFuncEnd");
}

// Nothing is checked between the process callbacks: an edge that names an undeclared state is
// recorded like any other, and a missing procEnd() is noticed only by comparing the list.
void RecordingBuilder::procBegin(const char* name) {
    record("procBegin", join(name));
}
void RecordingBuilder::procEnd() {
    record("procEnd");
}
void RecordingBuilder::procState(const char* name, bool inv) {
    record("procState", join(name, inv));
}
void RecordingBuilder::procStateCommit(const char* name) {
    record("procStateCommit", join(name));
}
void RecordingBuilder::procStateUrgent(const char* name) {
    record("procStateUrgent", join(name));
}
void RecordingBuilder::procStateWinning(const char* name) {
    record("procStateWinning", join(name));
}
void RecordingBuilder::procStateLosing(const char* name) {
    record("procStateLosing", join(name));
}
void RecordingBuilder::procStateInit(const char* name) {
    record("procStateInit", join(name));
}
// Only the opening call carries the control flag, so one edge reads procEdgeBegin(A,B,1) at its
// start and procEdgeEnd(A,B) at its end; rangeOf() needs the matching form.
void RecordingBuilder::procEdgeBegin(const char* from, const char* to, bool control) {
    record("procEdgeBegin", join(from, to, control));
}
void RecordingBuilder::procEdgeEnd(const char* from, const char* to) {
    record("procEdgeEnd", join(from, to));
}
void RecordingBuilder::procSelect(const char* name) {
    record("procSelect", join(name));
}
void RecordingBuilder::procGuard() {
    record("procGuard");
}
// The direction is written as a number; a sending c! is seen as procSync(1).
void RecordingBuilder::procSync(int32_t direction) {
    record("procSync", join(direction));
}
void RecordingBuilder::procUpdate() {
    record("procUpdate");
}

// Blocks and statements are recorded flat, so their nesting can be read only from the order of the
// begin and end entries.
void RecordingBuilder::blockBegin() {
    record("blockBegin");
}
void RecordingBuilder::blockEnd() {
    record("blockEnd");
}
void RecordingBuilder::emptyStatement() {
    record("emptyStatement");
}
void RecordingBuilder::forBegin() {
    record("forBegin");
}
void RecordingBuilder::forEnd() {
    record("forEnd");
}
void RecordingBuilder::iterationBegin(const char* name) {
    record("iterationBegin", join(name));
}
void RecordingBuilder::iterationEnd(const char* name) {
    record("iterationEnd", join(name));
}
void RecordingBuilder::whileBegin() {
    record("whileBegin");
}
void RecordingBuilder::whileEnd() {
    record("whileEnd");
}
void RecordingBuilder::doWhileBegin() {
    record("doWhileBegin");
}
void RecordingBuilder::doWhileEnd() {
    record("doWhileEnd");
}
void RecordingBuilder::ifBegin() {
    record("ifBegin");
}
void RecordingBuilder::ifElse() {
    record("ifElse");
}
void RecordingBuilder::ifEnd(bool hasElse) {
    record("ifEnd", join(hasElse));
}
void RecordingBuilder::breakStatement() {
    record("breakStatement");
}
void RecordingBuilder::continueStatement() {
    record("continueStatement");
}
void RecordingBuilder::switchStatement() {
    record("switchStatement");
}
void RecordingBuilder::switchEnd() {
    record("switchEnd");
}
void RecordingBuilder::caseBegin() {
    record("caseBegin");
}
void RecordingBuilder::caseEnd() {
    record("caseEnd");
}
void RecordingBuilder::defaultBegin() {
    record("defaultBegin");
}
void RecordingBuilder::defaultEnd() {
    record("defaultEnd");
}
void RecordingBuilder::exprStatement() {
    record("exprStatement");
}
void RecordingBuilder::returnStatement(bool hasValue) {
    record("returnStatement", join(hasValue));
}

void RecordingBuilder::exprFalse() {
    record("exprFalse");
}
void RecordingBuilder::exprTrue() {
    record("exprTrue");
}
// Names are not looked up, so an undeclared identifier is recorded without an error and test texts
// need no declarations for their variables.
void RecordingBuilder::exprId(const char* name) {
    record("exprId", join(name));
}
void RecordingBuilder::exprNar(int32_t value) {
    record("exprNar", join(value));
}
void RecordingBuilder::exprCallBegin() {
    record("exprCallBegin");
}
// The count covers the arguments only, not the function name recorded before exprCallBegin().
void RecordingBuilder::exprCallEnd(int32_t n) {
    record("exprCallEnd", join(n));
}
void RecordingBuilder::exprArray() {
    record("exprArray");
}
void RecordingBuilder::exprPostIncrement() {
    record("exprPostIncrement");
}
void RecordingBuilder::exprPreIncrement() {
    record("exprPreIncrement");
}
void RecordingBuilder::exprPostDecrement() {
    record("exprPostDecrement");
}
void RecordingBuilder::exprPreDecrement() {
    record("exprPreDecrement");
}
// The operator is spelled by kindName(), so a += b ends in exprAssignment(ASSPLUS).
void RecordingBuilder::exprAssignment(kind_t op) {
    record("exprAssignment", join(op));
}
void RecordingBuilder::exprUnary(kind_t op) {
    record("exprUnary", join(op));
}
void RecordingBuilder::exprBinary(kind_t op) {
    record("exprBinary", join(op));
}
void RecordingBuilder::exprInlineIf() {
    record("exprInlineIf");
}
void RecordingBuilder::exprComma() {
    record("exprComma");
}
void RecordingBuilder::exprDot(const char* name) {
    record("exprDot", join(name));
}
void RecordingBuilder::exprDeadlock() {
    record("exprDeadlock");
}
// Both ends of a quantifier carry the bound name, so nested ones can be told apart: for i around
// j, the end of j must come before the end of i.
void RecordingBuilder::exprForAllBegin(const char* name) {
    record("exprForAllBegin", join(name));
}
void RecordingBuilder::exprForAllEnd(const char* name) {
    record("exprForAllEnd", join(name));
}
void RecordingBuilder::exprExistsBegin(const char* name) {
    record("exprExistsBegin", join(name));
}
void RecordingBuilder::exprExistsEnd(const char* name) {
    record("exprExistsEnd", join(name));
}

// The parameter count stands between the new name and the template name, as in
// instantiationBegin(Q,0,P).
void RecordingBuilder::instantiationBegin(const char* name, uint32_t parameters,
                                          const char* templateName) {
    record("instantiationBegin", join(name, parameters, templateName));
}
// Repeats the opening values and adds the argument count, so Q := P(v, w, 2) closes with
// instantiationEnd(Q,0,P,3).
void RecordingBuilder::instantiationEnd(const char* name, uint32_t parameters,
                                        const char* templateName, uint32_t arguments) {
    record("instantiationEnd", join(name, parameters, templateName, arguments));
}
void RecordingBuilder::process(const char* name) {
    record("process", join(name));
}
void RecordingBuilder::done() {
    record("done");
}

// Comes after the calls of the query's expressions and names only the query kind, for example
// property(EF) for E<>.
void RecordingBuilder::property(kind_t kind) {
    record("property", join(kind));
}

void RecordingBuilder::beforeUpdate() {
    record("beforeUpdate");
}
void RecordingBuilder::afterUpdate() {
    record("afterUpdate");
}
void RecordingBuilder::incProcPriority() {
    record("incProcPriority");
}
void RecordingBuilder::incChanPriority() {
    record("incChanPriority");
}
void RecordingBuilder::chanPriority() {
    record("chanPriority");
}
void RecordingBuilder::procPriority(const char* name) {
    record("procPriority", join(name));
}
void RecordingBuilder::defaultChanPriority() {
    record("defaultChanPriority");
}

// The construct is recorded by name, so giving up an open edge reads abandon(edge).
void RecordingBuilder::abandon(OpenConstruct construct) {
    record("abandon", constructName(construct));
}
// The count is only written down; there is no expression stack here to shorten.
void RecordingBuilder::dropExpressions(uint32_t count) {
    record("dropExpressions", join(count));
}

}  // namespace QAMO::testing
