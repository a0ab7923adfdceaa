/*
 * Keeps the progress of a given-up text and advances it with each dropped line; no stored progress
 * means nothing is dropped.
 */
#include "server/state_text_resync.h"

void StateTextResync::startAfterRefusal(const StateTextProgress& progress) {
    if (progress.ended()) {
        rest.reset();
    } else {
        rest = progress;
    }
    refusalToCome = false;
}

void StateTextResync::startBeforeRefusal(const StateTextProgress& progress) {
    startAfterRefusal(progress);
    // Must follow the call above, which clears the flag.
    refusalToCome = rest.has_value();
}

bool StateTextResync::drops(std::string_view line) {
    if (!rest) return false;
    if (!mayBelongToStateText(line)) {
        if (!refusalToCome) {
            rest.reset();
            return false;
        }
        // The allowance is used up, yet the line still moves the progress on like the others.
        refusalToCome = false;
    }
    rest->follow(line);
    if (rest->ended()) rest.reset();
    return true;
}
