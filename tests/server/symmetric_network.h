#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A network of two or three alike members of a template whose parameter is
// a scalarset, drawn from a seed, with what symmetry reduction has to keep
// apart: clocks compared with variables (local counters stepped past the
// network's scale, inline or in functions), differences of clocks compared
// with variables in guards and in queries (a local, a global, a cell of a
// global array per element, declared over 5 to 1,200 values or as int), and
// a variable of the scalarset's type that starts at the first element, so
// that the states reached need not be symmetric. Besides random edges, each
// network ends in a few locations of its own where one of these alone
// decides what is reached (two clocks u and t kept for them). Its plain
// twin writes the scalarset as an integer range: searched without
// reduction, it is the reference for every verdict.
struct SymmetricNetwork {
    int members = 2;
    // The document, with the scalarset (`typedef scalar[n] id_t;`) or with
    // its plain twin (`typedef int[0,n-1] id_t;`).
    std::string document(bool scalarset) const;
    // Queries of every kind; each names the members through quantifiers
    // over id_t only, so it reads the same in both documents.
    std::vector<std::string> queries;

    // The document with `@ID@` where the type of the scalarset goes.
    std::string text;
};

SymmetricNetwork drawSymmetricNetwork(std::uint32_t seed);
