#include "base/short_path.h"

#include <cstring>

namespace {

// The start of the component that ends just before end (a '/' or the
// string's end): just after the preceding '/', or path itself.
const char* componentStart(const char* path, const char* end) {
    const char* p = end;
    while (p > path && p[-1] != '/') --p;
    return p;
}

}  // namespace

const char* base_short_path(const char* path, const char* prefix) {
    const char* lastSlash = std::strrchr(path, '/');
    if (lastSlash == nullptr) return path;
    const char* start = componentStart(path, lastSlash);
    if (start == path || std::strncmp(start, prefix, std::strlen(prefix)) != 0) return start;
    return componentStart(path, start - 1);
}
