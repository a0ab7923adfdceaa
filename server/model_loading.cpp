#include "server/model_loading.h"

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/parser/text_positions.h"
#include "model/typechecker/parse_and_check.h"
#include "server/answer_format.h"
#include "server/client_input.h"
#include "server/error_records.h"
#include "server/input_error.h"
#include "server/protocol_error.h"
#include "server/server_state.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/initial_state_undefined_exception.h"
#include "verifier/model/process.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/variable_info.h"

namespace {

// Each model document places its texts from a fresh position count. Should
// the document be dropped, the model kept instead goes on from where its own
// count had stopped, so its later query texts keep adding positions above
// its own.
class DocumentPositions {
  public:
    DocumentPositions() : kept(QAMO::positionCount()) { QAMO::restartPositions(); }
    ~DocumentPositions() {
        if (!accepted) QAMO::restorePositionCount(kept);
    }
    DocumentPositions(const DocumentPositions&) = delete;
    DocumentPositions& operator=(const DocumentPositions&) = delete;

    void accept() { accepted = true; }

  private:
    uint32_t kept;
    bool accepted = false;
};

void writeRecords(std::ostream& out, const QAMO::TimedAutomataSystem& model) {
    writeErrorRecords(out, "error", model.getErrors());
    writeErrorRecords(out, "warning", model.getWarnings());
}

void writeRejected(std::ostream& out, const QAMO::TimedAutomataSystem& model) {
    out << "ok\n";
    writeRecords(out, model);
    out << ".\n0\n";
}

void writeNames(std::ostream& out, const System& system) {
    // Views into the tables, which stay put while the names are written: a
    // large model's names are not worth copying.
    std::vector<std::string_view> variables;
    for (const VariableEntry& entry : VariableInfo::ordinary()) variables.push_back(entry.name);
    for (const VariableEntry& entry : VariableInfo::meta()) {
        if (!isHiddenName(entry.name)) variables.push_back(entry.name);
    }
    writeNameLine(out, variables);

    std::vector<std::string_view> clocks;
    for (uint32_t i = 0; i < ClockInfo::size(); ++i) {
        if (static_cast<int32_t>(i) != tauClockIndex) clocks.push_back(ClockInfo::at(i).name);
    }
    writeNameLine(out, clocks);

    for (const base::Ref<Process>& process : system.processes) {
        out << process->name << '\n' << process->templateName << '\n';
        for (const auto& [parameter, argument] : process->parameters) {
            out << parameter << '\n';
            writeDotStuffed(out, argument);
        }
        out << ".\n";
    }
    out << ".\n";
}

}  // namespace

ModelChecker& ensureModelChecker(ServerState& state) {
    // A query whose set-up failed leaves its checker without a compilation;
    // such a checker is built afresh like a missing one.
    if (state.cachedChecker && state.cachedChecker->getSystem() != nullptr) {
        return *state.cachedChecker;
    }
    state.releaseModelChecker();
    if (!state.currentSystem) throw ProtocolError("No system received");
    QAMO::TimedAutomataSystem& model = *state.currentSystem;
    base::Ref<ModelChecker> checker(new ModelChecker(&model, state.serverOptions));
    if (checker->getSystem() == nullptr) {
        // The model compiled when it was accepted; should it no longer, the
        // first error is the answer.
        const std::string message =
            model.hasErrors() ? model.getErrors().front().message : "Cannot compile the model";
        model.clearErrors();
        model.clearWarnings();
        throw InputError(message);
    }
    state.cachedChecker = checker;
    return *checker;
}

void newXMLSystem2(ServerState& state, std::istream& in, std::ostream& out) {
    state.releaseModelChecker();
    std::string document;
    if (!readBlock(in, document)) throw ProtocolError("Protocol violation when receiving system");

    DocumentPositions positions;
    auto model = std::make_unique<QAMO::TimedAutomataSystem>();
    // The whole block is the document: a NUL byte in it is refused, never
    // taken for its end.
    if (QAMO::loadXMLBuffer(document.data(), document.size(), model.get(), true) != 0) {
        throw InputError("Cannot read the XML document");
    }
    if (model->hasErrors()) {
        writeRejected(out, *model);
        return;
    }

    // The checker of the new model is built before the previous model goes,
    // so a model the set-up refuses leaves the previous one in place.
    base::Ref<ModelChecker> checker(new ModelChecker(model.get(), state.serverOptions));
    if (checker->getSystem() == nullptr) {
        // A model refused for what the verifier does not support says
        // nothing against the previous one, which stays.
        if (!checker->refusedAsUnsupported()) state.currentSystem.reset();
        checker = nullptr;
        writeRejected(out, *model);
        return;
    }

    try {
        SymbolicState::release(checker->getSystem()->getInitialState());
    } catch (const InitialStateUndefinedException&) {
        checker = nullptr;
        state.currentSystem.reset();
        out << "ok\nerror\n";
        writeDotStuffed(out, "/nta");
        out << "0 0 0 0\n";
        writeDotStuffed(out, "The initial state is undefined");
        out << ".\n0\n";
        return;
    } catch (const CannotEvaluateExpression& error) {
        // An invariant whose bound cannot be computed at the initial state
        // (a division by zero, a bound beyond the clocks' range) is an error
        // of the model at that bound, like a constant bound out of range.
        const QAMO::position_t position = error.getPosition();
        model->addError(position.start, position.end, error.what());
        checker = nullptr;
        state.currentSystem.reset();
        writeRejected(out, *model);
        return;
    }

    // The answer is made whole before the model is taken: memory that runs
    // out while it is made leaves the previous model in place.
    std::ostringstream answer = wholeAnswer();
    answer << "ok\n";
    writeErrorRecords(answer, "warning", model->getWarnings());
    answer << ".\n1\n";
    writeNames(answer, *checker->getSystem());

    positions.accept();
    state.currentSystem = std::move(model);
    state.cachedChecker = checker;
    out << answer.view();
}
