#ifndef TESSEL_VERIFIER_FILTERS_FILTER_CONFIGURATION_H
#define TESSEL_VERIFIER_FILTERS_FILTER_CONFIGURATION_H

// The registry from which the checkers and the trace replay build their
// pipelines: a filter name (filter_names.h) maps to a factory of a new
// element. A name that is absent, or registered without a factory, yields
// no element, which is how optional stages are switched off. Names are
// copied and ordered by their bytes, so any string of the same text finds
// an entry.

#include <cstddef>
#include <map>
#include <string>

#include "base/object.h"
#include "pipeline/connectable.h"

// A new pipeline element, owned by the caller.
using FilterFactory = pipeline::Connectable* (*)();

class FilterConfiguration : public base::Object {
  public:
    // The twelve default filters, from "normalisation-filter" to
    // "query-filter".
    FilterConfiguration();

    // A new element, or null when the name has no factory.
    pipeline::Connectable* create(const char* name) const;
    // The same converted to the pipeline type the caller needs; an element of
    // another type is destroyed and counts as absent. The result is also
    // stored into `out`.
    template <typename T>
    T* create(const char* name, T*& out) const {
        pipeline::Connectable* element = create(name);
        out = dynamic_cast<T*>(element);
        if (out == nullptr) delete element;
        return out;
    }

    // Registers or replaces the name's factory (null allowed).
    void setFactory(const char* name, FilterFactory factory);
    // Gives `name` the factory `target` has now; both names exist afterwards
    // (with no factory when target had none).
    void alias(const char* name, const char* target);
    // 1 when the name was registered, else 0.
    std::size_t erase(const char* name);
    bool contains(const char* name) const { return factories.count(name) != 0; }

  private:
    std::map<std::string, FilterFactory> factories;
};

using FilterConfigurationRef = base::Ref<FilterConfiguration>;

#endif
