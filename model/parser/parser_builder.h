#pragma once

#include <cstdint>
#include <string>

#include "model/kind.h"

namespace QAMO {

/// The one interface through which every reader of model text (the grammar, the XML
/// model reader) hands over what it read.  A reader calls one operation per construct,
/// in post-order: operands are completed first, then the operation that consumes them.
/// Completed types wait on the builder's type stack and completed expressions on its
/// expression stack; an operation that consumes k operands takes the k most recently
/// completed ones, the leftmost of the source text deepest.
///
/// Before each construct operation the reader calls `setPosition` with the span of the
/// construct.  Names arrive as NUL-terminated texts the callee copies if it keeps them
/// (at most 63 characters when they come from the grammar).  An operation may throw
/// `QAMO::TypeException`; the grammar reports its text at the current span and goes on.
class ParserBuilder {
  public:
    /// Prefix codes of the type operations that accept one.  Any other value (3, 5, 7,
    /// 9 and up) applies no prefix.
    static constexpr uint32_t PREFIX_NONE = 0;
    static constexpr uint32_t PREFIX_CONST = 1;
    static constexpr uint32_t PREFIX_URGENT = 2;
    static constexpr uint32_t PREFIX_BROADCAST = 4;
    static constexpr uint32_t PREFIX_URGENT_BROADCAST = 6;
    static constexpr uint32_t PREFIX_META = 8;

    /// Constructs whose begin operation opens something (a scope, a record being
    /// filled) that only the matching end operation closes.  See `abandon`.
    enum class OpenConstruct {
        function,       ///< declFuncBegin .. declFuncEnd
        process,        ///< procBegin .. procEnd
        edge,           ///< procEdgeBegin .. procEdgeEnd
        instantiation,  ///< instantiationBegin .. instantiationEnd
        block,          ///< blockBegin .. blockEnd
        iteration,      ///< iterationBegin .. iterationEnd
        forAll,         ///< exprForAllBegin .. exprForAllEnd
        exists,         ///< exprExistsBegin .. exprExistsEnd
    };

    virtual ~ParserBuilder() = default;

    // Positions, errors and the type-name query.
    virtual void addPosition(uint32_t position, uint32_t offset, uint32_t line,
                             const std::string& path) = 0;
    virtual void setPosition(uint32_t start, uint32_t end) = 0;
    virtual void handleError(const std::string& message) = 0;
    virtual void handleWarning(const std::string& message) = 0;
    virtual bool isType(const char* name) = 0;

    // Types.
    virtual void typeDuplicate() = 0;
    virtual void typePop() = 0;
    virtual void typeBool(uint32_t prefix) = 0;
    virtual void typeInt(uint32_t prefix) = 0;
    virtual void typeBoundedInt(uint32_t prefix) = 0;
    virtual void typeChannel(uint32_t prefix) = 0;
    virtual void typeClock() = 0;
    virtual void typeVoid() = 0;
    virtual void typeArrayOfSize(int32_t n) = 0;
    virtual void typeArrayOfType(int32_t n) = 0;
    virtual void typeScalar(uint32_t prefix) = 0;
    virtual void typeName(uint32_t prefix, const char* name) = 0;
    virtual void typeStruct(uint32_t prefix, uint32_t fieldCount) = 0;
    virtual void structField(const char* name) = 0;

    // Declarations.
    virtual void declTypeDef(const char* name) = 0;
    virtual void declVar(const char* name, bool hasInitialiser) = 0;
    virtual void declInitialieserList(uint32_t count) = 0;
    virtual void declFieldInit(const char* name) = 0;
    virtual void declProgress(bool hasGuard) = 0;
    virtual void declParameter(const char* name, bool reference) = 0;
    virtual void declFuncBegin(const char* name) = 0;
    virtual void declFuncEnd() = 0;

    // Templates, locations and edges.
    virtual void procBegin(const char* name) = 0;
    virtual void procEnd() = 0;
    virtual void procState(const char* name, bool hasInvariant) = 0;
    virtual void procStateCommit(const char* name) = 0;
    virtual void procStateUrgent(const char* name) = 0;
    virtual void procStateWinning(const char* name) = 0;
    virtual void procStateLosing(const char* name) = 0;
    virtual void procStateInit(const char* name) = 0;
    virtual void procEdgeBegin(const char* from, const char* to, bool control) = 0;
    virtual void procEdgeEnd(const char* from, const char* to) = 0;
    virtual void procSelect(const char* name) = 0;
    virtual void procGuard() = 0;
    /// `direction` is 1 for sending ("!"), 0 for receiving ("?").
    virtual void procSync(int32_t direction) = 0;
    virtual void procUpdate() = 0;

    // Blocks and statements.
    virtual void blockBegin() = 0;
    virtual void blockEnd() = 0;
    virtual void emptyStatement() = 0;
    virtual void forBegin() = 0;
    virtual void forEnd() = 0;
    virtual void iterationBegin(const char* name) = 0;
    virtual void iterationEnd(const char* name) = 0;
    virtual void whileBegin() = 0;
    virtual void whileEnd() = 0;
    virtual void doWhileBegin() = 0;
    virtual void doWhileEnd() = 0;
    virtual void ifBegin() = 0;
    virtual void ifElse() = 0;
    virtual void ifEnd(bool hasElse) = 0;
    virtual void breakStatement() = 0;
    virtual void continueStatement() = 0;
    virtual void switchStatement() = 0;
    virtual void switchEnd() = 0;
    virtual void caseBegin() = 0;
    virtual void caseEnd() = 0;
    virtual void defaultBegin() = 0;
    virtual void defaultEnd() = 0;
    virtual void exprStatement() = 0;
    virtual void returnStatement(bool hasValue) = 0;

    // Expressions.
    virtual void exprFalse() = 0;
    virtual void exprTrue() = 0;
    virtual void exprId(const char* name) = 0;
    virtual void exprNar(int32_t value) = 0;
    virtual void exprCallBegin() = 0;
    virtual void exprCallEnd(int32_t argumentCount) = 0;
    virtual void exprArray() = 0;
    virtual void exprPostIncrement() = 0;
    virtual void exprPreIncrement() = 0;
    virtual void exprPostDecrement() = 0;
    virtual void exprPreDecrement() = 0;
    virtual void exprAssignment(kind_t op) = 0;
    virtual void exprUnary(kind_t op) = 0;
    virtual void exprBinary(kind_t op) = 0;
    virtual void exprInlineIf() = 0;
    virtual void exprComma() = 0;
    virtual void exprDot(const char* name) = 0;
    virtual void exprDeadlock() = 0;
    virtual void exprForAllBegin(const char* name) = 0;
    virtual void exprForAllEnd(const char* name) = 0;
    virtual void exprExistsBegin(const char* name) = 0;
    virtual void exprExistsEnd(const char* name) = 0;

    // Instantiation and the system line.
    virtual void instantiationBegin(const char* name, uint32_t parameterCount,
                                    const char* templateName) = 0;
    virtual void instantiationEnd(const char* name, uint32_t parameterCount,
                                  const char* templateName, uint32_t argumentCount) = 0;
    virtual void process(const char* name) = 0;
    virtual void done() = 0;

    // Properties.
    virtual void property(kind_t kind) = 0;

    // Update expressions and priorities.
    virtual void beforeUpdate() = 0;
    virtual void afterUpdate() = 0;
    virtual void incProcPriority() = 0;
    virtual void incChanPriority() = 0;
    virtual void chanPriority() = 0;
    virtual void procPriority(const char* name) = 0;
    virtual void defaultChanPriority() = 0;

    /// Error recovery dropped a construct whose begin operation has run and whose end
    /// operation never will: the parser discarded it to resume after a syntax error, the
    /// parse gave up, or an exception left the parse.  The builder closes whatever that
    /// begin operation opened (its scope, and the record or statement it was filling)
    /// without completing anything and without reporting.  Calls arrive innermost first,
    /// so a parse always leaves the builder's scopes as deep as it found them.
    virtual void abandon(OpenConstruct construct) = 0;

    /// The number of completed expressions waiting to be consumed.
    virtual uint32_t expressionDepth() const = 0;
    /// Error recovery discarded what would have consumed the last `count` completed
    /// expressions.  The builder drops them, so the operation of an error alternative
    /// takes the operands it names.
    virtual void dropExpressions(uint32_t count) = 0;
};

}  // namespace QAMO
