#pragma once

#include "model/parser/parser_builder.h"
#include "model/position.h"

namespace QAMO {

/// The base of every builder: it keeps the current token range, answers the two name
/// queries with false, reports printf-style messages through `handleError` and
/// `handleWarning`, and answers every construct operation a builder does not override
/// by throwing `QAMO::NotSupportedException`.
class AbstractBuilder : public ParserBuilder {
  public:
    AbstractBuilder() = default;
    ~AbstractBuilder() override = default;

    void setPosition(uint32_t start, uint32_t end) override;
    bool isType(const char* name) override;
    /// True when `name` resolves to a location.
    virtual bool isLocation(const char* name);

    /// Formats the message by the printf rules (at most 255 characters are kept) and
    /// reports it as an error, or as a warning, at the current token range.  A text
    /// that is not itself a format is passed as the argument of "%s".
    void reportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void reportWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void typeDuplicate() override;
    void typePop() override;
    void typeBool(uint32_t prefix) override;
    void typeInt(uint32_t prefix) override;
    void typeBoundedInt(uint32_t prefix) override;
    void typeChannel(uint32_t prefix) override;
    void typeClock() override;
    void typeVoid() override;
    void typeArrayOfSize(int32_t n) override;
    void typeArrayOfType(int32_t n) override;
    void typeScalar(uint32_t prefix) override;
    void typeName(uint32_t prefix, const char* name) override;
    void typeStruct(uint32_t prefix, uint32_t fieldCount) override;
    void structField(const char* name) override;

    void declTypeDef(const char* name) override;
    void declVar(const char* name, bool hasInitialiser) override;
    void declInitialieserList(uint32_t count) override;
    void declFieldInit(const char* name) override;
    void declProgress(bool hasGuard) override;
    void declParameter(const char* name, bool reference) override;
    void declFuncBegin(const char* name) override;
    void declFuncEnd() override;

    void procBegin(const char* name) override;
    void procEnd() override;
    void procState(const char* name, bool hasInvariant) override;
    void procStateCommit(const char* name) override;
    void procStateUrgent(const char* name) override;
    void procStateWinning(const char* name) override;
    void procStateLosing(const char* name) override;
    void procStateInit(const char* name) override;
    void procEdgeBegin(const char* from, const char* to, bool control) override;
    void procEdgeEnd(const char* from, const char* to) override;
    void procSelect(const char* name) override;
    void procGuard() override;
    void procSync(int32_t direction) override;
    void procUpdate() override;

    void blockBegin() override;
    void blockEnd() override;
    void emptyStatement() override;
    void forBegin() override;
    void forEnd() override;
    void iterationBegin(const char* name) override;
    void iterationEnd(const char* name) override;
    void whileBegin() override;
    void whileEnd() override;
    void doWhileBegin() override;
    void doWhileEnd() override;
    void ifBegin() override;
    void ifElse() override;
    void ifEnd(bool hasElse) override;
    void breakStatement() override;
    void continueStatement() override;
    void switchStatement() override;
    void switchEnd() override;
    void caseBegin() override;
    void caseEnd() override;
    void defaultBegin() override;
    void defaultEnd() override;
    void exprStatement() override;
    void returnStatement(bool hasValue) override;

    void exprFalse() override;
    void exprTrue() override;
    void exprId(const char* name) override;
    void exprNar(int32_t value) override;
    void exprCallBegin() override;
    void exprCallEnd(int32_t argumentCount) override;
    void exprArray() override;
    void exprPostIncrement() override;
    void exprPreIncrement() override;
    void exprPostDecrement() override;
    void exprPreDecrement() override;
    void exprAssignment(kind_t op) override;
    void exprUnary(kind_t op) override;
    void exprBinary(kind_t op) override;
    void exprInlineIf() override;
    void exprComma() override;
    void exprDot(const char* name) override;
    void exprDeadlock() override;
    void exprForAllBegin(const char* name) override;
    void exprForAllEnd(const char* name) override;
    void exprExistsBegin(const char* name) override;
    void exprExistsEnd(const char* name) override;

    void instantiationBegin(const char* name, uint32_t parameterCount,
                            const char* templateName) override;
    void instantiationEnd(const char* name, uint32_t parameterCount, const char* templateName,
                          uint32_t argumentCount) override;
    void process(const char* name) override;
    /// End of a whole model: nothing to do here.
    void done() override;

    void property(kind_t kind) override;

    void beforeUpdate() override;
    void afterUpdate() override;
    void incProcPriority() override;
    void incChanPriority() override;
    void chanPriority() override;
    void procPriority(const char* name) override;
    void defaultChanPriority() override;

    /// A builder without scopes has nothing to close, and one without an expression
    /// stack holds none and drops none.
    void abandon(OpenConstruct construct) override;
    uint32_t expressionDepth() const override;
    void dropExpressions(uint32_t count) override;

  protected:
    /// The current token range: (0, 4294967295) until the first `setPosition`.
    position_t position;
};

}  // namespace QAMO
