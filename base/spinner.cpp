/*
 * Draws a progress character in place, keeping the result of the TERM check and the frame position
 * in one static state that all streams share.
 */
#include "base/spinner.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct SpinnerState {
    bool terminalKnown = false;
    bool dumbTerminal = false;
    uint32_t counter = 0;
};

SpinnerState& spinnerState() {
    static SpinnerState state;
    return state;
}

}  // namespace

void base_spinner_init() {
    const char* term = std::getenv("TERM");
    SpinnerState& state = spinnerState();
    state.dumbTerminal = term != nullptr && std::strcmp(term, "dumb") == 0;
    state.terminalKnown = true;
}

void base_spinner(FILE* file) {
    SpinnerState& state = spinnerState();
    if (!state.terminalKnown) base_spinner_init();
    if (state.dumbTerminal || !isatty(fileno(file))) return;
    static const char kFrames[] = {'|', '/', '-', '\\'};
    // The backspace puts the cursor back on the character, so the next frame or other output
    // overwrites it.
    std::fprintf(file, "%c\b", kFrames[state.counter % 4]);
    ++state.counter;
    std::fflush(file);
}
