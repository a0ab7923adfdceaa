#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "model/error.h"

// Writes one record per entry, in list order: the word ("error" or "warning")
// on its own line, the dot-stuffed path of the start position, a line with
// start line, start column, end line and end column (columns counted from 1),
// and the dot-stuffed message.
void writeErrorRecords(std::ostream& out, std::string_view word,
                       const std::vector<QAMO::error_t>& errors);
