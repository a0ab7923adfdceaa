#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "model/type.h"

namespace QAMO {

class frame_t;

/// A counted handle on a named, typed entity of a model (variable, clock, channel,
/// function, template, process, location, parameter).  Symbols are created only by
/// `frame_t::addSymbol`.  The user data points at the record that declared the
/// symbol, or is null; it is not owned.
class symbol_t {
  public:
    struct node_t;

    symbol_t() noexcept : data(nullptr) {}
    symbol_t(const symbol_t& other) noexcept;
    symbol_t(symbol_t&& other) noexcept : data(other.data) { other.data = nullptr; }
    symbol_t& operator=(const symbol_t& other) noexcept;
    symbol_t& operator=(symbol_t&& other) noexcept;
    ~symbol_t();

    bool operator==(const symbol_t& other) const { return data == other.data; }
    bool operator!=(const symbol_t& other) const { return data != other.data; }
    /// Order of creation, so that sets of symbols iterate the same in every run.
    bool operator<(const symbol_t& other) const;

    bool isNull() const { return data == nullptr; }
    /// Hash of the symbol's identity, for unordered tables keyed by symbols.
    std::size_t hash() const noexcept { return std::hash<const void*>{}(data); }

    std::string getName() const;
    type_t getType() const;
    void setType(const type_t& type);
    void* getData() const;
    void setData(void* value);
    /// The frame that created the symbol; null once that frame is gone.
    frame_t getFrame() const;

  private:
    friend class frame_t;
    explicit symbol_t(node_t* node) noexcept : data(node) {}

    node_t* data;
};

}  // namespace QAMO

template <>
struct std::hash<QAMO::symbol_t> {
    std::size_t operator()(const QAMO::symbol_t& symbol) const noexcept { return symbol.hash(); }
};
