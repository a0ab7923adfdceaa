#pragma once

#include <cstddef>

namespace QAMO {

// libxml2 takes time quadratic in the number of attributes of one element:
// each attribute is compared with, and linked in behind, every one before
// it. One start tag of a megabyte would hold the server for a minute, while
// the elements of a model document carry a handful of attributes. With at
// most this many per element, the attributes of a document cost libxml2 at
// most a few times what their bytes cost.
inline constexpr std::size_t kXMLAttributeLimit = 1000;

// libxml2 takes in a document type's internal subset in time that grows with
// its length times the number of quoted literals in it (entity and notation
// declarations, processing instructions): 100,000 short entity declarations
// held the server for seconds. A model document needs no internal subset at
// all; one of this many bytes costs libxml2 some tens of milliseconds at
// worst.
inline constexpr std::size_t kXMLInternalSubsetLimit = 65536;

// Refuses a document before libxml2 reads it when one of its start tags has
// more than kXMLAttributeLimit attributes: std::runtime_error "Element with
// more than 1000 attributes in XML document at line N", N the line of the
// tag's "<".
//
// Attributes can also come from the document type's internal subset, where
// the count cannot see them: a default declared for an attribute, or an
// entity whose value is an element with its attributes. Such declarations
// are refused in the same way ("Unsupported attribute default in XML
// document at line N", "Unsupported entity with markup in XML document at
// line N", N the line of the declaration's "<"); a model document needs
// neither. An entity has markup when one of its literals holds a "<",
// written or as a character reference. Attribute-list declarations without
// a default are refused too ("Unsupported attribute declaration in XML
// document at line N"): libxml2 compares each ID attribute of an element,
// and each value of an enumerated type, with every one before it, and a
// model document declares no attributes. An internal subset longer than
// kXMLInternalSubsetLimit bytes is refused with "Internal subset longer than
// 65536 bytes in XML document at line N", N the line of "<!DOCTYPE", unless
// a declaration before the limit is refused first. Other declarations (of
// elements, notations and entities without markup, comments and processing
// instructions), and a document type without an internal subset, are read
// as before.
//
// The tags are found in one pass over the bytes: markup is told apart from
// comments, character data sections, processing instructions, document type
// declarations and attribute values as an XML parser does, and each quoted
// value in a start tag is one attribute. That needs a text in which each
// byte below 128 stands for that ASCII character and for nothing else: a
// document in such an encoding as it is written, any other converted to
// UTF-8 (xml_declared_encoding.h). Line numbers count the text's line ends.
void checkAttributeCounts(const char* text, std::size_t length);

}  // namespace QAMO
