// The debugging dump (TESSEL_DEBUG_VM) and the compile-only layout dump
// (TESSEL_COMPILE_ONLY), text for text.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "verifier/compiler/compile_modes.h"
#include "verifier/compiler/compile_only_rows.h"
#include "verifier/compiler/variable_table.h"

namespace compiler_testing {
namespace {

// Gives six table rows: the added clock t(0), then x, n, c and the locations A and B, at 0 to 5.
// Both dumps below spell out these indices and the code addresses, so a change to this text
// changes both of them.
const char* const kModel =
    "clock x; int[0,3] n; chan c;\n"
    "process P() { state A { x <= 2 }, B; init A;\n"
    "  trans A -> B { guard n < 3; sync c!; assign n++; }; }\n"
    "system P;";

// Scope tree, variable table, byte code.
const char* const kDebugDump = R"(name: '', array: 0 to 0, size: 0, offset: 0, ref: 0, type: unknown
    name: 't(0)', array: 0 to 0, size: 1, offset: 0, ref: 0, type: (clock)
    name: 'x', array: 0 to 0, size: 1, offset: 1, ref: 0, type: (clock)
    name: 'n', array: 0 to 0, size: 1, offset: 2, ref: 0, type: (range (int) "0" "3")
    name: 'c', array: 0 to 0, size: 1, offset: 3, ref: 0, type: (channel)
    name: 'P', array: 0 to 0, size: 2, offset: 4, ref: 0, type: (process A:(location) B:(location))
        name: 'A', array: 0 to 0, size: 1, offset: 0, ref: 0, type: (location)
        name: 'B', array: 0 to 0, size: 1, offset: 1, ref: 0, type: (location)
0:clock:0:t(0)
1:clock:1:x
2:var:0:3:0:0:n
3:const:1
4:location::A
5:location::B

0: 3 2 			lid 2
2: 0 3 			push 3
4: 14 			lt
5: 33 			halt
6: 3 2 			lid 2
8: 0 2 			push 2
10: 3 2 		lid 2
12: 0 1 		push 1
14: 4 			plus
15: 19 			store
16: 27 			pop
17: 33 			halt

)";

// In compile-only mode every compiled constant is a program of its own.
const char* const kLayoutDump = R"(layout
#index:const:value
#index:clock:nr:name
#index:var:min:max:init:nr:name
#index:meta:min:max:init:nr:name
#index:cost
#index:location:flags:name
#index:static:min:max:name
0:clock:0:t(0)
1:clock:1:x
2:var:0:3:0:0:n
3:const:1
4:location::A
5:location::B

instructions
#address: opcode
0: 0 1 			push 1
2: 33 			halt
3: 0 0 			push 0
5: 33 			halt
6: 0 2 			push 2
8: 33 			halt
9: 0 1 			push 1
11: 0 0 		push 0
13: 0 2 		push 2
15: 29 0 		cexpr 0
17: 33 			halt
18: 0 1 		push 1
20: 33 			halt
21: 0 1 		push 1
23: 33 			halt
24: 3 2 		lid 2
26: 0 3 		push 3
28: 14 			lt
29: 33 			halt
30: 0 1 		push 1
32: 33 			halt
33: 3 2 		lid 2
35: 0 2 		push 2
37: 3 2 		lid 2
39: 0 1 		push 1
41: 4 			plus
42: 19 			store
43: 27 			pop
44: 33 			halt
45: 0 1 		push 1
47: 33 			halt

processes
#index:initial:name
0:4:P

locations
#index:process:invariant
4:0:9
5:0:21

edges
#process:source:target:guard:sync:update
0:4:5:24:45:33

expressions
#address:reads:writes:text
0:1::x
6:::2
9:1::x <= 2
18:::1
21:::1
24:2::n < 3
30:::1
33:2:2:n++
45:::c!
)";

// The switches are process-wide, so a test that sets one would change every later compilation in
// the same process. TearDown also runs after a failed assertion, which keeps the tests independent
// of their order.
class Modes : public ::testing::Test {
  protected:
    void TearDown() override {
        debugVM() = false;
        compileOnly() = false;
    }
};

TEST_F(Modes, NeitherDumpWritesNothing) {
    ::testing::internal::CaptureStdout();
    compileModel(kModel);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Outside compile-only mode the program holds just two pieces, each ended by halt: the guard n < 3
// at address 0 and the update n++ at 6.
TEST_F(Modes, DebugDump) {
    debugVM() = true;
    ::testing::internal::CaptureStdout();
    compileModel(kModel);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kDebugDump);
}

// The dump ends the process, so the compilation runs in the child that EXPECT_EXIT starts. The
// child's memory is lost to this test; the text comes back through a file, whose path is fixed
// beforehand so that both sides use the same one.
TEST_F(Modes, CompileOnlyDumpEndsTheProcess) {
    compileOnly() = true;
    const std::string path = ::testing::TempDir() + "compile_only_dump.txt";
    EXPECT_EXIT(
        {
            if (std::freopen(path.c_str(), "w", stdout) == nullptr) std::abort();
            // Rows of a compilation that failed never reach the dump.
            std::string failing = kModel;
            failing.replace(failing.find("n < 3"), 5, "x < 300000000");
            if (compileError(failing) == "compiled") std::abort();
            compileModel(kModel);
        },
        ::testing::ExitedWithCode(0), "");
    // EXPECT_EXIT has waited for the child by now, so the file is complete.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), kLayoutDump);
}

TEST_F(Modes, WithBothOnlyTheDebugDumpIsWrittenAndCompilationReturns) {
    debugVM() = true;
    compileOnly() = true;
    ::testing::internal::CaptureStdout();
    CompiledModel m = compileModel(kModel);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // A match of rfind from position 0 means that the output starts with this text.
    EXPECT_EQ(out.rfind("name: '', array: 0 to 0", 0), 0u);
    EXPECT_EQ(out.find("layout"), std::string::npos);
    // The rows are collected though they are not printed: process 0, from slot 4 to slot 5, with
    // guard, sync and update code at 24, 45 and 33, as in the layout dump.
    EXPECT_EQ(compileOnlyRows().edgeRows, "0:4:5:24:45:33\n");
    EXPECT_EQ(m.system->processes.size(), 1u);
}

// A call in an invariant adds result slots (twice in this mode: the
// invariant is compiled once more for its row); the location rows still
// name the locations' own slots.
TEST_F(Modes, LocationRowsNameTheLocationSlotsWhenInvariantsCall) {
    // With both switches on, compilation returns, so the collected rows can be compared with the
    // variable table.
    debugVM() = true;
    compileOnly() = true;
    ::testing::internal::CaptureStdout();
    CompiledModel m = compileModel(
        "clock x; int g(int k) { return k; }\n"
        "process P() { state A { x <= g(2) }, B { x <= g(3) + g(4) }, C; init A; }\n"
        "system P;");
    ::testing::internal::GetCapturedStdout();
    std::istringstream rows(compileOnlyRows().locationRows);
    std::vector<std::string> named;
    for (std::string row; std::getline(rows, row);) {
        // The conversion stops at the first colon, which leaves the row's leading number, the
        // index into the variable table.
        const uint32_t index = static_cast<uint32_t>(std::stoul(row));
        ASSERT_LT(index, m.compiler->getVariableTable()->size()) << row;
        std::ostringstream cell;
        m.compiler->getVariableTable()->at(index)->print(cell);
        named.push_back(cell.str());
    }
    // Each call adds one slot per compilation of its invariant. A is at 5 and its one call,
    // compiled twice, takes 6 and 7; B is at 8 and its two calls take 9 to 12; C follows at 13.
    EXPECT_EQ(named,
              (std::vector<std::string>{"5:location::A", "8:location::B", "13:location::C"}));
}

}  // namespace
}  // namespace compiler_testing
