// The constants of a state's locations, followed from one state to the next,
// must be those computed afresh for its locations, whichever processes moved
// and however many name the same clock (one alone, several or none).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "dbm/max_constants.h"
#include "tests/verifier/filters/pipeline_fixture.h"
#include "verifier/filters/local_lu_constants.h"

namespace {

using namespace filtertest;
using TripleList = LocalLUConstants::TripleList;

constexpr int32_t none = dbm_no_max_constant;

class LocalConstants : public FilterTest {};

TEST_F(LocalConstants, FollowedStatesHaveTheConstantsOfTheirLocations) {
    constexpr int kProcesses = 7;
    constexpr int kLocations = 4;
    ClockInfo::add("z");
    // A clock of each process that no other process's locations name.
    std::vector<uint32_t> own(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
        own[p] =
            static_cast<uint32_t>(ClockInfo::add(std::string("own").append(std::to_string(p))));
    }
    const uint32_t n = ClockInfo::size();
    std::mt19937 random(2512);
    auto uniform = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    NetworkBuilder builder(kProcesses * kLocations);
    std::vector<std::vector<Location*>> places(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
        Process* process = builder.process(std::string("P").append(std::to_string(p)), kLocations);
        for (int l = 0; l < kLocations; ++l) {
            places[p].push_back(builder.location(process, l,
                                                 std::string("L").append(std::to_string(l)), {},
                                                 uniform(0, 5) == 0, uniform(0, 7) == 0));
        }
    }
    base::Ref<System> system = builder.finish();

    // Every list holds the shared triples, some changed (the first process's
    // own clock only by that process), and a few of its own; invariants bound
    // random clocks, and a few are something else.
    const TripleList shared = {{0, 2, 0}, {2, 3, none}, {own[0], 1, 4}};
    // The first process's own clock in its locations: a smaller lower and a
    // larger upper constant than the shared ones, the other way round, both
    // larger, the shared ones.
    constexpr int32_t ownChange[kLocations][2] = {{-1, 2}, {2, -3}, {1, 1}, {0, 0}};
    std::vector<TripleList> lists(system->locations.size());
    for (int p = 0; p < kProcesses; ++p) {
        for (int l = 0; l < kLocations; ++l) {
            Location* location = places[p][l];
            TripleList& list = lists[location->globalIndex];
            for (LocalLUConstants::Triple triple : shared) {
                if (triple.clock == own[0]) {
                    if (p == 0) {
                        triple.lower += ownChange[l][0];
                        triple.upper += ownChange[l][1];
                    }
                    list.push_back(triple);
                    continue;
                }
                if (uniform(0, 2) == 0) triple.lower += uniform(0, 3);
                if (uniform(0, 2) == 0) triple.upper = uniform(0, 6);
                list.push_back(triple);
            }
            for (uint32_t clock = 1; clock < n; ++clock) {
                const bool othersOwn =
                    std::find(own.begin(), own.end(), clock) != own.end() && clock != own[p];
                if (othersOwn) continue;
                if (clock != 2 && uniform(0, 2) == 0) {
                    list.push_back({clock, uniform(0, 1) == 0 ? none : uniform(0, 9),
                                    uniform(0, 1) == 0 ? none : uniform(0, 9)});
                }
                if (uniform(0, 3) == 0) {
                    location->invariantBounds.emplace_back(
                        clock, dbm_bound(uniform(0, 9), uniform(0, 1) == 0));
                }
            }
            location->hasInvariantBounds = uniform(0, 6) != 0;
        }
    }

    LocalLUConstants constants;
    constants.build(*system, lists, shared, n);
    StatePtr state(system->getInitialState());
    for (int step = 0; step < 2000; ++step) {
        const int moves = uniform(0, 9) == 0 ? kProcesses : uniform(0, 2);
        for (int k = 0; k < moves; ++k) {
            const int p = uniform(0, kProcesses - 1);
            state->setLocation(static_cast<uint32_t>(p), places[p][uniform(0, kLocations - 1)]);
        }
        // Followed again (as by the state set after the extrapolation), most
        // often where nothing moved, now and then where something did.
        if (step % 3 == 0) {
            constants.followAgain(*state);
        } else {
            constants.follow(*state);
            if (step % 3 == 1) constants.followAgain(*state);
        }

        std::vector<int32_t> lower(n, none), upper(n, none);
        std::vector<dbm_bound_t> bounds(n, dbm_infinity);
        lower[0] = upper[0] = 0;
        bool urgentOrCommitted = false;
        bool invariantsAreBounds = true;
        for (int p = 0; p < kProcesses; ++p) {
            const Location* location = state->locations()[p];
            for (const auto& triple : lists[location->globalIndex]) {
                lower[triple.clock] = std::max(lower[triple.clock], triple.lower);
                upper[triple.clock] = std::max(upper[triple.clock], triple.upper);
            }
            if (location->hasInvariantBounds) {
                for (const auto& [clock, bound] : location->invariantBounds) {
                    bounds[clock] = std::min(bounds[clock], bound);
                }
            }
            urgentOrCommitted = urgentOrCommitted || location->urgent || location->committed;
            invariantsAreBounds = invariantsAreBounds && location->hasInvariantBounds;
        }
        SCOPED_TRACE(testing::Message() << "step " << step);
        ASSERT_EQ(std::vector<int32_t>(constants.lower(), constants.lower() + n), lower);
        ASSERT_EQ(std::vector<int32_t>(constants.upper(), constants.upper() + n), upper);
        ASSERT_EQ(std::vector<dbm_bound_t>(constants.bounds(), constants.bounds() + n), bounds);
        ASSERT_EQ(constants.someUrgentOrCommitted(), urgentOrCommitted);
        ASSERT_EQ(constants.invariantsAreBounds(), invariantsAreBounds);
    }
}

}  // namespace
