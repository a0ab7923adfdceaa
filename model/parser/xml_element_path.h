#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QAMO {

// The elements a model document may contain. The codes index the path steps.
enum XMLElement : int32_t {
    XML_NTA = 0,
    XML_IMPORTS,
    XML_DECLARATION,
    XML_TEMPLATE,
    XML_INSTANTIATION,
    XML_SYSTEM,
    XML_NAME,
    XML_PARAMETER,
    XML_LOCATION,
    XML_INIT,
    XML_TRANSITION,
    XML_URGENT,
    XML_COMMITTED,
    XML_WINNING,
    XML_LOSING,
    XML_SOURCE,
    XML_TARGET,
    XML_LABEL,
    XML_NAIL,
    XML_ELEMENT_COUNT  // names no element: a path up to it is the whole path
};

// The code of an element name (exact, case-sensitive match), or -1 when the
// name is not one of the model document's elements.
int32_t lookupXMLElement(const char* name);

// The element nesting of the part of a document read so far: one level per
// open element depth, each remembering which children it has seen. From it
// come the path texts (/nta/template[2]/location[3]) at which the model's
// texts and the reader's own errors are reported.
class XMLElementPath {
  public:
    XMLElementPath();

    // An element with the given code starts at the current depth and opens a
    // new depth for its children.
    void open(int32_t code);

    // The element whose children are at the innermost depth ends. False when
    // the enclosing depth's last element is not `code` (the nesting is broken).
    bool close(int32_t code);

    // The path of the elements currently open, up to and including the first
    // one whose code is `stop` (XML_ELEMENT_COUNT: all of them). Throws
    // std::logic_error "XPath is corrupted" on a code outside the table.
    std::string text(int32_t stop = XML_ELEMENT_COUNT) const;

  private:
    struct Level {
        int32_t last = -1;  // code of the latest element at this depth, -1 when none
        std::array<uint32_t, XML_ELEMENT_COUNT> seen{};  // elements of each code so far
    };
    std::vector<Level> levels;
};

}  // namespace QAMO
