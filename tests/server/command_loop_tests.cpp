/*
 * Runs serveClient on string streams with a command table of its own, whose handlers fail in
 * chosen ways. The loop greets the client, looks each word up through the function it is given,
 * and turns a handler's exception into an error answer. Protocol, input and memory failures let
 * the session go on, while another exception ends it with status 1. The tests also check what is
 * released: the kept memory pools, which outlive a session, and the checker cached in the state.
 */
#include "server/command_loop.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/data_allocator.h"
#include "server/build_settings.h"
#include "server/input_error.h"
#include "server/protocol_error.h"
#include "server/server_state.h"
#include "tests/server/test_checker.h"

namespace {

// Commands that fail in the ways a real handler can.
void outOfMemory(ServerState&, std::istream&, std::ostream&) {
    throw std::bad_alloc();
}
// A search whose store gives its pool back as the failure unwinds it.
void searchOutOfMemory(ServerState&, std::istream&, std::ostream&) {
    // Destroyed while the exception unwinds, before the code that catches it runs, so a release
    // made there covers this pool too.
    DataAllocator memory;
    memory.allocate(16);
    throw std::bad_alloc();
}
void badInput(ServerState&, std::istream&, std::ostream& out) {
    // Output written before the throw is not taken back; the error answer follows it.
    out << "partial\n";
    throw InputError("Bad query.");
}
void badRequest(ServerState&, std::istream&, std::ostream&) {
    throw ProtocolError("No %s", "way");
}
void internalFault(ServerState&, std::istream&, std::ostream&) {
    throw std::logic_error("broken\ninvariant");
}
void fine(ServerState&, std::istream&, std::ostream& out) {
    out << "ok\n.\n";
}

// Compares the whole word by its length, so a prefix of a name does not match. The table is static
// because the caller keeps using the returned pointer. The quit entry has no handler, which
// differs from the null returned for an unknown word.
const Command* failingCommands(const char* word, std::size_t length) {
    static const Command commands[] = {{"oom", outOfMemory},     {"search-oom", searchOutOfMemory},
                                       {"input", badInput},      {"request", badRequest},
                                       {"fault", internalFault}, {"fine", fine},
                                       {"quit", nullptr}};
    for (const Command& command : commands) {
        if (command.name == std::string_view(word, length)) return &command;
    }
    return nullptr;
}

struct Session {
    std::string output;
    int status;
    std::string unread;
};

Session serve(ServerState& state, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    const int status = serveClient(state, in, out, failingCommands);
    in.clear();
    // Taken after the loop has returned, so unread shows exactly where it stopped reading.
    return {out.str(), status, std::string(std::istreambuf_iterator<char>(in), {})};
}

TEST(CommandLoop, AnswersProtocolInputAndMemoryFailuresAndGoesOn) {
    ServerState state;
    const Session session = serve(state, "request\ninput\noom\nfine\n");
    // The first ok is the greeting, sent before any command. The memory answer keeps its line
    // breaks.
    EXPECT_EQ(session.output,
              "ok\n.\n"
              "error\nNo way\n.\n"
              "partial\nerror\nBad query.\n.\n"
              "error\nOut of memory. See \n" TESSEL_ISSUE_TRACKER_URL
              "\nfor more information.\n.\n"
              "ok\n.\n");
    EXPECT_EQ(session.status, 0);
}

// Pools given back wait for the next search, except after running out of
// memory: then whatever comes next needs the memory.
TEST(CommandLoop, OutOfMemoryReleasesThePoolsKeptForTheNextSearch) {
    {
        DataAllocator finished;
        finished.allocate(DataAllocator::kPoolWords / 2);
    }
    ServerState state;
    // A session without a failure leaves the kept pools alone, so the zero at the end comes from
    // the memory failure and not from the session's end.
    EXPECT_EQ(serve(state, "fine\n").status, 0);
    EXPECT_GT(DataAllocator::keptPoolCount(), 0u);
    const Session session = serve(state, "search-oom\n");
    EXPECT_EQ(session.output, "ok\n.\nerror\nOut of memory. See \n" TESSEL_ISSUE_TRACKER_URL
                              "\nfor more information.\n.\n");
    EXPECT_EQ(DataAllocator::keptPoolCount(), 0u);
}

TEST(CommandLoop, AnyOtherExceptionEndsTheSessionWithStatusOne) {
    ServerState state;
    const Session session = serve(state, "fine\nfault\nfine\n");
    // The fault is still answered, its line break folded into a blank, before the loop gives up
    // with the last command unread.
    EXPECT_EQ(session.output, "ok\n.\nok\n.\nerror\nCAUGHT EXCEPTION: broken invariant\n.\n");
    EXPECT_EQ(session.status, 1);
    EXPECT_EQ(session.unread, "fine\n");
}

TEST(CommandLoop, QuitLeavesTheRestUnread) {
    ServerState state;
    const Session session = serve(state, "quit\nfine\n");
    // Just the greeting: quit itself gets no answer.
    EXPECT_EQ(session.output, "ok\n.\n");
    EXPECT_EQ(session.status, 0);
    EXPECT_EQ(session.unread, "fine\n");
}

TEST(CommandLoop, EndOfInputReleasesTheCachedChecker) {
    ServerState state;
    // This second reference keeps the checker alive after the state lets go, so the final count of
    // 1 is the test's own.
    base::Ref<ModelChecker> held = makeChecker(state);
    state.cachedChecker = held;
    EXPECT_EQ(serve(state, "fine\n").status, 0);
    EXPECT_FALSE(state.cachedChecker);
    EXPECT_EQ(held->getReferenceCount(), 1);
}

}  // namespace
