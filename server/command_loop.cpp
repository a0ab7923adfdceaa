#include "server/command_loop.h"

#include <malloc.h>

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "base/data_allocator.h"
#include "server/answer_format.h"
#include "server/build_settings.h"
#include "server/client_input.h"
#include "server/input_error.h"
#include "server/protocol_error.h"
#include "server/server_state.h"

namespace {

void answerOutOfMemory(std::ostream& out) {
    out << "error\nOut of memory. See \n" TESSEL_ISSUE_TRACKER_URL "\nfor more information.\n.\n";
}

}  // namespace

int serveClient(ServerState& state, std::istream& in, std::ostream& out, CommandLookup lookup) {
    // The room for the longest command line comes before the greeting, so
    // reading a line never allocates: memory that runs out can neither cut
    // a line in two, its rest taken for a command, nor be answered for a
    // line of a given-up state text that was to be dropped.
    std::string line;
    line.reserve(kCommandLineLimit);
    out << "ok\n.\n" << std::flush;
    while (!inputEnded(in)) {
        try {
            const LineLength length = readLine(in, kCommandLineLimit, line);
            if (state.stateTextResync.drops(line) || line.empty()) continue;
            // No command is as long as the limit, so an over-long line names
            // none; it has been read to its end.
            const Command* command =
                length == LineLength::Fits ? lookup(line.data(), line.size()) : nullptr;
            if (command == nullptr) {
                // The whole line is shown: a NUL byte in it would end the
                // message there, so it shows as a blank, as a line end does.
                std::replace(line.begin(), line.end(), '\0', ' ');
                throw ProtocolError("%s: Unknown command", line.c_str());
            }
            if (command->handler == nullptr) return 0;
            command->handler(state, in, out);
            out.flush();
        } catch (const ProtocolError& error) {
            writeErrorAnswer(out, error.what());
            out.flush();
        } catch (const InputError& error) {
            writeErrorAnswer(out, error.what());
            out.flush();
        } catch (const std::bad_alloc&) {
            // What the command built (the compilation, its lists and stores,
            // the diagram package's pages) goes before the answer, so that
            // the next command has the memory back; the model stays and is
            // compiled again when a command needs it. The pools its stores
            // gave back would wait for the next search, which may never
            // come: they go back to the system too.
            state.releaseModelChecker();
            DataAllocator::releaseKeptPools();
            malloc_trim(0);
            answerOutOfMemory(out);
            out.flush();
        } catch (const std::logic_error& error) {
            // An internal fault: nothing the client sent can cause it.
            out << "error\nCAUGHT EXCEPTION: ";
            writeOneLine(out, error.what());
            out << "\n.\n" << std::flush;
            return 1;
        } catch (const std::exception& error) {
            // Whatever else a request raises (a document the XML reader cannot
            // read, options the model cannot be checked with, a model beyond
            // the verifier's limits, an initial state that does not exist) is
            // the client's input: answered, and the loop goes on.
            writeErrorAnswer(out, error.what());
            out.flush();
        }
    }
    state.releaseModelChecker();
    return 0;
}
