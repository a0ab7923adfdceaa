#pragma once

#include <cstdint>
#include <string>

#include "model/symbol.h"
#include "model/type.h"

namespace QAMO {

/// A counted handle on a scope: symbols in the order of addition, lookup by name
/// (the last symbol added under a name wins) and an optional parent scope.
class frame_t {
  public:
    struct node_t;

    frame_t() noexcept : data(nullptr) {}
    frame_t(const frame_t& other) noexcept;
    frame_t(frame_t&& other) noexcept : data(other.data) { other.data = nullptr; }
    frame_t& operator=(const frame_t& other) noexcept;
    frame_t& operator=(frame_t&& other) noexcept;
    ~frame_t();

    bool operator==(const frame_t& other) const { return data == other.data; }
    bool operator!=(const frame_t& other) const { return data != other.data; }

    bool isNull() const { return data == nullptr; }

    static frame_t createFrame();
    static frame_t createFrame(const frame_t& parent);

    uint32_t getSize() const;
    symbol_t operator[](uint32_t i) const;

    /// Creates a symbol owned by this frame, appends it and maps its non-empty name
    /// to it.  Duplicates are not checked here.
    symbol_t addSymbol(const std::string& name, const type_t& type, void* user = nullptr);
    /// Appends an existing symbol; its creating frame does not change.
    void add(const symbol_t& symbol);
    /// Appends every symbol of the other frame, in order.
    void add(const frame_t& frame);

    /// The index the name maps to in this frame alone; -1 when absent.
    int32_t getIndexOf(const std::string& name) const;
    /// Looks the name up here and then in each enclosing frame; leaves `symbol`
    /// untouched when no frame has it.
    bool resolve(const std::string& name, symbol_t& symbol) const;

    bool hasParent() const;
    /// Throws NoParentException on a root frame.
    frame_t getParent() const;

  private:
    friend class symbol_t;
    explicit frame_t(node_t* node) noexcept;  // adds a reference

    node_t* data;
};

}  // namespace QAMO
