#ifndef TESSEL_VERIFIER_COMPILER_SCALAR_INFO_H
#define TESSEL_VERIFIER_COMPILER_SCALAR_INFO_H

// What symmetry reduction needs to know about the scalarsets of a model,
// collected while the compiler declares variables and instantiates
// processes: each scalarset's size, the integer variables whose values are
// its elements, and per element the processes, variables and clocks that
// were created for it (array cells and process instances indexed by it).
//
// The compiler announces every range it unfolds (array dimensions, free
// process parameters) with pushRange, each index value with pushIndex, and
// every entity it creates on the way; what was created under a value of a
// scalarset range is filed under that element when the range is left.

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "model/type.h"

class Compiler;

struct ElementData {
    // The element's index, 0 to size - 1.
    int32_t value = 0;
    // Process indices, variable indices (positions in the state's variable
    // vector) and clock indices created for this element, in creation order.
    std::vector<int32_t> locations;
    std::vector<int32_t> variables;
    std::vector<int32_t> clocks;
};

struct Scalarset {
    int32_t size = 0;
    QAMO::type_t type;
    // Variables whose values are elements of the scalarset, ascending.
    std::vector<int32_t> data;
    // Element i has value i.
    std::vector<ElementData> elements;
};

class ScalarInfo {
  public:
    explicit ScalarInfo(Compiler* owner);

    // Enters an array dimension or a free process parameter of that type.
    void pushRange(const QAMO::type_t& type);
    void pushIndex(int32_t value);
    void popIndex();
    // Files what was collected under each value of the range being left
    // with the scalarset's elements (nothing for an ordinary range).
    void popRange();

    // A new ordinary variable with its own type and state index.
    void addVariable(const QAMO::type_t& type, int32_t index);
    void addClock(int32_t index);
    void addLocation(int32_t processIndex);
    // Meta variables cannot follow a permutation of elements: one of a
    // scalarset type or inside a scalarset range refuses the model
    // (UnsupportedModelError at the type).
    void addMeta(const QAMO::type_t& type);

    // The record of the type's scalarset, made (with its size evaluated) on
    // first use; null for a type that is not a scalarset. A CompileError at
    // the type when the scalarsets would have more than
    // kDeclarationSizeLimit elements together.
    Scalarset* getScalarset(const QAMO::type_t& type);

    bool isEmpty() const { return scalarsets.empty(); }
    bool hasActiveScalarset() const;
    // In order of first use; the records never move.
    const std::list<Scalarset>& getScalarsets() const { return scalarsets; }

  private:
    // What is collected under the current index of a range level; null for
    // a level that is no scalarset.
    ElementData* entry(size_t level);

    std::vector<int32_t> indexStack;
    std::vector<Scalarset*> rangeStack;
    std::vector<std::map<int32_t, ElementData>> elementStack;
    std::list<Scalarset> scalarsets;
    // Elements of all scalarsets recorded so far.
    uint64_t elementCount = 0;
    // The same records by the name of their type, and by the type itself
    // for those written without a name.
    std::map<std::string, Scalarset*> byName;
    std::map<QAMO::type_t, Scalarset*> byType;
    Compiler* compiler;
};

#endif
