// libFuzzer target over whole client sessions: the input is what a client
// writes on the server's standard input (models, options, queries, state
// texts), served by the command loop from memory. The first byte chooses
// one of a few small valid models to load before the rest, so that queries
// and simulation steps are reached even when the fuzzed text carries no
// model of its own.
//
// Every session must end as a client can see it end: at "quit" or at the
// end of its input, never with an internal fault (status 1). Afterwards the
// same server state must still load and check a small model exactly as a
// fresh server does, so a fault that leaves the session dead is a finding
// too. Nothing here reads a file or the network.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>

#include "dbm/dbm_pool.h"
#include "server/checker_environment.h"
#include "server/command_loop.h"
#include "server/server_state.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "session_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// Two processes on a shared flag, clocks, an array, a function and a
// synchronisation.
const char* const kMutex = R"(<nta>
<declaration>int[0,2] turn = 0; bool flag[2]; chan go; int f(int a) { return a % 3; }</declaration>
<template><name>P</name><parameter>const int[0,1] id</parameter>
<declaration>clock x;</declaration>
<location id="idle"><name>idle</name></location>
<location id="want"><name>want</name><label kind="invariant">x &lt;= 2</label></location>
<location id="wait"><name>wait</name></location>
<location id="cs"><name>cs</name><urgent/></location>
<init ref="idle"/>
<transition><source ref="idle"/><target ref="want"/><label kind="assignment">flag[id] = true, x = 0</label></transition>
<transition><source ref="want"/><target ref="wait"/><label kind="assignment">turn = f(1 - id)</label></transition>
<transition><source ref="wait"/><target ref="cs"/><label kind="guard">!flag[1-id] || turn == id</label><label kind="synchronisation">go!</label></transition>
<transition><source ref="cs"/><target ref="idle"/><label kind="assignment">flag[id] = false</label></transition>
</template>
<template><name>W</name><location id="w"><name>w</name></location><init ref="w"/>
<transition><source ref="w"/><target ref="w"/><label kind="synchronisation">go?</label></transition>
</template>
<system>P0 = P(0); P1 = P(1); system P0, P1, W;</system>
</nta>
)";

// A deadlock, an invariant that cannot hold after a step, a clock
// difference and a select.
const char* const kDeadlock = R"(<nta>
<declaration>clock x, y; int[0,3] n; meta int m;</declaration>
<template><name>T</name>
<location id="a"><name>a</name><label kind="invariant">x &lt;= 3</label></location>
<location id="b"><name>b</name></location>
<location id="c"><name>c</name><label kind="invariant">x &lt;= 1</label></location>
<location id="d"><name>d</name><committed/></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="select">i : int[0,2]</label><label kind="guard">x &gt;= 2 &amp;&amp; x - y &lt; 1</label><label kind="assignment">n = i, m = m + 1</label></transition>
<transition><source ref="a"/><target ref="c"/><label kind="guard">x &gt;= 2</label></transition>
<transition><source ref="a"/><target ref="d"/><label kind="guard">x &gt; 5</label><label kind="assignment">y = 0</label></transition>
<transition><source ref="d"/><target ref="a"/></transition>
</template>
<system>system T;</system>
</nta>
)";

// A process set over a scalarset, broadcast channels and priorities.
const char* const kScalars = R"(<nta>
<declaration>typedef scalar[2] id_t; broadcast chan tick; urgent chan hurry; chan priority tick &lt; hurry; int[0,4] count;</declaration>
<template><name>Q</name><parameter>const id_t me</parameter>
<declaration>clock z;</declaration>
<location id="s"><name>s</name><label kind="invariant">z &lt;= 4</label></location>
<location id="t"><name>t</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="t"/><label kind="guard">z &gt;= 1 &amp;&amp; count &lt; 4</label><label kind="synchronisation">tick!</label><label kind="assignment">count++, z = 0</label></transition>
<transition><source ref="t"/><target ref="s"/><label kind="synchronisation">tick?</label></transition>
<transition><source ref="t"/><target ref="t"/><label kind="synchronisation">hurry!</label></transition>
</template>
<template><name>H</name><location id="h"><name>h</name></location><init ref="h"/>
<transition><source ref="h"/><target ref="h"/><label kind="synchronisation">hurry?</label></transition>
</template>
<system>system Q, H;</system>
</nta>
)";

const char* const kModels[] = {kMutex, kDeadlock, kScalars};
constexpr std::size_t kModelCount = sizeof kModels / sizeof kModels[0];

std::string loading(const char* model) {
    return std::string("newXMLSystem2\n") + model + ".\n";
}

// Puts every option back, then loads a small model, finds its deadlock with a
// trace and simulates its initial state: one search, kept short, since it
// runs after every input.
std::string checkSession() {
    return "setOptions\norder 0\nreduction 1\nrepresentation 1\nreuse 0\ntrace 1\n"
           "zoneFormat 1\nnormalise 0\nstoreFlag 0\n.\n" +
           loading(kDeadlock) + "modelCheck\nA[] not deadlock\n.\ngetInitialState\nquit\n";
}

std::string serve(ServerState& state, const std::string& input, int& status) {
    std::istringstream in(input);
    std::ostringstream out;
    status = serveClient(state, in, out);
    return out.str();
}

const std::string& freshCheckAnswer() {
    static const std::string answer = [] {
        ServerState state;
        int status = 0;
        std::string text = serve(state, checkSession(), status);
        if (status != 0) fail("the check session fails on a fresh server", text);
        return text;
    }();
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    checkerEnvironment();
    std::srand(1);
    DBMPool::initialise(true);
    freshCheckAnswer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t choice = data[0] % (kModelCount + 1);
    std::string input = choice == 0 ? std::string() : loading(kModels[choice - 1]);
    input.append(reinterpret_cast<const char*>(data + 1), size - 1);

    ServerState state;
    int status = 0;
    const std::string answer = serve(state, input, status);
    if (status != 0) fail("the session ended with an internal fault", answer);

    const std::string check = serve(state, checkSession(), status);
    if (status != 0 || check != freshCheckAnswer()) {
        fail("the session cannot load and check a model afterwards", check);
    }
    return 0;
}
