#ifndef TESSEL_CDD_ERROR_H
#define TESSEL_CDD_ERROR_H

// The package reports errors as negative codes, each written as
// "CDD Error: %d\n" on standard error where it arises.

constexpr int cdd_error_memory = -1;          // tables, caches or levels cannot grow
constexpr int cdd_error_double_release = -4;  // release of a node nobody holds
constexpr int cdd_error_initialised = -5;     // cdd_init while initialised
constexpr int cdd_error_null_count = -18;     // node or edge count of no diagram

// Writes the report line and returns code.
int cdd_report_error(int code);

#endif
