#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/frame.h"
#include "model/parser/expression_builder.h"
#include "model/type.h"

namespace QAMO {

class BlockStatement;
class Statement;
struct declarations_t;
struct edge_t;
struct function_t;

/// The builder that fills a whole TimedAutomataSystem: declarations, record and
/// array types, functions with their statements, templates with their
/// locations and edges, instantiations, the system line, the update hooks and
/// the priorities. Faults of the model are reported at the current token range
/// and building goes on, so that one reading reports every fault it can.
///
/// Whatever the reader leaves unfinished (a function, block, edge or template
/// cut short by a syntax error) is closed when the construct around it ends:
/// scopes never leak from one construct into the next.
class SystemBuilder : public ExpressionBuilder {
  public:
    explicit SystemBuilder(TimedAutomataSystem* system);
    ~SystemBuilder() override;

    void typeArrayOfSize(int32_t n) override;
    void typeArrayOfType(int32_t n) override;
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
    void exprStatement() override;
    void returnStatement(bool hasValue) override;

    void exprCallBegin() override;

    void instantiationBegin(const char* name, uint32_t parameterCount,
                            const char* templateName) override;
    void instantiationEnd(const char* name, uint32_t parameterCount, const char* templateName,
                          uint32_t argumentCount) override;
    void process(const char* name) override;
    void done() override;

    void beforeUpdate() override;
    void afterUpdate() override;
    void incProcPriority() override;
    void incChanPriority() override;
    void chanPriority() override;
    void procPriority(const char* name) override;
    void defaultChanPriority() override;

    void abandon(OpenConstruct construct) override;

  private:
    struct OpenTemplate {
        template_t* record;
        size_t scopeDepth;  // scopes open below the template's own
    };

    declarations_t& currentDeclarations();
    template_t& requireTemplate();
    BlockStatement& currentBlock();
    void pushStatement(Statement* statement);
    Statement* popStatement();
    /// Ends a function whose end never came: its open blocks and scopes go.
    void abandonFunction();
    void abandonBlock();
    void abandonIteration();
    void abandonInstantiation();
    bool resolveLocation(const char* name, symbol_t& symbol);
    void addLocationPrefix(const char* name, kind_t prefix, kind_t conflicting,
                           const char* conflict, position_t at);

    static bool isInitialisable(const type_t& type);
    static bool containsConstant(const type_t& type);
    static void addRangeDependencies(std::set<symbol_t>& symbols, const type_t& type);

    int32_t chanPriorityLevel = 0;
    int32_t procPriorityLevel = 0;
    frame_t params;
    function_t* currentFun = nullptr;
    edge_t* currentEdge = nullptr;
    std::vector<BlockStatement*> blocks;
    std::vector<type_t> fields;
    std::vector<std::string> labels;

    std::vector<OpenTemplate> templates;  // innermost last
    size_t functionScopeDepth = 0;
    bool edgeScopeOpen = false;
    size_t edgeScopeDepth = 0;
    std::vector<size_t> instantiationScopeDepths;
};

}  // namespace QAMO
