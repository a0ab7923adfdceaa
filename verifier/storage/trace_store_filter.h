#ifndef TESSEL_VERIFIER_STORAGE_TRACE_STORE_FILTER_H
#define TESSEL_VERIFIER_STORAGE_TRACE_STORE_FILTER_H

// Records every transition it forwards in the trace store given as
// "old-quellant:TRACESTORE": the entry (step, the state's trace id) is pushed
// and its id becomes the state's trace id; when the rest of the pipeline
// refuses the item, the entry is taken back (the state keeps the new id).
// Without a store, items pass through unrecorded.

#include "pipeline/abstract_filter.h"
#include "verifier/storage/successor_pair.h"
#include "verifier/storage/trace_store.h"

class TraceStoreFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    static TraceStoreFilter* create() { return new TraceStoreFilter; }

    void setProperty(const char* key, const void* value) override;
    bool put(SuccessorPair* item) override;

    TraceStore* getStore() const { return store.get(); }

  private:
    TraceStoreRef store;
};

#endif
