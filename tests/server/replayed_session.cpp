/*
 * Runs server commands in process by handing each handler a string as input and collecting its
 * output as text, then reads that text back line by line. The handlers share one ServerState, so a
 * model must be loaded by the constructor before queries or replays make sense. A query's reply
 * becomes an Answer, and replay feeds the server's own states back to it to confirm that the
 * Answer's transitions can be taken in order.
 */
#include "tests/server/replayed_session.h"

#include <algorithm>
#include <exception>
#include <set>
#include <sstream>

#include "server/model_loading.h"
#include "server/query_command.h"
#include "server/simulation_commands.h"

namespace {

class Lines {
  public:
    explicit Lines(const std::string& text) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines_.push_back(line);
    }

    bool done() const { return next_ >= lines_.size(); }
    // Past the end, peek and take yield an empty string instead of failing, so a reply that is cut
    // short still ends the loops that test done().
    const std::string& peek() const { return done() ? empty_ : lines_[next_]; }
    std::string take() { return done() ? std::string() : lines_[next_++]; }

    // Up to and including the next "." line.
    void takeSection(ReplayedSession::StateText& into) {
        while (!done()) {
            into.push_back(take());
            if (into.back() == ".") return;
        }
    }

    // Locations, constraints (four lines each, up to a "." in place of a
    // clock index), values: each section ends with a "." line.
    ReplayedSession::StateText takeState() {
        ReplayedSession::StateText state;
        takeSection(state);
        while (!done()) {
            state.push_back(take());
            // Only the first line of each group of four can end the section; a "." in the other
            // three is kept as data. Terminators stay in the text, so a state can be sent back as
            // command input unchanged.
            if (state.back() == ".") break;
            for (int i = 0; i < 3; ++i) state.push_back(take());
        }
        takeSection(state);
        return state;
    }

    // An edge count, the edge lines (sorted) and ".".
    std::vector<std::string> takeEdges() {
        // The count must be numeric: std::stoi throws on anything else, and this parsing happens
        // outside the try block in run.
        const int count = std::stoi(take());
        std::vector<std::string> edges;
        for (int i = 0; i < count; ++i) edges.push_back(take());
        take();
        std::sort(edges.begin(), edges.end());
        return edges;
    }

  private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    std::string empty_;
};

std::string joined(const ReplayedSession::StateText& state) {
    std::string text;
    for (const std::string& line : state) text += line + "\n";
    return text;
}

std::string edgeText(const std::vector<std::string>& edges) {
    std::string text;
    for (const std::string& edge : edges) text += (text.empty() ? "" : ", ") + edge;
    return text;
}

}  // namespace

ReplayedSession::ReplayedSession(const std::string& document) {
    // The reply is dropped here; success shows only in state.currentSystem, which loaded() tests.
    run(newXMLSystem2, document + "\n.\n");
}

std::string ReplayedSession::run(void (*handler)(ServerState&, std::istream&, std::ostream&),
                                 const std::string& data) {
    std::istringstream in(data);
    std::ostringstream out;
    try {
        handler(state, in, out);
    } catch (const std::exception& error) {
        // As the command loop answers what a command refuses.
        return "error\n" + std::string(error.what()) + "\n.\n";
    }
    return out.str();
}

void ReplayedSession::setOptions(const CheckerOptions& options) {
    // Equal options keep the current model checker; only a real change releases it.
    if (state.serverOptions == options) return;
    state.releaseModelChecker();
    state.serverOptions = options;
}

ReplayedSession::Answer ReplayedSession::check(const std::string& query) {
    Lines lines(run(modelCheck, query + "\n.\n"));
    Answer answer;
    if (lines.take() != "ok") {
        answer.error = lines.take();
        return answer;
    }
    const std::string verdict = lines.take();
    answer.verdict = verdict.size() == 1 ? verdict[0] : '?';
    // The line is only peeked at, and the trailing space is part of the match. On a match, traced
    // stays false and the state and steps stay empty.
    if (lines.peek() == "-1 0 ") return answer;
    answer.traced = true;
    lines.take();  // the step counts
    answer.initial = lines.takeState();
    while (!lines.done() && lines.peek() != ".") {
        Step step;
        step.edges = lines.takeEdges();
        step.state = lines.takeState();
        answer.steps.push_back(std::move(step));
    }
    return answer;
}

std::string ReplayedSession::replay(const Answer& answer) {
    Lines initial(run(getInitialState, ""));
    if (initial.take() != "ok") return "no initial state";
    // Starts from the server's initial state, not answer.initial. States are compared as whole
    // texts, so the set merges duplicates.
    std::set<std::string> reached = {joined(initial.takeState())};
    for (std::size_t k = 0; k < answer.steps.size(); ++k) {
        const Step& step = answer.steps[k];
        std::set<std::string> next;
        for (const std::string& source : reached) {
            Lines records(run(getTransitions, source));
            if (records.take() != "ok") return "getTransitions refused a state:\n" + source;
            while (!records.done() && records.peek() != ".") {
                // Each kind has its own layout, and even unused parts must be consumed, or the
                // next read would take a state line for a kind.
                const std::string kind = records.take();
                if (kind == "0") {
                    records.takeState();
                    const std::vector<std::string> edges = records.takeEdges();
                    const StateText successor = records.takeState();
                    // Both lists were sorted by takeEdges, so edges reported as A, B match a step
                    // reported as B, A. Several successors may match, and all are carried to the
                    // next step.
                    if (edges == step.edges) next.insert(joined(successor));
                } else if (kind == "2") {
                    records.takeState();
                    records.takeEdges();
                } else if (kind == "1") {
                    records.takeState();
                }
            }
        }
        if (next.empty()) {
            // Steps are reported from 1: k = 0 in a trace of three reads "step 1 of 3".
            std::string text = "step " + std::to_string(k + 1) + " of " +
                               std::to_string(answer.steps.size()) + " (" + edgeText(step.edges) +
                               ") is offered from none of:\n";
            for (const std::string& source : reached) text += source + "--\n";
            return text;
        }
        reached = std::move(next);
    }
    return {};
}
