#include "server/state_text_resync.h"

void StateTextResync::start(const StateTextProgress& progress) {
    if (progress.ended()) {
        rest.reset();
    } else {
        rest = progress;
    }
}

bool StateTextResync::drops(std::string_view line) {
    if (!rest) return false;
    if (!mayBelongToStateText(line)) {
        rest.reset();
        return false;
    }
    rest->follow(line);
    if (rest->ended()) rest.reset();
    return true;
}
