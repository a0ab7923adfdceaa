#include <malloc.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>

#include "base/stack_room.h"
#include "dbm/dbm_pool.h"
#include "model/parser/unicode_data.h"
#include "model/parser/xml_memory.h"
#include "server/checker_environment.h"
#include "server/command_loop.h"
#include "server/server_state.h"

namespace {

// Commands run on a stack of this size, mapped whole at the start whatever
// stack limit the server was started under. The limits of the input (the
// parser's stack, the nesting of types, a state formula's parts) bound how
// deep a command's calls go, and they do not shrink with the stack limit:
// the deepest such calls (a type nested to its limit, read inside a text
// nested as deep as the parser allows) take about half of it. A recursion
// that no limit of the input bounds checks the room left instead
// (base/stack_room.h). The sanitizers' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStackRoom = std::size_t{16} << 20;
#else
constexpr std::size_t kStackRoom = std::size_t{1} << 20;
#endif
// What is kept below the last checked frame: the calls it makes and the
// unwinding of the std::bad_alloc it throws.
constexpr std::size_t kStackMargin = kStackRoom / 8;

// Without a greeting the client learns nothing from the output: the reason
// goes to standard error. Nothing here allocates.
[[noreturn]] void cannotStart() {
    static const char message[] = "tessel-server: cannot start: out of memory\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}

// The whole session, on the stack taken for it; `result` receives the exit
// status.
void* serve(void* result) {
#ifdef TESSEL_ICU_DATA_FILE
    QAMO::setUnicodeDataFile(TESSEL_ICU_DATA_FILE);
#endif
    try {
        // Before anything of libxml2 allocates: every later allocation of
        // it, and of the library that converts encodings for it, is seen.
        QAMO::prepareXMLLibraries();
        // The environment is read once, before any command.
        checkerEnvironment();
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        DBMPool::initialise(true);
    } catch (const std::bad_alloc&) {
        cannotStart();
    }
    int status = 0;
    {
        // The model and its checker hold zones: they go before the pools.
        ServerState state;
        try {
            status = serveClient(state, std::cin, std::cout);
        } catch (const std::bad_alloc&) {
            // No room for a command line: nothing was answered yet.
            cannotStart();
        }
    }
    DBMPool::initialise(false);
    *static_cast<int*>(result) = status;
    return nullptr;
}

}  // namespace

int main() {
    // Every query builds its search afresh and frees it at the end: a few
    // megabytes of tables that the next query takes again. Returned to the
    // system in between, each of their pages faults in anew, which costs a
    // short query more than its search. These are the largest values glibc
    // itself moves to as large blocks are freed; set from the start, what a
    // small query costs no longer depends on what came before it.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // The session runs on a thread of its own only for its stack, and takes
    // its memory from the one heap: an arena of the thread's own would
    // reserve 64 MiB of address space.
    mallopt(M_ARENA_MAX, 1);
    // Nothing else reads or writes the standard streams, and the client's
    // text is read a byte at a time: the locks the C library takes on every
    // call once a thread exists cost more than the reading.
    __fsetlocking(stdin, FSETLOCKING_BYCALLER);
    __fsetlocking(stdout, FSETLOCKING_BYCALLER);
    __fsetlocking(stderr, FSETLOCKING_BYCALLER);

    // The process's own stack grows as calls go deeper, up to a limit that
    // can be far below what the input's limits allow, and into address space
    // that the heap may have taken by then: either ends the process by a
    // signal. The session's stack is mapped here instead, whole, where
    // lacking it ends the process with the reason. The page below it is
    // left inaccessible, so that a call that ever went deeper would fault
    // rather than write over other memory.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* const block = mmap(nullptr, page + kStackRoom, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (block == MAP_FAILED) cannotStart();
    if (mprotect(block, page, PROT_NONE) != 0) cannotStart();
    char* const lowest = static_cast<char*>(block) + page;
    base::setStackFloor(lowest, kStackMargin);

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0 ||
        pthread_attr_setstack(&attributes, lowest, kStackRoom) != 0) {
        cannotStart();
    }
    int status = 0;
    pthread_t session;
    if (pthread_create(&session, &attributes, serve, &status) != 0) cannotStart();
    pthread_attr_destroy(&attributes);
    pthread_join(session, nullptr);
    return status;
}
