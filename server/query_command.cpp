#include "server/query_command.h"

#include <optional>
#include <sstream>
#include <string>

#include "model/parser/text_positions.h"
#include "server/answer_format.h"
#include "server/client_input.h"
#include "server/held_state.h"
#include "server/input_error.h"
#include "server/job.h"
#include "server/protocol_error.h"
#include "server/server_state.h"
#include "server/transition_printing.h"
#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/storage/concat_trace.h"

namespace {

// What the query's text adds to the model goes again however the command
// ends: its messages, so each query is judged on its own, and the positions
// of its text, with the scanner's running count, so the next query places
// its text where this one did and a session of many queries does not grow.
class QueryScope {
  public:
    explicit QueryScope(QAMO::TimedAutomataSystem& model)
        : model(model), positions(model.positionRecords()), count(QAMO::positionCount()) {}
    ~QueryScope() {
        model.clearErrors();
        model.clearWarnings();
        model.dropPositionsFrom(positions);
        QAMO::restorePositionCount(count);
    }
    QueryScope(const QueryScope&) = delete;
    QueryScope& operator=(const QueryScope&) = delete;

  private:
    QAMO::TimedAutomataSystem& model;
    size_t positions;
    uint32_t count;
};

// The path of states along the job's traces, or null when it cannot be
// rebuilt.
PathRef rebuildJobPath(ModelChecker& checker, Job& job, Trace& joined) {
    HeldState initial{checker.getSystem()->getInitialState()};
    try {
        std::optional<ModelChecker::CompiledProperty> formula;
        if (job.getPropertyKind() != 4) formula.emplace(checker, job);
        return checker.rebuildPath(initial.state, joined, formula ? formula->get() : nullptr);
    } catch (const CannotEvaluateExpression&) {
        return PathRef();
    }
}

void writePath(std::ostream& out, Path* last, int32_t steps, int32_t loopSteps) {
    out << steps << ' ' << loopSteps << '\n';
    for (Path* node = Path::first(last);; node = node->getSuccessor()) {
        node->getState()->print(out, true);
        if (node == last) break;
        writeTransition(out, node->getSuccessor()->getEdges());
    }
    out << ".\n";
}

}  // namespace

void modelCheck(ServerState& state, std::istream& in, std::ostream& out) {
    ModelChecker* checker;
    try {
        checker = &ensureModelChecker(state);
    } catch (...) {
        // The query the client sent with the command is its data, never
        // commands: dropped as the block reader would have read it, a "."
        // line right after the command line included.
        skipBlock(in);
        throw;
    }
    std::string text;
    if (!readBlock(in, text)) throw ProtocolError("Protocol violation when receiving property");
    // The query is parsed as a C string: a NUL byte would end it there, and
    // the verdict would be for the text before it. The language knows no
    // such symbol (nor other control characters, which its scanner refuses).
    if (text.find('\0') != std::string::npos) throw InputError("Unknown symbol");

    QAMO::TimedAutomataSystem& model = *checker->getModel();
    QueryScope scope(model);
    base::Ref<PropertyBuilder> builder = checker->createPropertyBuilder();
    builder->parse(text.c_str());
    if (model.hasErrors()) throw InputError(model.getErrors().front().message);
    // A block with nothing to check is a query missing, not one too many.
    if (builder->getProperties().empty()) throw ProtocolError("No property to check");
    if (builder->getProperties().size() != 1) {
        throw ProtocolError("Can only handle one property at a time");
    }

    base::Ref<Job> job(new Job(checker->getSystem(), builder->getProperties().front()));
    checker->check(*job);
    const char* letter = verdictLetter(job->getStatus());
    if (letter == nullptr || job->getStatus() < JobHolds) throw Bug("Internal error");

    PathRef path;
    TraceRef joined;
    if (job->getTrace1()) {
        joined = ConcatTrace::concat(job->getTrace1(), job->getTrace2());
        path = rebuildJobPath(*checker, *job, *joined);
    }

    std::ostringstream answer = wholeAnswer();
    answer << "ok\n" << letter << '\n';
    if (path) {
        writePath(answer, path.get(), joined->size(), job->getTrace2()->size());
    } else {
        answer << "-1 0 \n";
    }
    out << answer.view();
}
