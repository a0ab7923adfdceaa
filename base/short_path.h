#ifndef TESSEL_BASE_SHORT_PATH_H
#define TESSEL_BASE_SHORT_PATH_H

// Shortens a source path for messages: the last two components, or the last
// three when the second to last begins with prefix. "/a/b/c" gives "b/c",
// or "a/b/c" with prefix "b". A path without '/' is returned whole.
const char* base_short_path(const char* path, const char* prefix);

#endif
