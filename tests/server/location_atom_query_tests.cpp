// Location atoms in queries, where the location's invariant calls a
// function: the call has result slots of its own, which once took the place
// of the location's slot, so that an atom read the call's last result
// instead of the process's location wherever it was not the first operand
// of its formula. Whole sessions of the built tessel-server; each model
// with invariants that call, and the same model without calls, must give
// the same verdicts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/session_text.h"
#include "tests/server/session_verdicts.h"

namespace {

const char* const kServer = TESSEL_SERVER_PATH;

// One process P0 that stays in L0; L1, never reached, has the invariant.
std::string unreachableLocation(const std::string& globals, const std::string& invariant) {
    return "<nta><declaration>" + escaped("clock y; int v; " + globals) +
           "</declaration><template><name>T0</name>"
           "<location id='a'><name>L0</name></location>"
           "<location id='b'><name>L1</name><label kind='invariant'>" +
           escaped(invariant) +
           "</label></location><init ref='a'/></template>"
           "<system>P0 = T0(); system P0;</system></nta>";
}

const std::vector<VerdictCase> kUnreachableCases = {
    {"E<> false || P0.L1", 'F'},
    {"A[] !(false || P0.L1)", 'T'},
    {"E<> P0.L1 || false", 'F'},
    {"A[] !(P0.L1 || false)", 'T'},
    {"E<> (v == 1 && v == 2) || P0.L1", 'F'},
    {"E<> P0.L1 || (v == 1 && v == 2)", 'F'},
    {"E<> (P0.L0 && v == 1) || P0.L1", 'F'},
    {"E<> P0.L1 || (P0.L0 && v == 1)", 'F'},
    {"E<> true || P0.L1", 'T'},
    {"E<> P0.L0 || P0.L1", 'T'},
    {"E<> P0.L1 || P0.L0", 'T'},
    {"E<> P0.L0 && !P0.L1", 'T'},
    {"E<> !P0.L1 && P0.L0", 'T'},
    {"E<> true && P0.L1", 'F'},
    {"E<> P0.L1", 'F'},
    {"A[] !P0.L1", 'T'},
    {"A[] P0.L1 imply false", 'T'},
    {"A[] P0.L0 imply !P0.L1", 'T'},
    {"E<> (v == 0 ? P0.L1 : true)", 'F'},
    {"E<> (P0.L1 ? true : v == 1)", 'F'},
    {"E<> (false || P0.L1) && y > 1", 'F'},
    {"E<> y > 1 && (false || P0.L1)", 'F'},
    {"A<> false || P0.L0", 'T'},
    {"E[] false || P0.L1", 'F'},
    {"P0.L0 --> false || P0.L1", 'F'},
};

// P moves from L0 to L1 between time 1 and 2 and sets v to 1; Q stays in
// M0. Calls stand in invariants and in the guard and update of P's edge.
std::string twoProcesses(const std::string& inv0, const std::string& inv1, const std::string& guard,
                         const std::string& update, const std::string& invM0,
                         const std::string& invM1) {
    auto location = [](const char* id, const char* name, const std::string& invariant) {
        return std::string("<location id='") + id + "'><name>" + name +
               "</name><label kind='invariant'>" + escaped(invariant) + "</label></location>";
    };
    return "<nta><declaration>" +
           escaped("clock y; int v; int g(int k) { return k; } int h() { return v + 4; }") +
           "</declaration><template><name>T1</name>" + location("a", "L0", inv0) +
           location("b", "L1", inv1) +
           "<init ref='a'/><transition><source ref='a'/><target ref='b'/>"
           "<label kind='guard'>" +
           escaped(guard) + "</label><label kind='assignment'>" + escaped(update) +
           "</label></transition></template><template><name>T2</name>" +
           location("c", "M0", invM0) + location("d", "M1", invM1) +
           "<init ref='c'/></template><system>P = T1(); Q = T2(); system P, Q;</system></nta>";
}

const std::vector<VerdictCase> kTwoProcessCases = {
    {"E<> false || P.L1", 'T'},
    {"E<> false || Q.M1", 'F'},
    {"E<> Q.M1 || false", 'F'},
    {"A[] !(false || Q.M1)", 'T'},
    {"E<> (P.L0 && v == 1) || Q.M1", 'F'},
    {"E<> (P.L1 && v == 1) || Q.M1", 'T'},
    {"E<> Q.M1 || (P.L1 && v == 1)", 'T'},
    {"E<> P.L1 && !Q.M1", 'T'},
    {"E<> !Q.M1 && P.L1", 'T'},
    {"E<> !Q.M0", 'F'},
    {"A[] P.L1 imply v == 1", 'T'},
    {"A[] P.L0 imply v == 0", 'T'},
    {"A[] Q.M1 imply false", 'T'},
    {"A[] P.L0 || P.L1", 'T'},
    {"E<> !(P.L0 || P.L1)", 'F'},
    {"A[] (P.L1 ? v == 1 : v == 0)", 'T'},
    {"A[] (Q.M1 ? false : true)", 'T'},
    {"E<> P.L1 && y > 4", 'T'},
    {"E<> P.L1 && y > 5", 'F'},
    {"E<> false || P.L0 && y > 2", 'F'},
    {"E<> Q.M0 && P.L1 && y >= 5", 'T'},
    {"A[] P.L0 imply y <= 2", 'T'},
    {"E<> P.L1 && v == g(1)", 'T'},
    {"A<> false || P.L1", 'T'},
    {"E[] false || P.L0", 'F'},
    {"P.L0 --> false || P.L1", 'T'},
};

// W(id): A's invariant makes 3 - id calls, B's one. Every member stays in A.
const std::string kMembers =
    "<nta><declaration>int[0,2] n = 1;</declaration><template><name>W</name>"
    "<parameter>const int[0,2] id</parameter><declaration>" +
    escaped("clock x; int v = id + 1; int add(int k) { return k + v; }") +
    "</declaration><location id='a'><name>A</name><label kind='invariant'>" +
    escaped("x <= ((forall (i : int[id,2]) add(i) > 0) ? v : 0)") +
    "</label></location><location id='b'><name>B</name><label kind='invariant'>" +
    escaped("x <= add(id)") +
    "</label></location><init ref='a'/></template><system>system W;</system></nta>";

const std::vector<VerdictCase> kMemberCases = {
    {"E<> W(0).A", 'T'},
    {"E<> false || W(1).A", 'T'},
    {"A[] W(1).A && W(2).A", 'T'},
    {"A[] (W(0).A && W(1).A) && !W(2).B", 'T'},
    {"E<> W(0).B", 'F'},
    {"E<> false || W(2).B", 'F'},
    {"E<> (W(0).A && W(1).v == 1) || W(1).B", 'F'},
    {"A[] W(2).A imply W(2).x <= 3", 'T'},
    {"E<> W(2).A && W(2).x > 3", 'F'},
};

TEST(LocationAtomQueries, AnInvariantsCallsDoNotChangeWhatAtomsOfItsLocationSay) {
    const std::string noCall = unreachableLocation("", "y <= 4");
    const std::string callWithArgument =
        unreachableLocation("int g(int k) { return k; }", "y <= g(4)");
    const std::string callWithoutArgument =
        unreachableLocation("int g() { return 4; }", "y <= g()");
    const std::string callReadingVariable =
        unreachableLocation("int h() { return v + 4; }", "y <= h()");
    const std::string twoWithoutCalls =
        twoProcesses("y <= 2", "y <= v + 4", "y >= 1", "v = 1", "y <= 9", "y <= v + 4");
    const std::string twoWithCalls =
        twoProcesses("y <= g(2)", "y <= h()", "y >= g(1)", "v = g(1)", "y <= g(9)", "y <= h()");
    expectVerdictsInOneSession(kServer, {
                                            {noCall, kUnreachableCases},
                                            {callWithArgument, kUnreachableCases},
                                            {callWithoutArgument, kUnreachableCases},
                                            {callReadingVariable, kUnreachableCases},
                                            {twoWithoutCalls, kTwoProcessCases},
                                            {twoWithCalls, kTwoProcessCases},
                                            {kMembers, kMemberCases},
                                        });
}

}  // namespace
