#pragma once

#include <string>
#include <vector>

// A query and the verdict letter it must get.
struct VerdictCase {
    const char* query;
    char verdict;
};

// A model and the queries asked of it.
struct ModelVerdicts {
    const std::string& model;
    std::vector<VerdictCase> cases;
};

// Loads each model in turn into one session of the server and asks its
// queries; a test failure names every query whose answer differs from the
// expected verdict (with the error line, if one came) or that got no answer.
void expectVerdictsInOneSession(const char* server, const std::vector<ModelVerdicts>& models);
