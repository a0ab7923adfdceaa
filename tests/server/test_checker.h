#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "model/error.h"
#include "model/typechecker/parse_and_check.h"
#include "server/job.h"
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

// A model of the given text and a checker built on it, released in that
// order's reverse.
struct Checked {
    std::unique_ptr<QAMO::TimedAutomataSystem> model;
    base::Ref<ModelChecker> checker;

    Checked(const char* text, const CheckerOptions& options)
        : model(std::make_unique<QAMO::TimedAutomataSystem>()) {
        EXPECT_TRUE(QAMO::loadModelBuffer(text, model.get(), true))
            << (model->hasErrors() ? model->getErrors().front().message : "");
        checker = new ModelChecker(model.get(), options);
    }
    ~Checked() { checker = nullptr; }

    // The status of a query run on the checker.
    int32_t check(const char* query) {
        base::Ref<PropertyBuilder> builder = checker->createPropertyBuilder();
        builder->parse(query);
        if (builder->getProperties().size() != 1) {
            ADD_FAILURE() << "not one property: " << query;
            return -1;
        }
        base::Ref<Job> job(new Job(checker->getSystem(), builder->getProperties().front()));
        checker->check(*job);
        return job->getStatus();
    }
};
