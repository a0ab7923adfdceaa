/*
 * Builds random timed automata networks from a seed and writes them as XML models. The base
 * network is drawn first: processes, clocks, variables and channels, then locations, then edges,
 * each stage using indices into the ones before. Separate passes can then add priorities, a
 * symmetric process set or differences bounded by variables, each with its own stream of draws.
 * The network holds only indices and flags until toXml turns it into text. The order and number of
 * draws decide what a seed means, so an added or moved draw changes the networks.
 */
#include "tests/server/random_network.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "tests/server/random_draw.h"
#include "tests/server/session_text.h"

namespace {

using Network = RandomNetwork;

std::string numbered(const char* prefix, int number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

// Gives the indices of the clocks a process can name: the global ones, with a negative owner, and
// its own. The result can be empty when each clock belongs to another process, so callers test for
// that before drawing from it.
std::vector<int> clocksOf(const Network& network, int process) {
    std::vector<int> seen;
    for (int c = 0; c < static_cast<int>(network.clocks.size()); ++c) {
        const int owner = network.clocks[c].owner;
        if (owner < 0 || owner == process) seen.push_back(c);
    }
    return seen;
}

// Draws one comparison of a clock with a constant, a variable or, as a difference, another clock.
// The list of clocks must not be empty, and the network must already have variables. Invariants
// pass upperOnly, which rules out differences and lower bounds.
Network::ClockConstraint drawClockConstraint(Draw& draw, const Network& network,
                                             const std::vector<int>& clocks, bool upperOnly) {
    Network::ClockConstraint constraint{};
    constraint.clock = clocks[draw.between(0, static_cast<int>(clocks.size()) - 1)];
    constraint.other = -1;
    int bound = network.clocks[constraint.clock].bound;
    // The chance is drawn only if the first two conditions hold, so the number of draws depends on
    // them. The branches exclude each other: a difference drawn here has a constant bound.
    if (!upperOnly && clocks.size() > 1 && draw.chance(15)) {
        // A difference constraint x - y <= c.
        constraint.other = clocks[0] == constraint.clock ? clocks[1] : clocks[0];
        // A difference takes the larger bound of its two clocks: with bounds 2 and 5 the constant
        // comes from 0 to 5.
        bound = std::max(bound, network.clocks[constraint.other].bound);
    } else if (draw.chance(15)) {
        constraint.variable =
            draw.between(0, static_cast<int>(network.variables.size()) - 1);
    }
    // Drawn even if a variable was chosen above; writeClockConstraint then prints the variable and
    // ignores this number.
    constraint.constant = draw.between(0, bound);
    constexpr Network::Comparison kChoices[] = {Network::Comparison::Less,
                                                Network::Comparison::Greater,
                                                Network::Comparison::Equal};
    // Upper bounds and differences are fixed to Less without a draw; the others choose evenly
    // among three comparisons.
    constraint.comparison = upperOnly || constraint.other >= 0 ? Network::Comparison::Less
                                                              : kChoices[draw.between(0, 2)];
    return constraint;
}

void addLocations(Draw& draw, Network& network, int p) {
    Network::Process& process = network.processes[p];
    const std::vector<int> clocks = clocksOf(network, p);
    const int count = draw.between(2, 4);
    for (int l = 0; l < count; ++l) {
        Network::Location location;
        location.name = numbered("L", l);
        // One draw decides both flags, so they cannot be set together: 0 to 7 gives committed, 8
        // to 15 urgent and the remaining 84 values an ordinary location.
        const int kind = draw.between(0, 99);
        location.committed = kind < 8;
        location.urgent = kind >= 8 && kind < 16;
        if (!clocks.empty() && draw.chance(40)) {
            location.invariant.push_back(drawClockConstraint(draw, network, clocks, true));
        }
        process.locations.push_back(location);
    }
}

// Needs the locations of the process and the network's clocks, variables and channels to be
// complete, because edges refer to them by index.
void addEdges(Draw& draw, Network& network, int p) {
    Network::Process& process = network.processes[p];
    const std::vector<int> clocks = clocksOf(network, p);
    const int locations = static_cast<int>(process.locations.size());
    // With three locations there are three to six edges. The first two are 0 to 1 and 1 to 2, a
    // chain that leads from the initial location to the last one.
    const int count = locations + draw.between(0, 3);
    for (int e = 0; e < count; ++e) {
        Network::Edge edge{};
        // Every location but the last gets one edge out first, so most
        // locations take part.
        edge.source = e < locations - 1 ? e : draw.between(0, locations - 1);
        edge.target = e < locations - 1 ? e + 1 : draw.between(0, locations - 1);
        // A channel of -1 marks an internal step, which is written without a synchronisation
        // label.
        edge.channel = -1;
        if (!network.channels.empty() && draw.chance(40)) {
            edge.channel = draw.between(0, static_cast<int>(network.channels.size()) - 1);
            edge.send = draw.chance(50);
        }
        // The modelling language restricts clock guards on synchronising edges. An edge on an
        // urgent channel gets none, nor does the receiver of a broadcast; the sender of a
        // non-urgent broadcast may have one.
        const bool clockGuardAllowed =
            edge.channel < 0 || (!network.channels[edge.channel].urgent &&
                                 (edge.send || !network.channels[edge.channel].broadcast));
        if (!clocks.empty() && clockGuardAllowed && draw.chance(55)) {
            // Two atoms may fall on the same clock and even contradict each other, which leaves an
            // edge that can never fire.
            const int atoms = draw.between(1, 2);
            for (int a = 0; a < atoms; ++a) {
                edge.clockGuard.push_back(drawClockConstraint(draw, network, clocks, false));
            }
        }
        if (draw.chance(40)) {
            const int v = draw.between(0, static_cast<int>(network.variables.size()) - 1);
            constexpr Network::Comparison kChoices[] = {
                Network::Comparison::Less, Network::Comparison::Greater,
                Network::Comparison::Equal, Network::Comparison::Different};
            edge.dataGuard.push_back(
                {v, kChoices[draw.between(0, 3)], draw.between(0, network.variables[v].max)});
        }
        if (!clocks.empty() && draw.chance(40)) {
            edge.resets.push_back(clocks[draw.between(0, static_cast<int>(clocks.size()) - 1)]);
        }
        const int assignments = draw.chance(45) ? draw.between(1, 2) : 0;
        for (int a = 0; a < assignments; ++a) {
            const int variables = static_cast<int>(network.variables.size());
            const int v = draw.between(0, variables - 1);
            const int source = draw.chance(50) ? draw.between(0, variables - 1) : -1;
            // A source of -1 means that the addend alone is assigned. The addend may exceed the
            // variable's maximum here; assignmentText reduces it when the text is written.
            edge.assignments.push_back({v, source, draw.between(0, 3)});
        }
        process.edges.push_back(edge);
    }
}

// A variable takes precedence over a call, and a call over the plain constant. The text contains
// raw comparison signs, so it must be escaped before it goes into XML.
void writeClockConstraint(std::ostream& out, const Network& network,
                          const Network::ClockConstraint& c) {
    out << network.clocks[c.clock].name;
    if (c.other >= 0) out << " - " << network.clocks[c.other].name;
    out << ' ' << comparisonText(c.comparison) << ' ';
    if (c.variable >= 0) {
        out << network.variables[c.variable].name;
    } else if (c.call) {
        out << "bound(" << c.constant << ')';
    } else {
        out << c.constant;
    }
}

// Joins clock and data atoms into one conjunction. The separator is empty until something has been
// written, so no atoms give an empty string, by which toXml knows to leave out the label.
std::string guardText(const Network& network, const Network::Edge& edge) {
    std::ostringstream out;
    const char* separator = "";
    for (const auto& c : edge.clockGuard) {
        out << separator;
        writeClockConstraint(out, network, c);
        separator = " && ";
    }
    for (const auto& c : edge.dataGuard) {
        out << separator << network.variables[c.variable].name << ' '
            << comparisonText(c.comparison) << ' ' << c.constant;
        separator = " && ";
    }
    return out.str();
}

// Writes the resets first and the variable updates after them, separated by commas. Each update
// has one of two forms, a plain assignment or a call of the variable's store function.
std::string assignmentText(const Network& network, const Network::Edge& edge) {
    std::ostringstream out;
    const char* separator = "";
    for (const int c : edge.resets) {
        out << separator << network.clocks[c].name << " = 0";
        separator = ", ";
    }
    for (const auto& a : edge.assignments) {
        const Network::Variable& v = network.variables[a.variable];
        out << separator;
        if (network.storesThroughFunctions) {
            out << "set_" << v.name << '(';
        } else {
            out << v.name << " = ";
            // Subtracting the variable from itself adds zero, so the stored value is the same as
            // without this prefix. The store functions written by writeVariables carry the same
            // prefix in their body.
            if (network.wideVariables) out << v.name << " - " << v.name << " + ";
        }
        if (a.source < 0) {
            // Keeps a constant inside the variable's range: an addend of 3 for a maximum of 1 is
            // written as 3 % 2, which is 1.
            out << a.addend % (v.max + 1);
        } else {
            // The remainder is left for the model to compute, since the source is known only at
            // run time. For a maximum of 2, a source value of 2 and an addend of 3 give 5 % 3 = 2.
            out << '(' << network.variables[a.source].name << " + " << a.addend << ") % "
                << v.max + 1;
        }
        if (network.storesThroughFunctions) out << ')';
        separator = ", ";
    }
    return out.str();
}

// The declarations of the variables (and their store functions) that
// `owner` declares: -1 for the global ones.
void writeVariables(std::ostream& out, const Network& network, int owner) {
    for (const Network::Variable& v : network.variables) {
        if (v.owner != owner) continue;
        if (network.wideVariables) {
            // The wide type replaces the range 0 to max in the declaration, so only the remainders
            // in the assignments keep the value within it.
            out << network.wideType << ' ' << v.name << " = " << v.initial << ";\n";
        } else {
            out << "int[0," << v.max << "] " << v.name << " = " << v.initial << ";\n";
        }
        if (!network.storesThroughFunctions) continue;
        // The function follows its variable directly, so the name it stores to is already
        // declared.
        out << "void set_" << v.name << "(int a) { " << v.name << " = ";
        if (network.wideVariables) out << v.name << " - " << v.name << " + ";
        out << "a; }\n";
    }
}

}  // namespace

std::string comparisonText(RandomNetwork::Comparison comparison) {
    switch (comparison) {
        case RandomNetwork::Comparison::Less:
            // Less and Greater include equality, so no strict comparison is ever written.
            return "<=";
        case RandomNetwork::Comparison::Greater:
            return ">=";
        case RandomNetwork::Comparison::Equal:
            return "==";
        case RandomNetwork::Comparison::Different:
            return "!=";
    }
    return "?";
}

// Draws a network of two or three processes that depends only on the seed and the flag. With
// withoutUrgency the network has exactly two clocks and no urgent channel, urgent location or
// committed location.
RandomNetwork generateRandomNetwork(std::uint32_t seed, bool withoutUrgency) {
    Draw draw(seed);
    Network network;
    const int processes = draw.between(2, 3);
    for (int p = 0; p < processes; ++p) network.processes.push_back({numbered("P", p), {}, {}});

    // The number is drawn even when the flag overrides it, so both modes enter the clock loop at
    // the same point of the stream.
    const int drawnClocks = draw.between(1, 2);
    const int clocks = withoutUrgency ? 2 : drawnClocks;
    for (int c = 0; c < clocks; ++c) {
        const int owner = draw.chance(50) ? -1 : draw.between(0, processes - 1);
        // The prefix shows the scope, x for global and t for local. The index goes on across both,
        // so clock names stay unique in the whole network.
        network.clocks.push_back(
            {numbered(owner < 0 ? "x" : "t", c), owner, draw.between(1, Network::kMaxConstant)});
    }
    const int variables = draw.between(1, 2);
    for (int v = 0; v < variables; ++v) {
        const int max = draw.between(1, 3);
        network.variables.push_back({numbered("v", v), max, draw.between(0, max)});
    }
    const int channels = draw.chance(60) ? draw.between(1, 2) : 0;
    for (int c = 0; c < channels; ++c) {
        const int kind = draw.between(0, 5);  // binary three times as often as the others
        // Of the six kinds, 0 to 2 are plain, 3 is urgent, 4 is broadcast and 5 is both.
        network.channels.push_back({numbered("a", c), kind == 3 || kind == 5, kind >= 4});
    }
    // Has to come before the edges are drawn: addEdges reads the urgent flag to decide whether an
    // edge may have a clock guard.
    if (withoutUrgency) {
        for (Network::Channel& channel : network.channels) channel.urgent = false;
    }
    for (int p = 0; p < processes; ++p) addLocations(draw, network, p);
    if (withoutUrgency) {
        // The flags are cleared after drawing instead of being skipped while drawing, so the
        // sequence of draws in addLocations does not depend on the mode.
        for (Network::Process& process : network.processes) {
            for (Network::Location& location : process.locations) {
                location.committed = location.urgent = false;
            }
        }
    }
    for (int p = 0; p < processes; ++p) addEdges(draw, network, p);
    return network;
}

// Adds priorities to a generated network and reshapes its guards so that the priorities matter. It
// appends to the level lists, so it is meant for a network that has none yet. The seed is mixed
// with a constant to get draws that differ from those of the generator but are still fixed for
// each seed.
void addRandomPriorities(RandomNetwork& network, std::uint32_t seed) {
    Draw draw(seed ^ 0x51ed270bu);
    // 0 process priorities, 1 channel priorities, 2 both.
    const int kind = network.channels.empty() ? 0 : draw.between(0, 2);
    // An empty list of process levels means no process priorities, which is how toXml reads the
    // channel-only kind.
    if (kind != 1) {
        // Levels never fall from one process to the next, so toXml needs to compare only
        // neighbours. Levels 0, 1, 1 become P0 < P1, P2.
        int level = 0;
        for (std::size_t p = 0; p < network.processes.size(); ++p) {
            if (p > 0 && draw.chance(60)) ++level;
            network.processLevels.push_back(level);
        }
        // At least two levels.
        if (level == 0) network.processLevels.back() = 1;
    }
    if (kind != 0) {
        // Holds channel indices, with -1 for the default level. There are always at least two
        // elements after the next step, because a single channel forces the default in, so two
        // levels are possible.
        std::vector<int> elements;
        for (int c = 0; c < static_cast<int>(network.channels.size()); ++c) elements.push_back(c);
        // Internal steps have the default level.
        if (elements.size() < 2 || draw.chance(60)) elements.push_back(-1);
        // Shuffles from the end, swapping each element with one at or before its place, so that
        // the channel order does not decide the priorities.
        for (std::size_t i = elements.size() - 1; i > 0; --i) {
            std::swap(elements[i], elements[draw.between(0, static_cast<int>(i))]);
        }
        network.channelLevels.push_back({elements[0]});
        // Each element joins the current level or opens a higher one. For the shuffled list 1, -1,
        // 0 with no rise at -1, the last element must rise, which gives a1, default < a0.
        for (std::size_t i = 1; i < elements.size(); ++i) {
            // The last element rises when nothing did before it.
            if (network.channelLevels.size() == 1 && i + 1 == elements.size()) {
                network.channelLevels.push_back({});
            } else if (draw.chance(65)) {
                network.channelLevels.push_back({});
            }
            network.channelLevels.back().push_back(elements[i]);
        }
    }
    // A guard that tests a clock from below blocks the edges of lower
    // priority below its constant, which only an upper bound keeps apart:
    // such guards come more often, and so do loops that keep blocking once
    // their clock has passed the constant.
    const bool calls = draw.chance(40);
    for (int p = 0; p < static_cast<int>(network.processes.size()); ++p) {
        Network::Process& process = network.processes[p];
        const std::vector<int> clocks = clocksOf(network, p);
        // A process at the top level blocks every other process.
        const bool top = !network.processLevels.empty() &&
                         network.processLevels[p] == network.processLevels.back();
        if (!clocks.empty() && draw.chance(top ? 90 : 60)) {
            // An internal loop without reset or assignment, guarded by clock >= bound. Once its
            // clock has reached the bound it stays enabled while the process remains there, until
            // the clock is reset.
            Network::Edge loop{};
            loop.source = loop.target =
                draw.between(0, static_cast<int>(process.locations.size()) - 1);
            loop.channel = -1;
            const int clock = clocks[draw.between(0, static_cast<int>(clocks.size()) - 1)];
            loop.clockGuard.push_back(
                {clock, -1, Network::Comparison::Greater, network.clocks[clock].bound});
            process.edges.push_back(loop);
        }
        // The loop added above is among these edges. Its comparison is already Greater, but its
        // constant can still become a call.
        for (Network::Edge& edge : process.edges) {
            for (Network::ClockConstraint& c : edge.clockGuard) {
                // Only single-clock atoms are turned round; a difference stays an upper bound. The
                // chance is drawn last, so atoms that do not qualify use up no draw.
                if (c.other < 0 && c.comparison != Network::Comparison::Greater &&
                    draw.chance(50)) {
                    c.comparison = Network::Comparison::Greater;
                }
                // Only a constant can be wrapped in a call, since an atom with a variable would
                // ignore the flag when written.
                if (calls && c.variable < 0 && draw.chance(30)) c.call = true;
            }
        }
        for (Network::Location& location : process.locations) {
            // Dropping invariants lets clocks grow past the constants of the guards more often.
            // The loop that follows then finds nothing to change.
            if (draw.chance(60)) location.invariant.clear();
            for (Network::ClockConstraint& c : location.invariant) {
                if (calls && c.variable < 0 && draw.chance(30)) c.call = true;
            }
        }
    }
    // Set whenever calls were allowed, even if none was drawn: an unused function does no harm,
    // but a call without its declaration would not load.
    network.declaresBound = calls;
    if (draw.chance(30)) {
        const int set = draw.between(0, static_cast<int>(network.processes.size()) - 1);
        // Two members turn the process into a set, so references to it need an index, such as
        // P1(0).
        network.processes[set].members = 2;
    }
}

// Turns one process of a finished network into a set of two or three interchangeable members, each
// with its own clock and variable, and works both into its existing edges and locations. Edges
// added afterwards would not use them.
void addSymmetricSet(RandomNetwork& network, std::uint32_t seed) {
    Draw draw(seed ^ 0x7f4a7c15u);
    const int p = draw.between(0, static_cast<int>(network.processes.size()) - 1);
    Network::Process& process = network.processes[p];
    process.members = draw.between(2, 3);
    process.scalarset = true;
    // Taken before the push, the size is the index the new clock will have; the same holds for the
    // variable below.
    const int clock = static_cast<int>(network.clocks.size());
    network.clocks.push_back(
        {numbered("c", clock), p, draw.between(1, Network::kMaxConstant)});
    const int variable = static_cast<int>(network.variables.size());
    const int max = draw.between(1, 3);
    // The owner places the declaration inside the template, so each member has its own copy.
    network.variables.push_back({numbered("w", variable), max, draw.between(0, max), p});
    network.wideVariables = true;
    for (Network::Edge& edge : process.edges) {
        if (draw.chance(40)) {
            // From the local itself, from a constant or from another
            // variable the process sees.
            const int kind = draw.between(0, 2);
            // Kind 0 reads the local and kind 1 leaves -1, a constant. Kind 2 draws from all
            // variables, the new one included.
            int source = kind == 0 ? variable : -1;
            if (kind == 2) {
                source = draw.between(0, variable);
                // Another process's local cannot be named in this template, so such a draw falls
                // back to a constant.
                if (network.variables[source].owner >= 0 && source != variable) source = -1;
            }
            edge.assignments.push_back({variable, source, draw.between(0, 3)});
        }
        // The same rule as in addEdges, needed again because the clock is added to edges that
        // already have their channels.
        const bool clockGuardAllowed =
            edge.channel < 0 || (!network.channels[edge.channel].urgent &&
                                 (edge.send || !network.channels[edge.channel].broadcast));
        if (clockGuardAllowed && draw.chance(45)) {
            Network::ClockConstraint c{};
            c.clock = clock;
            c.other = -1;
            c.comparison =
                draw.chance(60) ? Network::Comparison::Greater : Network::Comparison::Less;
            // The bound is the member's own variable, as in c2 >= w1, so it changes as the member
            // runs. The constant stays unused.
            c.variable = variable;
            edge.clockGuard.push_back(c);
        }
        if (draw.chance(35)) edge.resets.push_back(clock);
    }
    for (Network::Location& location : process.locations) {
        // Time cannot pass in committed or urgent locations, so an upper bound on the clock is
        // added only where waiting is possible.
        if (!location.committed && !location.urgent && draw.chance(25)) {
            Network::ClockConstraint c{};
            c.clock = clock;
            c.other = -1;
            c.comparison = Network::Comparison::Less;
            c.variable = variable;
            location.invariant.push_back(c);
        }
    }
}

// A process with one member has no parameter, so its bare name is used and the member number is
// ignored. With several members the result is a form such as P1(0).
std::string RandomNetwork::processReference(int process, int member) const {
    const Process& p = processes[process];
    return p.members > 1 ? p.name + "(" + std::to_string(member) + ")" : p.name;
}

// A global clock needs no prefix; a local one is reached through a member of its owner, as in
// P1(0).t1.
std::string RandomNetwork::clockReference(int clock, int member) const {
    const Clock& c = clocks[clock];
    return c.owner < 0 ? c.name : processReference(c.owner, member) + "." + c.name;
}

// Looks only at guards, which is enough for the networks built here: invariants are drawn as upper
// bounds of single clocks.
bool RandomNetwork::hasDifferenceConstraint() const {
    for (const Process& process : processes) {
        for (const Edge& edge : process.edges) {
            for (const ClockConstraint& c : edge.clockGuard) {
                if (c.other >= 0) return true;
            }
        }
    }
    return false;
}

// Writes global declarations, then one template per process, then the system line. Names are
// declared before they are used: channels come before the priority line that lists them, and bound
// comes before the templates that call it.
std::string RandomNetwork::toXml() const {
    std::ostringstream out;
    out << "<nta>\n<declaration>";
    for (const Process& process : processes) {
        if (process.scalarset) {
            // The scalar type is global because the parameter of the template refers to it by
            // name.
            out << "typedef scalar[" << process.members << "] " << process.name << "_id;\n";
        }
    }
    for (const Clock& c : clocks) {
        if (c.owner < 0) out << "clock " << c.name << ";\n";
    }
    if (timeClock) out << "clock now;\n";
    writeVariables(out, *this, -1);
    for (const Channel& c : channels) {
        out << (c.urgent ? "urgent " : "") << (c.broadcast ? "broadcast " : "") << "chan "
            << c.name << ";\n";
    }
    if (!channelLevels.empty()) {
        out << "chan priority ";
        for (std::size_t level = 0; level < channelLevels.size(); ++level) {
            for (std::size_t i = 0; i < channelLevels[level].size(); ++i) {
                // A comma separates elements of one level and an escaped less-than sign opens the
                // next; the very first element has neither. Levels {0, -1} and {1} give a0,
                // default < a1.
                out << (i > 0 ? ", " : level > 0 ? " &lt; " : "");
                const int c = channelLevels[level][i];
                out << (c < 0 ? "default" : channels[c].name);
            }
        }
        out << ";\n";
    }
    if (declaresBound) {
        // Returns its argument unchanged, so bound(3) in a guard means the same as 3 but reaches
        // the checker as a function call.
        out << "int[0," << kMaxConstant << "] bound(int[0," << kMaxConstant
            << "] k) { return k; }\n";
    }
    out << "</declaration>\n";
    for (int p = 0; p < static_cast<int>(processes.size()); ++p) {
        const Process& process = processes[p];
        out << "<template>\n<name>" << process.name << "</name>\n";
        if (process.scalarset) {
            out << "<parameter>const " << process.name << "_id id</parameter>\n";
        } else if (process.members > 1) {
            // The system line gives no argument for this parameter, so the template stands for one
            // process per value: two members give the range 0 to 1.
            out << "<parameter>const int[0," << process.members - 1 << "] id</parameter>\n";
        }
        out << "<declaration>";
        for (const Clock& c : clocks) {
            if (c.owner == p) out << "clock " << c.name << ";";
        }
        // Collected apart from the output so that the whole text can be escaped at once.
        std::ostringstream locals;
        writeVariables(locals, *this, p);
        out << escaped(locals.str()) << "</declaration>\n";
        for (int l = 0; l < static_cast<int>(process.locations.size()); ++l) {
            const Location& location = process.locations[l];
            // The process index makes the id unique in the document, whereas names such as L1
            // repeat in each template.
            out << "<location id=\"p" << p << "l" << l << "\"><name>" << location.name
                << "</name>";
            if (!location.invariant.empty()) {
                std::ostringstream text;
                const char* separator = "";
                for (const auto& c : location.invariant) {
                    text << separator;
                    writeClockConstraint(text, *this, c);
                    separator = " && ";
                }
                out << "<label kind=\"invariant\">" << escaped(text.str()) << "</label>";
            }
            if (location.committed) out << "<committed/>";
            if (location.urgent) out << "<urgent/>";
            out << "</location>\n";
        }
        // The first location is the initial one, where the chain of edges from addEdges begins.
        out << "<init ref=\"p" << p << "l0\"/>\n";
        for (const Edge& edge : process.edges) {
            out << "<transition><source ref=\"p" << p << "l" << edge.source
                << "\"/><target ref=\"p" << p << "l" << edge.target << "\"/>";
            const std::string guard = guardText(*this, edge);
            if (!guard.empty()) out << "<label kind=\"guard\">" << escaped(guard) << "</label>";
            if (edge.channel >= 0) {
                out << "<label kind=\"synchronisation\">" << channels[edge.channel].name
                    << (edge.send ? "!" : "?") << "</label>";
            }
            const std::string assignment = assignmentText(*this, edge);
            if (!assignment.empty()) {
                out << "<label kind=\"assignment\">" << escaped(assignment) << "</label>";
            }
            out << "</transition>\n";
        }
        out << "</template>\n";
    }
    out << "<system>system";
    for (std::size_t p = 0; p < processes.size(); ++p) {
        // Compares neighbours only, which relies on levels that never fall along the list. Without
        // process levels nothing rises and all names are joined by commas.
        const bool rises =
            p > 0 && !processLevels.empty() && processLevels[p] > processLevels[p - 1];
        out << (p == 0 ? " " : rises ? " &lt; " : ", ") << processes[p].name;
    }
    out << ";</system>\n</nta>\n";
    return out.str();
}

// Replaces the constant of about half the clock differences in guards by a variable, as in x0 - t1
// <= v0. The result tells whether any was changed, so a caller can see that a network had nothing
// to offer.
bool boundDifferencesByVariables(RandomNetwork& network, std::uint32_t seed) {
    Draw draw(seed ^ 0x5bd1e995u);
    bool any = false;
    for (Network::Process& process : network.processes) {
        for (Network::Edge& edge : process.edges) {
            for (Network::ClockConstraint& c : edge.clockGuard) {
                // Atoms on a single clock are passed over without a draw, so only the differences
                // decide how the stream is used.
                if (c.other < 0 || !draw.chance(50)) continue;
                c.variable = draw.between(0, static_cast<int>(network.variables.size()) - 1);
                any = true;
            }
        }
    }
    // Set even if no difference was changed, so the returned value does not tell how the variables
    // are declared.
    network.wideVariables = true;
    return any;
}
