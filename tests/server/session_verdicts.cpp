/*
 * Builds the whole session's input first, runs the server once on it, then pairs answers with
 * queries purely by position.
 */
#include "tests/server/session_verdicts.h"

#include <gtest/gtest.h>

#include "tests/server/query_answers.h"
#include "tests/server/server_process.h"

void expectVerdictsInOneSession(const char* server, const std::vector<ModelVerdicts>& models) {
    std::string input;
    std::vector<VerdictCase> asked;
    for (const ModelVerdicts& model : models) {
        input += "newXMLSystem2\n" + model.model + "\n.\n";
        for (const VerdictCase& k : model.cases) {
            input += "modelCheck\n" + std::string(k.query) + "\n.\n";
            // Flattened across models: after a model with two queries, the next model's first
            // query has index 2.
            asked.push_back(k);
        }
    }
    const ServerRun run = runServer(server, input);
    EXPECT_EQ(run.status, 0);
    const std::vector<QueryAnswer> answers = queryAnswers(run.output);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        // Checked before indexing answers; continuing lets a session cut short still report each
        // unanswered query.
        if (i >= answers.size()) {
            ADD_FAILURE() << asked[i].query << ": no answer";
            continue;
        }
        EXPECT_EQ(answers[i].verdict, asked[i].verdict)
            << asked[i].query << " " << answers[i].error;
    }
}
