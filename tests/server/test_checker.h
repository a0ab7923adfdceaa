#pragma once

#include <memory>

#include "model/typechecker/parse_and_check.h"
#include "server/server_state.h"

// A real model checker for tests of the server's state: the state gets a
// small model as its current model (unless it has one) and the checker is
// built from it with the state's options, not yet cached.
inline ModelChecker* makeChecker(ServerState& state) {
    if (!state.currentSystem) {
        state.currentSystem = std::make_unique<QAMO::TimedAutomataSystem>();
        QAMO::loadModelBuffer("clock x; process P() { state A; init A; } system P;",
                              state.currentSystem.get(), true);
    }
    return new ModelChecker(state.currentSystem.get(), state.serverOptions);
}
