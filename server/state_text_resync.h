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
//
// A text can also be given up before the reader refused any line of it: the
// command's set-up failed before the text was read (no model, no memory for
// the checker), or memory ran out between two of its lines. The reader would
// have gone on taking lines until the first one it refuses, whatever that
// line holds, and that line is the text's too. So such a text keeps one line
// that cannot belong to a state, the one the reader would have refused,
// before the dropping goes on as after a refusal.
class StateTextResync {
  public:
    // Starts dropping after the line at which the reader refused the text,
    // the last one `progress` took, unless the text has ended.
    void startAfterRefusal(const StateTextProgress& progress);

    // Starts dropping a text given up before the reader refused any of its
    // lines, where `progress` stands, unless the text has ended.
    void startBeforeRefusal(const StateTextProgress& progress);

    // True when `line`, the next line the command loop read, is part of the
    // given-up text and is to be dropped.
    bool drops(std::string_view line);

  private:
    std::optional<StateTextProgress> rest;
    // The line the reader would refuse is still to come: the next line that
    // cannot belong to a state is the text's.
    bool refusalToCome = false;
};
