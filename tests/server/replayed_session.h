#pragma once

#include <string>
#include <vector>

#include "server/checker_options.h"
#include "server/server_state.h"

// A session of the server's commands run in this process, so a test can set
// every option of the checker (the normalisation kind included, which no
// command sets), and each diagnostic trace can be followed step by step
// through getTransitions, as a client would simulate it.
class ReplayedSession {
  public:
    // A state as the server writes it, one line per entry.
    using StateText = std::vector<std::string>;

    struct Step {
        // The "process edge" lines of the transition, sorted.
        std::vector<std::string> edges;
        StateText state;
    };

    struct Answer {
        // 'T', 'F', 'M', 'E', or '?' for an error answer.
        char verdict = '?';
        // The answer's message, for an error.
        std::string error;
        bool traced = false;
        // The first state, then one step per transition.
        StateText initial;
        std::vector<Step> steps;
    };

    // Loads the model document; loaded() tells whether it was accepted.
    explicit ReplayedSession(const std::string& document);
    bool loaded() const { return static_cast<bool>(state.currentSystem); }

    // Options for the following queries.
    void setOptions(const CheckerOptions& options);
    Answer check(const std::string& query);

    // Follows a trace from its first state through getTransitions: every
    // step must be among the transitions offered from some successor the
    // steps before it reached (a priority filter may split them). Empty when
    // every step is offered; else what failed.
    std::string replay(const Answer& answer);

  private:
    std::string run(void (*handler)(ServerState&, std::istream&, std::ostream&),
                    const std::string& data);

    ServerState state;
};
