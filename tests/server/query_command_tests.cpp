#include "server/query_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/parser/text_positions.h"
#include "server/command_loop.h"
#include "server/server_state.h"

namespace {

std::string serve(ServerState& state, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(serveClient(state, in, out), 0);
    // Without the greeting.
    return out.str().substr(5);
}

const std::string kModel =
    "newXMLSystem2\n<nta><declaration>int k; int a[2]; clock x;\n"
    "int f(int v) { return v + 1; }</declaration><template><name>P</name>"
    "<location id=\"s\"><name>s</name></location><init ref=\"s\"/></template>"
    "<system>system P;</system></nta>\n.\n";

// A query places its text in the model's position table, and its errors
// are recorded there; both go with the query, and the next query's text
// takes the same positions. A session that keeps one model and asks any
// number of queries keeps the table and the count where the model left
// them, and every answer stays what it was the first time.
TEST(QueryCommand, LeavesNoPositionsOrMessagesInTheModel) {
    const std::vector<std::string> queries = {
        "E<> k == 0",
        "A[] forall (i : int[0,3]) k <= i + 5",
        "E<> P.s && x > 1",
        "k == 0 --> f(k) == 1",
        "A<> x > 3",
        "E<> a[k + 5] == 0",
        "E<> k == 1 +",
        "E<> missing == 1",
        "E<> k == 0\nE<> k == 1",
        "\n\nE<> x >= 0 &&\n  k == 0\n",
        "",
    };
    ServerState state;
    ASSERT_EQ(serve(state, kModel).substr(0, 9), "ok\n.\n1\nk ");
    const QAMO::TimedAutomataSystem& model = *state.currentSystem;
    const size_t records = model.positionRecords();
    const uint32_t count = QAMO::positionCount();

    std::vector<std::string> first;
    for (int round = 0; round < 3; ++round) {
        for (size_t q = 0; q < queries.size(); ++q) {
            SCOPED_TRACE(queries[q]);
            const std::string answer = serve(state, "modelCheck\n" + queries[q] + "\n.\n");
            if (round == 0) {
                first.push_back(answer);
            } else {
                EXPECT_EQ(answer, first[q]);
            }
            EXPECT_EQ(model.positionRecords(), records);
            EXPECT_EQ(QAMO::positionCount(), count);
            EXPECT_FALSE(model.hasErrors());
            EXPECT_FALSE(model.hasWarnings());
        }
    }
    EXPECT_EQ(first[0], "ok\nT\n-1 0 \n");
    EXPECT_EQ(first[5], "ok\nE\n-1 0 \n");
    EXPECT_EQ(first[7], "error\nUnknown identifier: missing\n.\n");
}

}  // namespace
