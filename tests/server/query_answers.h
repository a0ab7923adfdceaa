#pragma once

#include <string>
#include <vector>

struct QueryAnswer {
    char verdict;  // 'T', 'F', 'M', 'E', or '?' for an error answer
    bool traced;
    std::string error;  // the line after "error"
};

// The answers to the queries of a server session, in order: an "ok" line
// followed by a verdict letter; the line after it is "-1 0 " when no trace
// came. An error answer counts as the verdict '?'
// and keeps its message.
std::vector<QueryAnswer> queryAnswers(const std::string& output);
