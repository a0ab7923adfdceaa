#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/kind.h"
#include "model/position.h"

namespace QAMO {

class expression_t;
class frame_t;
class symbol_t;

/// A counted handle on an immutable type node: a kind, the position it was read
/// from, and labelled children (element and size of an array, fields of a record,
/// parameters of a function, the type under a prefix).  The null handle is the type
/// of kind TYPE_UNKNOWN.  Copies share the node; every change makes a new node.
class type_t {
  public:
    struct child_t;
    struct node_t;

    type_t() noexcept : data(nullptr) {}
    type_t(const type_t& other) noexcept;
    type_t(type_t&& other) noexcept : data(other.data) { other.data = nullptr; }
    type_t& operator=(const type_t& other) noexcept;
    type_t& operator=(type_t&& other) noexcept;
    ~type_t();

    /// Identity of the node, never structure.
    bool operator==(const type_t& other) const { return data == other.data; }
    bool operator!=(const type_t& other) const { return data != other.data; }
    /// Order of creation, so that sets of types iterate the same in every run.
    bool operator<(const type_t& other) const;

    // Queries; those below `isConstraint` need a non-null handle.
    kind_t getKind() const;
    bool unknown() const;
    bool isPrefix() const;
    bool is(kind_t kind) const;
    bool isIntegral() const;
    bool isInvariant() const;
    bool isGuard() const;
    bool isConstraint() const;
    type_t strip() const;
    type_t stripArray() const;

    uint32_t size() const;
    /// Nodes on the longest path from this node down to a leaf: 1 for a type
    /// without children, 0 for the null handle.
    uint32_t depth() const;
    type_t operator[](uint32_t i) const;
    const std::string& getLabel(uint32_t i) const;
    expression_t getExpression() const;
    position_t getPosition() const;

    /// The bound expressions of the first range met along child 0 (this node first);
    /// two empty expressions when there is none.
    std::pair<expression_t, expression_t> getRange() const;
    /// Fields of the record (or symbols of the process) under prefixes, labels and
    /// references.
    const std::string& getRecordLabel(uint32_t i) const;
    uint32_t getRecordSize() const;
    /// The size type of the array under prefixes, labels and references.
    type_t getArraySize() const;
    /// Child i seen through labels and references, this type's prefixes kept.
    type_t getSub(uint32_t i = 0) const;
    /// Index of the first child of `strip()` labelled `name`; -1 when none is.
    int32_t findIndexOf(const std::string& name) const;

    /// A copy in which every expression held anywhere in the type has the symbol
    /// replaced.
    type_t subst(const symbol_t& symbol, const expression_t& expression) const;
    /// A copy in which every TYPE_LABEL named `from` is named `to`.
    type_t rename(const std::string& from, const std::string& to) const;

    std::string toString() const;

    // Creators: each returns a new node; the handles given are shared, not copied.
    static type_t createPrimitive(kind_t kind, position_t position = position_t());
    type_t createLabel(const std::string& name, position_t position = position_t()) const;
    type_t createPrefix(kind_t kind, position_t position = position_t()) const;
    static type_t createTypeDef(const std::string& name, const type_t& type,
                                position_t position = position_t());
    static type_t createArray(const type_t& element, const type_t& size,
                              position_t position = position_t());
    static type_t createRange(const type_t& base, const expression_t& lower,
                              const expression_t& upper, position_t position = position_t());
    static type_t createRecord(const std::vector<type_t>& fields,
                               const std::vector<std::string>& labels,
                               position_t position = position_t());
    /// The same, taking the fields and labels over.
    static type_t createRecord(std::vector<type_t>&& fields, std::vector<std::string>&& labels,
                               position_t position = position_t());
    static type_t createFunction(const type_t& result, const std::vector<type_t>& parameters,
                                 const std::vector<std::string>& names,
                                 position_t position = position_t());
    static type_t createProcess(const frame_t& frame, position_t position = position_t());
    static type_t createInstance(const frame_t& frame, position_t position = position_t());
    type_t createProcessSet(position_t position = position_t()) const;

  private:
    explicit type_t(node_t* node) noexcept : data(node) {}
    static type_t make(kind_t kind, position_t position, uint32_t size);
    // Sets the depth from the children, once they are all in place.
    void measure();

    node_t* data;
};

std::ostream& operator<<(std::ostream& out, const type_t& type);

}  // namespace QAMO

// Users of type_t routinely need the expressions it hands out (range bounds).
#include "model/expression.h"
