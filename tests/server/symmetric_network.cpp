#include "tests/server/symmetric_network.h"

#include <algorithm>
#include <sstream>

#include "tests/server/random_draw.h"
#include "tests/server/session_text.h"

namespace {

// What one network draws before its edges: the declarations and the
// values its stores may take.
struct Shape {
    // The declared type of the counters and bound variables: a range of 5
    // to 1,200 values, or plain int.
    std::string type;
    int top = 0;  // the largest value the declaration holds
    // The values stores put into counters and bound variables: a few, so
    // that the discrete part stays small.
    std::vector<int> palette;
    // A value past the network's scale (256) that the counter c may be set
    // to, or -1. Differences of clocks are then compared with the other
    // bound variables only: large constants on differences make for a great
    // many zones.
    int large = -1;
    bool owner = false;
    bool global = false;  // a global bound variable w
    bool cells = false;   // a global array v[id_t], a cell per element
    bool third = false;   // a third local clock z
    bool clock = false;   // a global clock g
    bool functions = false;
    // Only the owner sets its counter past the scale and takes the lead:
    // the others' counters stay small for good.
    bool owned = false;
    int locations = 3;
    // The clock a member's x is compared with in differences: its own y,
    // or, for three members, whose six clocks make the twin's search long,
    // the global clock g that every member resets; as the template and as
    // a query name it.
    std::string y = "y";
    std::string queryY = "P(i).y";
    // Difference guards split zones along every value their bounds meet:
    // more than a couple make the search of three members long. Without
    // any, a search extrapolates by lower and upper bounds instead.
    bool differences = true;
    int differenceGuards = 0;
    // Clocks reset only all together, so that a member's differences stay
    // 0 for good.
    bool paired = false;
};

int storedValue(Draw& draw, const Shape& shape) {
    return shape.palette[static_cast<std::size_t>(
        draw.between(0, static_cast<int>(shape.palette.size()) - 1))];
}

// A variable a member compares one clock with.
std::string boundVariable(Draw& draw, const Shape& shape) {
    const int kind = draw.between(0, 2);
    if (kind == 1 && shape.global) return "w";
    if (kind == 2 && shape.cells) return "v[i]";
    return "c";
}

// A variable a member compares a difference of clocks with.
std::string differenceBound(Draw& draw, const Shape& shape) {
    const std::string bound = boundVariable(draw, shape);
    if (bound != "c" || shape.large < 0) return bound;
    return shape.cells && (!shape.global || draw.chance(50)) ? "v[i]" : "w";
}

std::string localClock(Draw& draw, const Shape& shape) {
    const int pick = draw.between(0, shape.third ? 2 : 1);
    return pick == 0 ? "x" : pick == 1 ? shape.y : "z";
}

std::string clockAtom(Draw& draw, Shape& shape) {
    int kind = draw.between(0, 6);
    if (kind >= 3 && kind <= 5 && (!shape.differences || shape.differenceGuards++ >= 2)) kind = 0;
    const std::string bound =
        kind >= 3 ? differenceBound(draw, shape) : boundVariable(draw, shape);
    switch (kind) {
        case 0:
            return localClock(draw, shape) + " >= " + bound;
        case 1:
            return localClock(draw, shape) + " <= " + bound;
        case 2:
            return localClock(draw, shape) + (draw.chance(50) ? " >= " : " <= ") +
                   std::to_string(draw.between(1, 6));
        case 3:
            return "x - " + shape.y + " >= " + bound;
        case 4:
            return shape.y + " - x <= -" + bound;
        case 5:
            return (shape.third ? "x - z" : "x - " + shape.y) + " > " + bound + " - 3";
        default:
            if (!shape.clock) return "x >= " + bound;
            return draw.chance(50) && shape.differences ? "g - x <= " + differenceBound(draw, shape)
                                   : "g <= " + std::to_string(draw.between(2, 8));
    }
}

std::string dataAtom(Draw& draw, const Shape& shape) {
    if (shape.owner && draw.chance(50)) return draw.chance(70) ? "owner == i" : "owner != i";
    const int k = storedValue(draw, shape);
    switch (draw.between(0, 2)) {
        case 0:
            return "c < " + std::to_string(k + 1);
        case 1:
            return "c == " + std::to_string(k);
        default:
            return "c >= " + std::to_string(k);
    }
}

// The counter set to a value, through its function or inline.
std::string setCounter(Draw& draw, const Shape& shape, int value) {
    if (shape.functions && draw.chance(60)) return "setc(" + std::to_string(value) + ")";
    return "c = " + std::to_string(value);
}

// A store into the bound variable `name`.
std::string store(Draw& draw, const Shape& shape, const std::string& name) {
    if (name != "c") return name + " = " + std::to_string(storedValue(draw, shape));
    if (shape.large >= 0 && !shape.owned && draw.chance(20)) {
        return setCounter(draw, shape, shape.large);
    }
    if (shape.functions && draw.chance(30)) return "stepc()";
    if (draw.chance(35)) {
        // A counter stepped a few times.
        return "c = (c < " + std::to_string(draw.between(2, std::min(6, shape.top))) +
               " ? c + 1 : c)";
    }
    return setCounter(draw, shape, storedValue(draw, shape));
}

std::string update(Draw& draw, const Shape& shape) {
    std::ostringstream out;
    const char* separator = "";
    auto add = [&](const std::string& part) {
        out << separator << part;
        separator = ", ";
    };
    // Clocks are reset together more often than alone, so that their
    // differences stay fixed and difference guards decide reachability.
    int reset = draw.between(0, 5);
    if (shape.paired && reset < 2) reset = 2;
    switch (reset) {
        case 0:
            add("x = 0");
            break;
        case 1:
            add(shape.y + " = 0");
            break;
        case 2:
            add("x = 0, " + shape.y + " = 0");
            if (shape.third) add("z = 0");
            break;
        case 3:
            if (shape.clock && !shape.paired) add("g = 0, x = 0");
            break;
        default:
            break;
    }
    if (draw.chance(55)) add(store(draw, shape, "c"));
    if (shape.global && draw.chance(20)) add(store(draw, shape, "w"));
    if (shape.cells && draw.chance(25)) add(store(draw, shape, "v[i]"));
    if (shape.owner && !shape.owned && draw.chance(30)) add("owner = i");
    return out.str();
}

}  // namespace

std::string SymmetricNetwork::document(bool scalarset) const {
    const std::string type = scalarset ? "scalar[" + std::to_string(members) + "]"
                                       : "int[0," + std::to_string(members - 1) + "]";
    std::string out = text;
    const std::string mark = "@ID@";
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at)) {
        out.replace(at, mark.size(), type);
        at += type.size();
    }
    return out;
}

SymmetricNetwork drawSymmetricNetwork(std::uint32_t seed) {
    Draw draw(seed);
    SymmetricNetwork network;
    // Three members make the twin's search long unless their constants stay
    // small.
    network.members = draw.chance(20) ? 3 : 2;
    const bool small = network.members == 3;
    Shape shape;
    // Half the networks compare differences of clocks in guards; the other
    // half have a variable of the scalarset's type.
    shape.differences = draw.chance(50);
    // Counters past the scale where the twin's search stays short: the
    // owner's counter is set there.
    const int declaration = !shape.differences && !small ? draw.between(1, 3) : draw.between(0, 3);
    // 5 to 1,200 values, or any int.
    const int widths[] = {5, 40 + draw.between(0, 200), 1200};
    if (declaration < 3) {
        shape.top = widths[declaration] - 1;
        shape.type = "int[0," + std::to_string(shape.top) + "]";
    } else {
        shape.top = 1000;
        shape.type = "int";
    }
    shape.palette = {0, draw.between(1, small ? 2 : 4),
                     small ? draw.between(3, 4)
                           : draw.between(std::min(5, shape.top), std::min(12, shape.top))};
    if (shape.top > 256 && !small && (!shape.differences || draw.chance(70))) {
        shape.large = draw.between(257, shape.top);
    }
    shape.owner = !shape.differences || draw.chance(40);
    shape.global = draw.chance(40);
    shape.cells = draw.chance(40);
    if (shape.large >= 0 && !shape.cells) shape.global = true;
    shape.third = !small && shape.large < 0 && draw.chance(30);
    shape.clock = small || (shape.large < 0 && !shape.third && draw.chance(30));
    if (small) shape.y = shape.queryY = "g";
    shape.functions = draw.chance(50);
    shape.locations = small ? 3 : draw.between(3, 4);
    shape.paired = shape.differences && !small && draw.chance(40);

    std::ostringstream model;
    // Networks with difference guards end in two more locations of their
    // own, and those where only the owner moves on in three, with two
    // clocks of their own (below).
    const bool owned = shape.owned = shape.owner && !shape.differences;
    const int initial = draw.chance(70) ? 0 : storedValue(draw, shape);
    model << "<nta><declaration>typedef @ID@ id_t;\n";
    if (shape.owner) model << "id_t owner;\n";
    if (shape.clock) model << "clock g;\n";
    if (shape.global) model << shape.type << " w = " << storedValue(draw, shape) << ";\n";
    if (shape.cells) model << shape.type << " v[id_t];\n";
    model << "</declaration>\n<template><name>P</name><parameter>const id_t i</parameter>"
          << "<declaration>clock x" << (shape.y == "y" ? ", y" : "") << (shape.third ? ", z" : "")
          << (owned || shape.differences ? ", u, t" : "") << ";\n"
          << shape.type << " c = " << initial << ";\n";
    if (shape.functions) {
        model << escaped("void setc(int k) { c = k; }\nvoid stepc() { if (c < " +
                         std::to_string(shape.palette[2]) + ") c = c + 1; }\n");
    }
    model << "</declaration>\n";
    const int held = shape.locations;
    const int owns = held + (shape.differences ? 2 : 0);
    const int locations = owns + (owned ? 3 : 0);
    const bool ownerWaits = owned && draw.chance(50);
    for (int l = 0; l < locations; ++l) {
        model << "<location id=\"l" << l << "\"><name>L" << l << "</name>";
        if (l == owns && ownerWaits) {
            model << "<label kind=\"invariant\">t &lt;= c</label>";
        }
        if (l > 0 && l < shape.locations && draw.chance(30)) {
            const std::string bound = draw.chance(50) || small
                                          ? std::to_string(draw.between(3, small ? 4 : 9))
                                          : boundVariable(draw, shape);
            model << "<label kind=\"invariant\">"
                  << escaped(localClock(draw, shape) + " <= " + bound) << "</label>";
        }
        model << "</location>\n";
    }
    model << "<init ref=\"l0\"/>\n";
    const auto edge = [&model](int source, int target, const std::string& guard,
                               const std::string& assignment) {
        model << "<transition><source ref=\"l" << source << "\"/><target ref=\"l" << target
              << "\"/>";
        if (!guard.empty()) model << "<label kind=\"guard\">" << escaped(guard) << "</label>";
        if (!assignment.empty()) {
            model << "<label kind=\"assignment\">" << escaped(assignment) << "</label>";
        }
        model << "</transition>\n";
    };
    const int edges = shape.locations + draw.between(small ? 0 : 1, small ? 1 : 3);
    for (int e = 0; e < edges; ++e) {
        const int source = e < shape.locations - 1 ? e : draw.between(0, shape.locations - 1);
        const int target = e < shape.locations - 1 ? e + 1 : draw.between(0, shape.locations - 1);
        std::string guard;
        const int atoms = draw.between(0, 2);
        for (int a = 0; a < atoms; ++a) {
            if (!guard.empty()) guard += " && ";
            guard += draw.chance(60) ? clockAtom(draw, shape) : dataAtom(draw, shape);
        }
        edge(source, target, guard, update(draw, shape));
    }
    // Two shapes that random edges rarely make, where a reduced search
    // once answered otherwise than its twin. Clocks reset together, then a
    // guard on their difference that a value set on the way decides.
    // The pair of locations that follows is the members' alone: no other
    // edge enters them and no invariant bounds them. u and t are reset only
    // together, so u - t stays 0 and the value stored on the way in, never
    // 0, alone decides the guard, however far time runs past every
    // constant.
    const int end = shape.locations - 1;
    if (shape.differences) {
        const std::string bound = differenceBound(draw, shape);
        const int from = draw.between(0, end);
        const std::string value =
            std::to_string(shape.palette[static_cast<std::size_t>(draw.between(1, 2))]);
        edge(from, held, "",
             bound == "c" ? setCounter(draw, shape, std::stoi(value)) : bound + " = " + value);
        edge(held, held + 1, draw.chance(50) ? "u - t >= " + bound : "t - u <= -" + bound, "");
    }
    // Only the element that owns moves on, setting its counter, past the
    // scale where it can: the states reached are not symmetric, and a clock
    // then compared with the counter needs the counter's constant. The
    // others' counters keep their initial value; u passes it before it is
    // compared with the counter, so a search that took the owner's counter
    // for one of theirs would forget that u and t are equal. Their own
    // clocks keep the rest of the network's constants away from them.
    if (owned) {
        const int value = shape.large >= 0 ? shape.large : shape.palette.back();
        const int past = initial + draw.between(1, 2);
        edge(0, owns, "owner == i",
             "u = 0, t = 0, " + setCounter(draw, shape, value) +
                 (draw.chance(50) ? ", owner = i" : ""));
        edge(owns, owns + 1, "u >= " + std::to_string(past), "");
        edge(owns + 1, owns + 2, "u >= c && t <= " + std::to_string(past + draw.between(2, 4)),
             "");
    }
    model << "</template><system>system P;</system></nta>\n";
    network.text = model.str();

    // Queries: every location reached by some member, and avoided by all;
    // differences compared with variables (the member's own and a global);
    // deadlock; liveness and leads-to.
    std::vector<std::string>& queries = network.queries;
    const std::string some = "exists (i : id_t) ";
    const std::string all = "forall (i : id_t) ";
    for (int l = 1; l < locations; ++l) {
        const std::string at = "P(i).L" + std::to_string(l);
        queries.push_back("E<> " + some + at);
        if (shape.owner) queries.push_back("E<> " + some + "(" + at + " && owner == i)");
    }
    const std::string last = "P(i).L" + std::to_string(end);
    const std::string own = shape.large < 0 ? "P(i).c" : shape.cells ? "v[i]" : "w";
    queries.push_back("A[] " + all + "!" + last);
    // A difference in a query keeps the search from forgetting differences
    // anywhere: with the owner's large constant that makes for a great many
    // zones.
    if (!owned) {
        queries.push_back("E<> " + some + "(P(i).x - " + shape.queryY + " > " + own + ")");
        queries.push_back("A[] " + all + "(P(i).c < " + std::to_string(draw.between(1, 12)) +
                          " || P(i).x - " + shape.queryY + " <= " + own + ")");
        if (shape.global) {
            queries.push_back("E<> " + some + "(" + shape.queryY + " - P(i).x >= w && P(i).L1)");
        }
    }
    queries.push_back("A[] not deadlock");
    queries.push_back("E<> deadlock");
    queries.push_back("E[] " + all + "!" + last);
    queries.push_back("A<> " + some + "P(i).L1");
    queries.push_back("(" + some + "P(i).L1) --> (" + some + last + ")");
    return network;
}
