#ifndef TESSEL_PIPELINE_WHILE_H
#define TESSEL_PIPELINE_WHILE_H

#include <vector>

#include "pipeline/filter.h"

namespace pipeline {

// Offers each item to several sinks in the order they were connected, and
// stops at the first that refuses it. The sinks are not owned.
template <typename T>
class While : public Filter<T, T> {
  public:
    // Appends; connecting a sink twice offers it the item twice.
    void connect(Sink<T>* sink) override { sinks.push_back(sink); }
    // Forgets every sink, so that an owner can wire the element afresh.
    void disconnectAll() { sinks.clear(); }

    // True exactly when every sink took the item (so with no sinks).
    bool put(T* item) override {
        for (Sink<T>* sink : sinks) {
            if (!sink->put(item)) return false;
        }
        return true;
    }

  private:
    std::vector<Sink<T>*> sinks;
};

}  // namespace pipeline

#endif
