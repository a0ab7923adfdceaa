/*
 * Tracks element nesting as a stack of depths: opening a code counts it at the innermost depth and
 * pushes an empty one for its children, closing pops that, and the path text walks the stack from
 * the root.
 */
#include "model/parser/xml_element_path.h"

#include <cstring>
#include <stdexcept>

namespace QAMO {

namespace {

// In the order of the XMLElement codes, which index it.
const char* const elementNames[XML_ELEMENT_COUNT] = {
    "nta",       "imports",  "declaration", "template",   "instantiation", "system",    "name",
    "parameter", "location", "init",        "transition", "urgent",        "committed", "winning",
    "losing",    "source",   "target",      "label",      "nail"};

// Elements that repeat among their siblings carry their index in the path.
bool isIndexed(int32_t code) {
    return code == XML_TEMPLATE || code == XML_LOCATION || code == XML_TRANSITION ||
           code == XML_LABEL || code == XML_NAIL;
}

}  // namespace

int32_t lookupXMLElement(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t code = 0; code < XML_ELEMENT_COUNT; ++code) {
        if (std::strcmp(name, elementNames[code]) == 0) return code;
    }
    return -1;
}

XMLElementPath::XMLElementPath() : levels(1) {}

void XMLElementPath::open(int32_t code) {
    Level& level = levels.back();
    level.last = code;
    // An unknown element (-1) is not counted but still gets a depth, so its close finds one to
    // pop.
    if (code >= 0 && code < XML_ELEMENT_COUNT) ++level.seen[code];
    levels.emplace_back();
}

bool XMLElementPath::close(int32_t code) {
    if (levels.size() < 2) return false;
    levels.pop_back();
    return levels.back().last == code;
}

std::string XMLElementPath::text(int32_t stop) const {
    std::string path;
    for (const Level& level : levels) {
        // Stops at a depth without elements or at an unknown one. A closed element stays last at
        // its depth, so the path still names it until a sibling opens.
        if (level.last < 0) break;
        int32_t code = level.last;
        if (code >= XML_ELEMENT_COUNT) throw std::logic_error("XPath is corrupted");
        path += '/';
        path += elementNames[code];
        if (isIndexed(code)) {
            path += '[';
            // Counted from 1 under each parent: a second template in nta gives /nta/template[2].
            path += std::to_string(level.seen[code]);
            path += ']';
        }
        if (code == stop) break;
    }
    return path;
}

}  // namespace QAMO
