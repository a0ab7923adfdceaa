/*
 * Supplies the fallback behaviour of a builder: a derived builder takes over the operations it
 * handles, and most of the others end in a NotSupportedException that names the operation. A few
 * calls have a harmless default instead, such as the name queries, which answer false, and done,
 * which has no effect. Errors and warnings are formatted here and passed on as finished text to
 * handleError and handleWarning. The only state written here is the current position.
 */
#include "model/parser/abstract_builder.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "model/parser/not_supported_exception.h"

namespace QAMO {

namespace {

// Messages are cut to what fits a 256-byte buffer, as every model message is.
std::string formatMessage(const char* format, va_list args) {
    // Room for 255 characters and the terminator. Of a 300-character message the first 255 are
    // kept; vsnprintf then returns 300, which does not count as a failure.
    char buffer[256];
    int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    // A negative result means that formatting failed and the buffer cannot be relied on, so the
    // message becomes empty.
    if (written < 0) buffer[0] = '\0';
    return std::string(buffer);
}

// The operation is passed as text, so a renamed method needs its string changed with it. For
// typeBool the message reads "typeBool is not supported".
[[noreturn]] void unsupported(const char* operation) {
    throw NotSupportedException(std::string(operation) + " is not supported");
}

}  // namespace

// Replaces the previous position as a whole; the order of start and end is not checked.
void AbstractBuilder::setPosition(uint32_t start, uint32_t end) {
    position = position_t(start, end);
}

// A question rather than an operation, so it gets an answer instead of an exception: no names are
// recorded here, hence none is a type.
bool AbstractBuilder::isType(const char*) {
    return false;
}

bool AbstractBuilder::isLocation(const char*) {
    return false;
}

void AbstractBuilder::reportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = formatMessage(format, args);
    // The argument list is closed before the handler runs, so a handler that throws does not leave
    // it open.
    va_end(args);
    handleError(message);
}

void AbstractBuilder::reportWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = formatMessage(format, args);
    va_end(args);
    handleWarning(message);
}

// Like the operations after it, this throws before anything is changed and ignores any arguments,
// so a caller that catches the exception finds the builder as it was.
void AbstractBuilder::typeDuplicate() {
    unsupported("typeDuplicate");
}
void AbstractBuilder::typePop() {
    unsupported("typePop");
}
void AbstractBuilder::typeBool(uint32_t) {
    unsupported("typeBool");
}
void AbstractBuilder::typeInt(uint32_t) {
    unsupported("typeInt");
}
void AbstractBuilder::typeBoundedInt(uint32_t) {
    unsupported("typeBoundedInt");
}
void AbstractBuilder::typeChannel(uint32_t) {
    unsupported("typeChannel");
}
void AbstractBuilder::typeClock() {
    unsupported("typeClock");
}
void AbstractBuilder::typeVoid() {
    unsupported("typeVoid");
}
void AbstractBuilder::typeArrayOfSize(int32_t) {
    unsupported("typeArrayOfSize");
}
// Independent of typeArrayOfSize: a builder that overrides only one of the two still throws on the
// other.
void AbstractBuilder::typeArrayOfType(int32_t) {
    unsupported("typeArrayOfType");
}
void AbstractBuilder::typeScalar(uint32_t) {
    unsupported("typeScalar");
}
void AbstractBuilder::typeName(uint32_t, const char*) {
    unsupported("typeName");
}
void AbstractBuilder::typeStruct(uint32_t, uint32_t) {
    unsupported("typeStruct");
}
void AbstractBuilder::structField(const char*) {
    unsupported("structField");
}

void AbstractBuilder::declTypeDef(const char*) {
    unsupported("declTypeDef");
}
void AbstractBuilder::declVar(const char*, bool) {
    unsupported("declVar");
}
// The message repeats this spelling of the name, so code that compares the text depends on it.
void AbstractBuilder::declInitialieserList(uint32_t) {
    unsupported("declInitialieserList");
}
void AbstractBuilder::declFieldInit(const char*) {
    unsupported("declFieldInit");
}
void AbstractBuilder::declProgress(bool) {
    unsupported("declProgress");
}
void AbstractBuilder::declParameter(const char*, bool) {
    unsupported("declParameter");
}
// Begin and end refuse separately. A builder that overrides only declFuncBegin gets through the
// opening call and then throws at declFuncEnd, with the function half built; the same holds for
// the other begin and end pairs.
void AbstractBuilder::declFuncBegin(const char*) {
    unsupported("declFuncBegin");
}
void AbstractBuilder::declFuncEnd() {
    unsupported("declFuncEnd");
}

void AbstractBuilder::procBegin(const char*) {
    unsupported("procBegin");
}
void AbstractBuilder::procEnd() {
    unsupported("procEnd");
}
void AbstractBuilder::procState(const char*, bool) {
    unsupported("procState");
}
// The state markers do not fall back on procState: a builder that accepts plain states still
// throws here until it overrides the marker too.
void AbstractBuilder::procStateCommit(const char*) {
    unsupported("procStateCommit");
}
void AbstractBuilder::procStateUrgent(const char*) {
    unsupported("procStateUrgent");
}
void AbstractBuilder::procStateWinning(const char*) {
    unsupported("procStateWinning");
}
void AbstractBuilder::procStateLosing(const char*) {
    unsupported("procStateLosing");
}
void AbstractBuilder::procStateInit(const char*) {
    unsupported("procStateInit");
}
void AbstractBuilder::procEdgeBegin(const char*, const char*, bool) {
    unsupported("procEdgeBegin");
}
void AbstractBuilder::procEdgeEnd(const char*, const char*) {
    unsupported("procEdgeEnd");
}
void AbstractBuilder::procSelect(const char*) {
    unsupported("procSelect");
}
// Guard, synchronisation and update are calls of their own, so overriding the edge pair alone does
// not make them accepted.
void AbstractBuilder::procGuard() {
    unsupported("procGuard");
}
void AbstractBuilder::procSync(int32_t) {
    unsupported("procSync");
}
void AbstractBuilder::procUpdate() {
    unsupported("procUpdate");
}

void AbstractBuilder::blockBegin() {
    unsupported("blockBegin");
}
void AbstractBuilder::blockEnd() {
    unsupported("blockEnd");
}
void AbstractBuilder::emptyStatement() {
    unsupported("emptyStatement");
}
void AbstractBuilder::forBegin() {
    unsupported("forBegin");
}
void AbstractBuilder::forEnd() {
    unsupported("forEnd");
}
void AbstractBuilder::iterationBegin(const char*) {
    unsupported("iterationBegin");
}
void AbstractBuilder::iterationEnd(const char*) {
    unsupported("iterationEnd");
}
void AbstractBuilder::whileBegin() {
    unsupported("whileBegin");
}
void AbstractBuilder::whileEnd() {
    unsupported("whileEnd");
}
void AbstractBuilder::doWhileBegin() {
    unsupported("doWhileBegin");
}
void AbstractBuilder::doWhileEnd() {
    unsupported("doWhileEnd");
}
void AbstractBuilder::ifBegin() {
    unsupported("ifBegin");
}
// An if takes up to three calls, and this one needs its own override even where ifBegin and ifEnd
// have theirs.
void AbstractBuilder::ifElse() {
    unsupported("ifElse");
}
void AbstractBuilder::ifEnd(bool) {
    unsupported("ifEnd");
}
void AbstractBuilder::breakStatement() {
    unsupported("breakStatement");
}
void AbstractBuilder::continueStatement() {
    unsupported("continueStatement");
}
void AbstractBuilder::switchStatement() {
    unsupported("switchStatement");
}
void AbstractBuilder::switchEnd() {
    unsupported("switchEnd");
}
void AbstractBuilder::caseBegin() {
    unsupported("caseBegin");
}
void AbstractBuilder::caseEnd() {
    unsupported("caseEnd");
}
void AbstractBuilder::defaultBegin() {
    unsupported("defaultBegin");
}
void AbstractBuilder::defaultEnd() {
    unsupported("defaultEnd");
}
void AbstractBuilder::exprStatement() {
    unsupported("exprStatement");
}
void AbstractBuilder::returnStatement(bool) {
    unsupported("returnStatement");
}

void AbstractBuilder::exprFalse() {
    unsupported("exprFalse");
}
void AbstractBuilder::exprTrue() {
    unsupported("exprTrue");
}
void AbstractBuilder::exprId(const char*) {
    unsupported("exprId");
}
void AbstractBuilder::exprNar(int32_t) {
    unsupported("exprNar");
}
void AbstractBuilder::exprCallBegin() {
    unsupported("exprCallBegin");
}
void AbstractBuilder::exprCallEnd(int32_t) {
    unsupported("exprCallEnd");
}
void AbstractBuilder::exprArray() {
    unsupported("exprArray");
}
void AbstractBuilder::exprPostIncrement() {
    unsupported("exprPostIncrement");
}
void AbstractBuilder::exprPreIncrement() {
    unsupported("exprPreIncrement");
}
void AbstractBuilder::exprPostDecrement() {
    unsupported("exprPostDecrement");
}
void AbstractBuilder::exprPreDecrement() {
    unsupported("exprPreDecrement");
}
// The kind is not looked at: ASSIGN and ASSPLUS are refused with the same text, so the message
// does not tell which operator was met. exprUnary and exprBinary behave alike.
void AbstractBuilder::exprAssignment(kind_t) {
    unsupported("exprAssignment");
}
void AbstractBuilder::exprUnary(kind_t) {
    unsupported("exprUnary");
}
void AbstractBuilder::exprBinary(kind_t) {
    unsupported("exprBinary");
}
void AbstractBuilder::exprInlineIf() {
    unsupported("exprInlineIf");
}
void AbstractBuilder::exprComma() {
    unsupported("exprComma");
}
void AbstractBuilder::exprDot(const char*) {
    unsupported("exprDot");
}
void AbstractBuilder::exprDeadlock() {
    unsupported("exprDeadlock");
}
void AbstractBuilder::exprForAllBegin(const char*) {
    unsupported("exprForAllBegin");
}
void AbstractBuilder::exprForAllEnd(const char*) {
    unsupported("exprForAllEnd");
}
// Shares nothing with the exprForAll pair; a builder that handles both quantifiers overrides all
// four methods.
void AbstractBuilder::exprExistsBegin(const char*) {
    unsupported("exprExistsBegin");
}
void AbstractBuilder::exprExistsEnd(const char*) {
    unsupported("exprExistsEnd");
}

// The names and the count passed in do not reach the message, which identifies the operation but
// not the instantiation concerned.
void AbstractBuilder::instantiationBegin(const char*, uint32_t, const char*) {
    unsupported("instantiationBegin");
}
void AbstractBuilder::instantiationEnd(const char*, uint32_t, const char*, uint32_t) {
    unsupported("instantiationEnd");
}
void AbstractBuilder::process(const char*) {
    unsupported("process");
}
// Does nothing rather than throw, so a builder without closing work need not override it.
void AbstractBuilder::done() {}

// The property and priority operations were added later than the others and their
// messages are the bare operation names.
void AbstractBuilder::property(kind_t) {
    // Thrown directly because unsupported would add its suffix: the text is "property", not
    // "property is not supported".
    throw NotSupportedException("property");
}
void AbstractBuilder::beforeUpdate() {
    throw NotSupportedException("beforeUpdate");
}
void AbstractBuilder::afterUpdate() {
    throw NotSupportedException("afterUpdate");
}
void AbstractBuilder::incProcPriority() {
    throw NotSupportedException("incProcPriority");
}
void AbstractBuilder::incChanPriority() {
    throw NotSupportedException("incChanPriority");
}
void AbstractBuilder::chanPriority() {
    throw NotSupportedException("chanPriority");
}
void AbstractBuilder::procPriority(const char*) {
    throw NotSupportedException("procPriority");
}
void AbstractBuilder::defaultChanPriority() {
    throw NotSupportedException("defaultChanPriority");
}

// Accepts any construct silently, so a builder that keeps state for open constructs has to
// override this to discard it.
void AbstractBuilder::abandon(OpenConstruct) {}

// No expressions are stored here, so the depth is zero. A builder that keeps its own should
// override this together with dropExpressions, or the two will disagree.
uint32_t AbstractBuilder::expressionDepth() const {
    return 0;
}

// Matches the depth of zero above: there is nothing to drop, whatever number is given.
void AbstractBuilder::dropExpressions(uint32_t) {}

}  // namespace QAMO
