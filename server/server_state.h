#pragma once

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "model/timed_automata_system.h"
#include "server/checker_options.h"
#include "server/model_checker.h"
#include "server/state_text_resync.h"

// What the server keeps between commands.
struct ServerState {
    // The options handed to each new model checker.
    CheckerOptions serverOptions;
    // Form of zones in printed states: 0 or 1.
    int32_t zoneFormat = 1;
    // Accepted and stored; nothing reads them.
    bool normalise = false;
    bool storeFlag = false;

    // The current parsed model; null until one was accepted. Declared before
    // the checker, which refers to it, so the checker goes first.
    std::unique_ptr<QAMO::TimedAutomataSystem> currentSystem;

    // The one checker built for the current model and options; null when none
    // is built. Every option change drops it.
    base::Ref<ModelChecker> cachedChecker;

    // The rest of a refused state text, dropped as its lines arrive.
    StateTextResync stateTextResync;

    // Drops the cached checker; it is destroyed once no other holder remains.
    void releaseModelChecker() { cachedChecker = nullptr; }

    ~ServerState() { releaseModelChecker(); }
};

// The cached checker, built from the current model and options when there is
// none. Throws ProtocolError "No system received" without a model.
ModelChecker& ensureModelChecker(ServerState& state);
