#ifndef TESSEL_PIPELINE_COMPOUND_FILTER_H
#define TESSEL_PIPELINE_COMPOUND_FILTER_H

#include "pipeline/abstract_filter.h"
#include "pipeline/connectable_collection.h"

namespace pipeline {

// A filter made of inner elements that it owns. The run calls reach every
// member, newest first; a derived element that reacts to them itself
// overrides them and calls these. Derived elements wire their members.
template <typename In, typename Out>
class CompoundFilter : public AbstractFilter<In, Out> {
  public:
    void initialise() override { members.initialiseAll(); }
    void finish() override { members.finishAll(); }
    void setProperty(const char* key, const void* value) override {
        members.setPropertyAll(key, value);
    }

  protected:
    // Destroyed (members newest first) before the owned adapter sink.
    ConnectableCollection members;
};

}  // namespace pipeline

#endif
