#include <alloca.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// The deepest any command's calls go (types nested to their limit, with a
// text nested as deep as the parser allows around them) takes about half of
// this; a deeper recursion that no limit of the input bounds checks the room
// left (base/stack_room.h).
constexpr std::size_t kStackRoom = std::size_t{1} << 20;
// What is kept below the last checked frame: the calls it makes and the
// unwinding of the std::bad_alloc it throws.
constexpr std::size_t kStackMargin = std::size_t{128} << 10;

// Without a greeting the client learns nothing from the output: the reason
// goes to standard error. Nothing here allocates.
[[noreturn]] void cannotStart() {
    static const char message[] = "tessel-server: cannot start: out of memory\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}

void onStackFault(int) {
    cannotStart();
}

// Returns the lowest address reached, as a number: the compiler returns
// null for the address of memory that a function's return frees.
[[gnu::noinline]] std::uintptr_t reachDown(std::size_t bytes) {
    // The lowest byte is enough: the stack grows to take in the address.
    volatile char* lowest = static_cast<volatile char*>(alloca(bytes));
    lowest[0] = 0;
    return reinterpret_cast<std::uintptr_t>(lowest);
}

// The stack grows into the address space as calls go deeper, and keeps
// what it grew to. Under an address-space limit the heap may hold all of
// it by the time a command goes deep, and the stack cannot grow: the
// process would end by a signal. So the stack takes its room at the start,
// where lacking it ends the process with the reason.
void reserveStackRoom() {
#if !defined(__SANITIZE_ADDRESS__)
    std::size_t bytes = kStackRoom;
    rlimit stackLimit{};
    if (getrlimit(RLIMIT_STACK, &stackLimit) == 0 && stackLimit.rlim_cur != RLIM_INFINITY) {
        bytes = std::min<std::size_t>(bytes, stackLimit.rlim_cur / 2);
    }
    // A fault while the stack grows is handled on a stack of its own.
    static char faultStack[1 << 16];
    stack_t alternate{};
    alternate.ss_sp = faultStack;
    alternate.ss_size = sizeof faultStack;
    stack_t previousStack{};
    sigaltstack(&alternate, &previousStack);
    struct sigaction fault {};
    fault.sa_handler = onStackFault;
    fault.sa_flags = SA_ONSTACK;
    sigemptyset(&fault.sa_mask);
    struct sigaction previous {};
    sigaction(SIGSEGV, &fault, &previous);
    const std::uintptr_t lowest = reachDown(bytes);
    sigaction(SIGSEGV, &previous, nullptr);
    sigaltstack(&previousStack, nullptr);
    base::setStackFloor(reinterpret_cast<const void*>(lowest), std::min(kStackMargin, bytes / 4));
#endif
}

}  // namespace

int main() {
    reserveStackRoom();
    // Every query builds its search afresh and frees it at the end: a few
    // megabytes of tables that the next query takes again. Returned to the
    // system in between, each of their pages faults in anew, which costs a
    // short query more than its search. These are the largest values glibc
    // itself moves to as large blocks are freed; set from the start, what a
    // small query costs no longer depends on what came before it.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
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
    return status;
}
