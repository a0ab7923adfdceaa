#ifndef TESSEL_BASE_SPINNER_H
#define TESSEL_BASE_SPINNER_H

// A one-character progress spinner for interactive terminals.

#include <cstdio>

// Reads TERM: the spinner stays silent on a terminal of type "dumb". Called
// at start-up; the first spinner call reads TERM itself if nobody did.
void base_spinner_init();

// Draws the next of | / - \ followed by a backspace and flushes, when file
// is an interactive terminal that is not dumb; otherwise does nothing.
void base_spinner(FILE* file);

#endif
