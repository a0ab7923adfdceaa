#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/parser/abstract_builder.h"

namespace QAMO::testing {

/// A builder that records every operation it receives, with the token range current
/// when it was called, so a test can compare what the parser handed over with what the
/// grammar says.  Calls read like "declVar(a,1)" and "exprBinary(LT)"; errors and
/// warnings are recorded among them as "error: <message>".
class RecordingBuilder : public AbstractBuilder {
  public:
    struct Call {
        std::string text;
        position_t range;
    };

    struct LineStart {
        uint32_t position;
        uint32_t offset;
        uint32_t line;
        std::string path;
    };

    /// Names for which isType answers true; declTypeDef adds to it.
    std::set<std::string> typeNames;
    /// Operation name -> message of a TypeException the operation throws.
    std::map<std::string, std::string> failures;

    std::vector<Call> calls;
    std::vector<LineStart> lineStarts;

    /// The recorded calls without their ranges.
    std::vector<std::string> texts() const;
    /// The recorded calls as "call@start-end", positions counted from the start of the
    /// first text parsed; the default range shows as "@default".
    std::vector<std::string> textsWithRanges() const;
    /// Only the errors, as "message@start-end" like textsWithRanges.
    std::vector<std::string> errors() const;
    /// The range of the first recorded call whose text is `text`, as "start-end".
    std::string rangeOf(const std::string& text) const;

    void addPosition(uint32_t position, uint32_t offset, uint32_t line,
                     const std::string& path) override;
    void handleError(const std::string& message) override;
    void handleWarning(const std::string& message) override;
    bool isType(const char* name) override;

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
    void done() override;

    void property(kind_t kind) override;

    void beforeUpdate() override;
    void afterUpdate() override;
    void incProcPriority() override;
    void incChanPriority() override;
    void chanPriority() override;
    void procPriority(const char* name) override;
    void defaultChanPriority() override;

    void abandon(OpenConstruct construct) override;
    void dropExpressions(uint32_t count) override;

  private:
    std::string relative(position_t range) const;
    void record(const std::string& operation, const std::string& arguments = "");
};

/// The name of an operator code as the recording builder writes it.
std::string kindName(kind_t kind);

}  // namespace QAMO::testing
