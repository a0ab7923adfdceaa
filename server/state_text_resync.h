#pragma once

#include <optional>
#include <string_view>

#include "server/state_text_progress.h"

// Drops the rest of a refused state text as its lines reach the command loop.
//
// The refusal is answered at once, before any further line is read, so a
// client that waits for the answer is never kept waiting for lines it will not
// send. The lines that follow are then dropped one by one as long as they can
// belong to the text, until its final "." line; the first line that cannot
// (a command word) ends the dropping and is served as a command.
class StateTextResync {
  public:
    // Starts dropping where `progress` stands, unless the text has ended.
    void start(const StateTextProgress& progress);

    // True when `line`, the next line the command loop read, is part of the
    // refused text and is to be dropped.
    bool drops(std::string_view line);

  private:
    std::optional<StateTextProgress> rest;
};
