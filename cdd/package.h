#ifndef TESSEL_CDD_PACKAGE_H
#define TESSEL_CDD_PACKAGE_H

// Start and end of the clock difference diagram package. The user starts it
// with cdd_init, adds its clocks (and boolean levels), and ends it with
// cdd_done; a later cdd_init starts afresh.

// Initialises the package for nodes of up to maxPairs intervals (larger ones
// are still made, in tables of their own), operation caches of cacheSize
// entries each and a work stack of stackSize pairs to start with (it grows).
// Installs the default collection and rehash printers. Returns 0, -5
// (reported) when already initialised, or -1 (reported) when memory runs out.
// Throws std::bad_alloc when the system refuses the node address space.
int cdd_init(int maxPairs, int cacheSize, int stackSize);

// Frees every table, page, cache and level; does nothing when not
// initialised. Returns 0.
int cdd_done();

bool cdd_is_initialised();

// "KQ CDD package release 0.2", in a static buffer.
char* cdd_version_string();
int cdd_version();

#endif
