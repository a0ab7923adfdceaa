#pragma once

#include <cstdint>

#include "server/checker_options.h"

class System;

// What the last model checker set-up published for the components that
// cannot be told directly: the list factories are plain functions without
// arguments. Only one checker is set up at a time.

// The System of the last set-up; null after a reset. Counted.
System* activeSystem();
void setActiveSystem(System* system);

// The options of the last set-up.
const CheckerOptions& activeOptions();
void setActiveOptions(const CheckerOptions& options);

// Position of the hidden meta variable "#depth", -1 when there is none.
int32_t depthVariableIndex();
void setDepthVariableIndex(int32_t index);
