#include "server/state_text_resync.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "server/state_text_progress.h"

namespace {

struct ResyncCase {
    const char* name;
    // The lines the reader took, the last of them refused when `refused`;
    // otherwise the text was given up before any refusal (a set-up or
    // memory that failed).
    std::string taken;
    bool refused;
    // The lines the command loop reads next, and those of them it serves
    // as commands.
    std::string coming;
    std::string served;
};

void PrintTo(const ResyncCase& c, std::ostream* out) {
    *out << c.name;
}

class StateTextResyncing : public testing::TestWithParam<ResyncCase> {};

TEST_P(StateTextResyncing, DropsTheRestOfTheTextAndServesWhatFollows) {
    const ResyncCase& c = GetParam();
    StateTextProgress progress;
    std::istringstream taken(c.taken);
    for (std::string line; std::getline(taken, line);) progress.follow(line);
    StateTextResync resync;
    if (c.refused) {
        resync.startAfterRefusal(progress);
    } else {
        resync.startBeforeRefusal(progress);
    }
    std::istringstream coming(c.coming);
    std::string served;
    for (std::string line; std::getline(coming, line);) {
        if (!resync.drops(line)) served += line + "\n";
    }
    EXPECT_EQ(served, c.served);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StateTextResyncing,
    testing::Values(
        // A refused text stops dropping at the first line that cannot be
        // its own, and at its end.
        ResyncCase{"RefusedStopsAtACommandWord", "0\n.\nx\n", true, ".\nversion\n.\n",
                   "version\n.\n"},
        ResyncCase{"RefusedAtItsFirstLine", "x\n", true, ".\nversion\n", "version\n"},
        ResyncCase{"RefusedEndsWithTheText", "0\n.\n.\n0\n1\n", true, ".\n.\n", ".\n"},
        ResyncCase{"RefusedAtItsLastLine", "0\n.\n.\n.\n", true, "0\n", "0\n"},
        ResyncCase{"RefusedWithBlanksSignsAndCarriageReturns", "0\n.\n1\n", true,
                   "\t0\r\n+6\n.\r\n.\n -3\n.\nversion\n", "version\n"},
        // A text given up before the reader refused any line keeps the line
        // the reader would have refused, whatever it holds and wherever it
        // comes, and then stops as a refused text does.
        ResyncCase{"UnreadWithAWordFirst", "", false, "x\n.\nversion\n", "version\n"},
        ResyncCase{"UnreadWithACommandWordFirst", "", false, "version\nversion\n", "version\n"},
        ResyncCase{"UnreadWithAWordInside", "", false,
                   "0\n.\nversion\n0\n6\n.\n.\n1\n0\n.\nversion\n", "version\n"},
        ResyncCase{"UnreadWithAnEmptyLine", "", false, "\n.\n.\n.\nversion\n", "version\n"},
        ResyncCase{"UnreadStopsAtASecondWord", "", false, "0\nx\n.\ny\n.\n", "y\n.\n"},
        ResyncCase{"UnreadEndsWithTheText", "", false, "0\n.\n.\n0\n.\n0\n", "0\n"},
        ResyncCase{"PartlyRead", "0\n.\n", false, "1\nx\n6\n.\n.\n.\nversion\n", "version\n"},
        ResyncCase{"ReadToItsLastLine", "0\n.\n.\n0\n", false, ".\nversion\n", "version\n"}),
    [](const testing::TestParamInfo<ResyncCase>& info) { return std::string(info.param.name); });

}  // namespace
