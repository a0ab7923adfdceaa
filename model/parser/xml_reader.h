#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "model/parser/xml_element_path.h"

struct _xmlTextReader;

namespace QAMO {

class ParserBuilder;
class XMLFaults;

// Walks a model document once, front to back, over a libxml2 pull reader and
// hands it to a builder: the automata structure through the process
// operations, every text of the model language through the parser. The
// document is read in one fixed element order; structural faults end the
// reading with std::runtime_error, faults of the model are reported to the
// builder and reading goes on.
class XMLReader {
  public:
    // Takes over `reader` (freed with the XMLReader, also when this
    // constructor throws) and steps onto the document's first node. What
    // libxml2 reports goes to `faults`, which words the error when the
    // document cannot be read on.
    XMLReader(_xmlTextReader* reader, ParserBuilder* builder, bool newSyntax, XMLFaults& faults);
    virtual ~XMLReader();

    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    // Reads the whole document ("nta") and ends with the builder's done().
    void readNTA();

  private:
    // Text of an element: its character data, with comments and processing
    // instructions between runs of characters replaced by blanks of the same
    // length (line ends kept) so that lines and columns still match.
    struct ElementText {
        std::string text;
        std::string path;      // path of the element that holds the text
        bool hasText = false;  // false: the element has no character data
    };

    bool advance(bool enter = true);
    void enterElement();
    void read();
    bool begin(int32_t code, bool nonEmpty);
    int32_t currentCode() const;
    ElementText readText();

    bool readDeclaration();
    bool readTemplate();
    std::string readName();
    bool readLocation();
    bool readInvariant();
    void readInit();
    bool readTransition();
    std::string readReference(int32_t code, const char* missing);
    bool readLabel();
    void readInstantiation();
    void readSystem();

    int parse(const ElementText& text, int32_t part);
    const std::string& lookupReference(const char* ref) const;
    void reportAt(const std::string& path, const std::string& message);
    void report(const std::string& message);
    void endTemplate(const std::string& path);

    _xmlTextReader* reader;
    std::map<std::string, std::string> names;  // location id -> location name
    ParserBuilder* builder;
    bool newSyntax;
    XMLFaults& faults;
    XMLElementPath levels;
    bool ended = false;   // the underlying reader has no further node
    bool failed = false;  // ... because libxml2 found a fault
    // The reader stands on an element whose level is not open yet.
    bool unentered = false;
};

/// Reads the model document `text` into `builder`. -1 when libxml2 cannot make
/// a reader for the text, else 0; structural faults throw std::runtime_error,
/// also an element with more attributes than libxml2 reads in reasonable time
/// (checkAttributeCounts, before libxml2 starts).
int readXMLBuffer(const char* text, ParserBuilder* builder, bool newSyntax);

/// The same for a text of `length` bytes. A NUL byte among them refuses the
/// document before libxml2 reads it (std::runtime_error "Invalid character
/// in XML document at line N"): it would end the text, and whatever follows
/// it would be dropped unseen. A document in an encoding that the attribute
/// count cannot read as written (xml_declared_encoding.h) is converted to
/// UTF-8 with libxml2's converter first, counted, and read by libxml2 as
/// that text: it reads as the same document written in UTF-8. -1 also when
/// the part to convert is longer than kXMLConvertibleLength.
int readXMLBuffer(const char* text, std::size_t length, ParserBuilder* builder, bool newSyntax);

/// The same for the document in the file at `path`.
int readXMLFile(const char* path, ParserBuilder* builder, bool newSyntax);

}  // namespace QAMO
