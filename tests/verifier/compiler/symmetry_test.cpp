// Scalarset information collected while compiling, and the symmetry filter
// that brings states into canonical order.

#include <gtest/gtest.h>

#include <utility>

#include "compile_fixture.h"
#include "dbm/bound.h"
#include "pipeline/property_keys.h"
#include "verifier/compiler/symmetry_filter.h"
#include "verifier/model/bug.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/unsupported_model_error.h"
#include "verifier/model/variable_info.h"

namespace compiler_testing {
namespace {

using Pair = SymmetryFilter::Pair;

// Checks what the compiler records about scalarsets and how SymmetryFilter uses it to reorder a
// state. This text leaves id_t undeclared, so each test puts a scalar typedef before it, and the
// size given there sets the number of processes. Filter tests go through Reduction: it compiles
// and wires the filter, place and set shape a state, and run sends it through, changing it in
// place. Variables and clocks are found by name in VariableInfo and ClockInfo, which are shared
// tables and describe the model compiled last.
const char* const kProcesses =
    "process P(const id_t i) { clock y; int[0,5] v; state A, B, C, D; init A; }\n"
    "system P;";

// Records what reaches it.
class Collector : public pipeline::Sink<Pair> {
  public:
    // Stores the pointer and not the pair. The pair is a local of run, so an entry may be followed
    // only until that call returns.
    bool put(Pair* pair) override {
        received.push_back(pair);
        return true;
    }
    std::vector<Pair*> received;
};

// The filter is handed addresses that belong to m. Members are destroyed in reverse order, so m
// must stay declared before filter to outlive it.
struct Reduction {
    CompiledModel m;
    SymmetryFilter filter;
    Collector sink;

    // The filter gets the scalarset records, the system and its sink before initialise is called,
    // so that everything is in place by then.
    explicit Reduction(const std::string& text) : m(compileModel(text)) {
        filter.setProperty(pipeline::KEY_SCALARSET_INFO, &m.compiler->getScalarInfo());
        filter.setProperty(pipeline::KEY_SYSTEM, m.system.get());
        filter.connect(&sink);
        filter.initialise();
    }

    // Entry p is an index into the locations of process p: {3, 1} puts process 0 at its location 3
    // and process 1 at its location 1.
    void place(SymbolicState& state, std::vector<int32_t> numbers) const {
        for (uint32_t p = 0; p < numbers.size(); ++p) {
            state.setLocation(p,
                              m.system->processes[p]->locations[static_cast<size_t>(numbers[p])]);
        }
    }
    // Writes straight into the state's storage without a range check, so the value must fit the
    // declared range, 0 to 5 for v.
    void set(SymbolicState& state, const std::string& name, int32_t value) const {
        state.getVariables()[VariableInfo::ordinary().find(name)] = value;
    }
    void run(SymbolicState& state) {
        Pair pair(&state, ConstEdgeArray::empty);
        EXPECT_TRUE(filter.put(&pair));
        // The same pair must come out, which shows that the filter permutes the given state and
        // does not pass on a copy.
        EXPECT_EQ(sink.received.back(), &pair);
    }
};

// The zone is a flat n by n matrix with row a and column b, holding the bound on a - b. With t(0)
// as b, this is the upper bound of clock a.
dbm_bound_t bound(SymbolicState& state, const std::string& a, const std::string& b) {
    const uint32_t n = region::dimension(state.zone);
    return region::matrix(state.zone)[static_cast<uint32_t>(ClockInfo::find(a)) * n +
                                      static_cast<uint32_t>(ClockInfo::find(b))];
}

TEST(ScalarInfo, RecordsElementsOfProcessesArraysAndVariables) {
    CompiledModel m =
        compileModel("typedef scalar[2] id_t; id_t last; int count[id_t]; clock per[id_t];\n" +
                     std::string(kProcesses));
    const auto& sets = m.compiler->getScalarInfo().getScalarsets();
    ASSERT_EQ(sets.size(), 1u);
    const Scalarset& set = sets.front();
    EXPECT_EQ(set.size, 2);
    // The variable last holds an element as its value, so it is listed for the set as a whole;
    // count[1] and P(1).v belong to one element and are listed there.
    EXPECT_EQ(set.data, std::vector<int32_t>{VariableInfo::ordinary().find("last")});
    const ElementData& second = set.elements.at(1);
    EXPECT_EQ(second.value, 1);
    EXPECT_EQ(second.locations, std::vector<int32_t>{1});
    EXPECT_EQ(second.variables, (std::vector<int32_t>{VariableInfo::ordinary().find("count[1]"),
                                                      VariableInfo::ordinary().find("P(1).v")}));
    EXPECT_EQ(second.clocks,
              (std::vector<int32_t>{ClockInfo::find("per[1]"), ClockInfo::find("P(1).y")}));
    EXPECT_TRUE(m.compiler->hasScalarsets());
}

// Scalarsets are one per type name, and one per unnamed scalarset type.
TEST(ScalarInfo, VariablesOfOneScalarsetShareItsRecord) {
    CompiledModel m = compileModel(
        "typedef scalar[2] id_t; typedef scalar[2] a_t; typedef scalar[3] b_t;\n"
        "a_t x; b_t y; a_t z[2]; scalar[4] u, v; scalar[4] w; b_t last;\n" +
        std::string(kProcesses));
    const VariableInfo& variables = VariableInfo::ordinary();
    std::vector<std::pair<int32_t, std::vector<int32_t>>> found;
    for (const Scalarset& set : m.compiler->getScalarInfo().getScalarsets()) {
        found.emplace_back(set.size, set.data);
    }
    // Records come in order of first use: id_t is declared first but comes last, as only the
    // processes use it. The variables u and v share one type, while w writes scalar[4] anew and
    // gets its own record.
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> expected = {
        {2, {variables.find("x"), variables.find("z[0]"), variables.find("z[1]")}},
        {3, {variables.find("y"), variables.find("last")}},
        {4, {variables.find("u"), variables.find("v")}},
        {4, {variables.find("w")}},
        {2, {}},  // the processes' own id_t
    };
    EXPECT_EQ(found, expected);
}

TEST(SymmetryFilter, LocationsDecideAndTheStateIsPermuted) {
    Reduction r("typedef scalar[2] id_t; id_t last;\n" + std::string(kProcesses));
    StateHolder state(r.m.system->getInitialState());
    state->delay();
    // After the delay both y clocks are unbounded above; resetting one makes the processes' clocks
    // differ, so the swap can be seen in the zone.
    state->assignClock(ClockInfo::find("P(1).y"), 0);
    r.place(*state, {3, 1});
    r.set(*state, "P(0).v", 4);
    r.set(*state, "P(1).v", 2);
    r.set(*state, "last", 0);
    r.run(*state);
    EXPECT_EQ(r.m.locations(state.get()), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(r.m.value(state.get(), "P(0).v"), 2);
    EXPECT_EQ(r.m.value(state.get(), "P(1).v"), 4);
    // The variable named process 0, which moved to place 1, so its value must follow from 0 to 1.
    EXPECT_EQ(r.m.value(state.get(), "last"), 1);
    // The clock that was reset belongs to process 0 now.
    EXPECT_EQ(bound(*state, "P(0).y", "t(0)"), dbm_le(0));
    EXPECT_EQ(bound(*state, "P(1).y", "t(0)"), dbm_infinity);

    // The result is canonical: it passes unchanged.
    StateHolder copy(SymbolicState::clone(state.get()));
    r.run(*state);
    EXPECT_TRUE(state->equal(*copy));
}

TEST(SymmetryFilter, VariablesThenClocksDecideWhenLocationsAreEqual) {
    Reduction r("typedef scalar[3] id_t;\n" + std::string(kProcesses));
    {
        StateHolder state(r.m.system->getInitialState());
        r.set(*state, "P(0).v", 4);
        r.set(*state, "P(1).v", 5);
        r.set(*state, "P(2).v", 1);
        // All three processes are in the same location, so v decides: 4, 5, 1 becomes 1, 4, 5.
        // That takes a rotation of three elements, not one swap.
        r.run(*state);
        EXPECT_EQ(r.m.value(state.get(), "P(0).v"), 1);
        EXPECT_EQ(r.m.value(state.get(), "P(1).v"), 4);
        EXPECT_EQ(r.m.value(state.get(), "P(2).v"), 5);
    }
    {
        StateHolder state(r.m.system->getInitialState());
        state->delay();
        state->assignClock(ClockInfo::find("P(2).y"), 0);
        r.run(*state);
        // Locations and variables are equal here, so the process whose clock was reset comes
        // first, moving from place 2 to place 0.
        EXPECT_EQ(bound(*state, "P(0).y", "t(0)"), dbm_le(0));
        EXPECT_EQ(bound(*state, "P(2).y", "t(0)"), dbm_infinity);
    }
    {
        // Elements equal in everything keep their order.
        StateHolder state(r.m.system->getInitialState());
        StateHolder copy(SymbolicState::clone(state.get()));
        r.run(*state);
        EXPECT_TRUE(state->equal(*copy));
    }
}

TEST(SymmetryFilter, ALocationTableOutOfOrderIsABug) {
    CompiledModel m = compileModel("typedef scalar[2] id_t;\n" + std::string(kProcesses));
    // Exchanges the contents behind two table entries, so each location sits at the other's index.
    // The filter must notice this as soon as it receives the system.
    std::swap(*m.system->locations.at(0), *m.system->locations.at(1));
    SymmetryFilter filter;
    EXPECT_THROW(filter.setProperty(pipeline::KEY_SYSTEM, m.system.get()), Bug);
    // Puts the contents back so that the model is torn down in the order it was built.
    std::swap(*m.system->locations.at(0), *m.system->locations.at(1));
}

// In a process set over a scalarset, in an array indexed by one, or of a
// scalarset type: the model is refused at the meta variable's type.
TEST(ScalarInfo, MetaVariablesUnderAScalarsetAreRefused) {
    for (const auto& [declarations, local] : std::vector<std::pair<std::string, std::string>>{
             {"", "meta int m;"},
             {"meta int g[id_t];", ""},
             {"meta id_t g;", ""},
         }) {
        // Each round compiles another model into the shared tables, so names left by the round
        // before must go first.
        clearTables();
        // The checked model is kept in the test because textAt is needed later to turn the error's
        // position back into source text.
        CheckedModel model =
            checkedModel("typedef scalar[2] id_t; " + declarations +
                         "\nprocess P(const id_t i) { " + local + " state A; init A; }\nsystem P;");
        base::Ref<Compiler> compiler(new Compiler(model.system.get()));
        try {
            compiler->compile();
            ADD_FAILURE() << "compiled";
        } catch (const UnsupportedModelError& error) {
            EXPECT_STREQ(error.what(), "Meta variables are not supported under scalarsets");
            const std::string at = model.textAt(error.getPosition().start, error.getPosition().end);
            // The reported range must start at the type's prefix, not at the name of the variable.
            EXPECT_EQ(at.substr(0, 4), "meta") << at;
        }
    }
}

}  // namespace
}  // namespace compiler_testing
