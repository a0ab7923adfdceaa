#pragma once

#include <istream>
#include <ostream>
#include <string>

struct ServerState;

// "TESSEL version <version>, <month> <year> -- server.", from the build
// settings.
std::string versionText();

// Handler of "version": "ok" and the dot-stuffed version text.
void version(ServerState& state, std::istream& in, std::ostream& out);
