// libFuzzer target over the parse entry points.  The first byte of an input chooses how
// the rest is parsed: the part code (unless TESSEL_FUZZ_PART fixes it), the old syntax,
// the property language, and builder operations that throw TypeException.  Besides
// crashes and sanitizer reports it checks that every construct the parser begins is
// ended or abandoned, innermost first, before the parse returns.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/parser/parser.h"
#include "model/type_exception.h"
#include "tests/model/parser/recording_builder.h"

namespace {

using QAMO::testing::RecordingBuilder;
using Construct = QAMO::ParserBuilder::OpenConstruct;

// Aborts so that libFuzzer records the current input as a crash; a plain return would let a broken
// rule pass.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "parser_fuzz: %s\n", what);
    std::abort();
}

// Keeps the recording builder's calls small and checks that scopes nest.
class CheckingBuilder : public RecordingBuilder
{
  public:
    // Constructs begun and not yet closed, innermost at the back.
    std::vector<Construct> open;

    void begin(Construct construct) { open.push_back(construct); }
    void end(Construct construct)
    {
        // The empty test comes first because back() on an empty vector is undefined.
        if (open.empty() || open.back() != construct) fail("construct ended out of order");
        open.pop_back();
        // Nothing here reads the recorded calls, so they are dropped past 4096 to keep a long
        // input from filling memory.
        if (calls.size() > 4096) calls.clear();
    }

    void declFuncBegin(const char* name) override
    {
        // Pushed before the base call, which may throw for a name listed in failures: a begin that
        // throws still counts as open, and the parser has to end or abandon it. The other begin
        // overrides keep this order.
        begin(Construct::function);
        RecordingBuilder::declFuncBegin(name);
    }
    void declFuncEnd() override
    {
        end(Construct::function);
        RecordingBuilder::declFuncEnd();
    }
    void procBegin(const char* name) override
    {
        begin(Construct::process);
        RecordingBuilder::procBegin(name);
    }
    void procEnd() override
    {
        end(Construct::process);
        RecordingBuilder::procEnd();
    }
    void procEdgeBegin(const char* from, const char* to, bool control) override
    {
        begin(Construct::edge);
        RecordingBuilder::procEdgeBegin(from, to, control);
    }
    void procEdgeEnd(const char* from, const char* to) override
    {
        end(Construct::edge);
        RecordingBuilder::procEdgeEnd(from, to);
    }
    void instantiationBegin(const char* name, uint32_t parameters,
                            const char* templateName) override
    {
        begin(Construct::instantiation);
        RecordingBuilder::instantiationBegin(name, parameters, templateName);
    }
    void instantiationEnd(const char* name, uint32_t parameters, const char* templateName,
                          uint32_t arguments) override
    {
        end(Construct::instantiation);
        RecordingBuilder::instantiationEnd(name, parameters, templateName, arguments);
    }
    void blockBegin() override
    {
        begin(Construct::block);
        RecordingBuilder::blockBegin();
    }
    void blockEnd() override
    {
        end(Construct::block);
        RecordingBuilder::blockEnd();
    }
    void iterationBegin(const char* name) override
    {
        begin(Construct::iteration);
        RecordingBuilder::iterationBegin(name);
    }
    void iterationEnd(const char* name) override
    {
        end(Construct::iteration);
        RecordingBuilder::iterationEnd(name);
    }
    void exprForAllBegin(const char* name) override
    {
        begin(Construct::forAll);
        RecordingBuilder::exprForAllBegin(name);
    }
    void exprForAllEnd(const char* name) override
    {
        end(Construct::forAll);
        RecordingBuilder::exprForAllEnd(name);
    }
    void exprExistsBegin(const char* name) override
    {
        begin(Construct::exists);
        RecordingBuilder::exprExistsBegin(name);
    }
    void exprExistsEnd(const char* name) override
    {
        end(Construct::exists);
        RecordingBuilder::exprExistsEnd(name);
    }
    void abandon(Construct construct) override
    {
        // Held to the same order as a normal end, so abandoning an outer construct before an inner
        // one fails.
        end(construct);
        RecordingBuilder::abandon(construct);
    }
};

// Reads the variable once, on the first call, and keeps the result for the whole run. Unset gives
// -1, which leaves the choice to the input; atoi turns text that is no number into 0, which fixes
// the part at PART_MODEL.
int fixedPart()
{
    static const int part = [] {
        const char* text = std::getenv("TESSEL_FUZZ_PART");
        return text != nullptr ? std::atoi(text) : -1;
    }();
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    // The remainder runs from 0 to 13, and 13 is no part, so the failing start is covered too. The
    // option bits overlap it: 0x44 is 68, giving part 12 with bit 0x40 set, hence the property
    // language, while 0x0C also gives part 12 but goes through parseText.
    const int part = fixedPart() >= 0 ? fixedPart() : flags % 14;
    const bool newSyntax = (flags & 0x80) == 0;
    const bool propertyLanguage = (flags & 0x40) != 0;
    // The text ends at the first NUL, as a C string would.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.resize(std::char_traits<char>::length(text.c_str()));

    CheckingBuilder builder;
    builder.typeNames.insert("T");
    // Three of these are begin operations, so recovery also meets constructs whose begin threw
    // after being pushed on open.
    if ((flags & 0x20) != 0) {
        builder.failures["declVar"] = "Duplicate definition of identifier";
        builder.failures["exprId"] = "Unknown identifier: %1%";
        builder.failures["procBegin"] = "Identifier defined multiple times";
        builder.failures["blockBegin"] = "failed";
        builder.failures["exprForAllBegin"] = "failed";
    }
    int result = 0;
    try {
        if (part == QAMO::PART_PROPERTY && propertyLanguage) {
            result = QAMO::parsePropertyString(text.c_str(), &builder);
        } else {
            result = QAMO::parseText(text.c_str(), &builder, newSyntax, part, "/nta");
        }
    } catch (const QAMO::TypeException&) {
        fail("a scanner error left the parse");
    }
    // The entry points fold the parser's codes 1 and 2 into -1, so neither may show up here.
    if (result != 0 && result != -1) fail("unexpected result");
    // Checked after the return, because constructs still open when parsing stops are abandoned
    // during the entry point's cleanup.
    if (!builder.open.empty()) fail("a construct was left open");
    return 0;
}
