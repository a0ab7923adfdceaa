#include "bench/diagonal_and_priority_models.h"

namespace shape_models {

std::string diagonalGuard(int clocks, bool bothDirections) {
    std::string guard;
    for (int i = 0; i < clocks; ++i) {
        for (int j = 0; j < clocks; ++j) {
            if (i == j || (!bothDirections && i > j)) continue;
            if (!guard.empty()) guard += " &amp;&amp; ";
            guard += "c[" + std::to_string(i) + "] - c[" + std::to_string(j) + "] &lt;= 3";
        }
    }
    return "<nta><declaration>clock c[" + std::to_string(clocks) +
           "];</declaration><template><name>P</name>"
           "<location id='a'><name>a</name></location><location id='b'><name>b</name></location>"
           "<init ref='a'/><transition><source ref='a'/><target ref='b'/>"
           "<label kind='guard'>" +
           guard + "</label></transition></template><system>system P;</system></nta>";
}

std::string priorityChain(int processes, bool clockEach) {
    std::string instances;
    std::string order;
    for (int k = 0; k < processes; ++k) {
        std::string name("Q");
        name += std::to_string(k);
        instances += name + " = T();\n";
        if (k > 0) order += " &lt; ";
        order += name;
    }
    return std::string("<nta><template><name>T</name>") +
           (clockEach ? "<declaration>clock x;</declaration>" : "") +
           "<location id='a'><name>a</name></location><location id='b'><name>b</name></location>"
           "<init ref='a'/><transition><source ref='a'/><target ref='b'/></transition>"
           "</template><system>" +
           instances + "system " + order + ";</system></nta>";
}

}  // namespace shape_models
