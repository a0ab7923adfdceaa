#ifndef TESSEL_PIPELINE_GENERATOR_H
#define TESSEL_PIPELINE_GENERATOR_H

#include "pipeline/sink.h"

namespace pipeline {

// Something that emits items into a successor sink.
template <typename T>
class Generator {
  public:
    Generator() = default;
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;
    virtual ~Generator() { delete ownedSink; }

    virtual void connect(Sink<T>* next) = 0;

    // A container element that wires an inner element to itself hands the
    // inner element the adapter sink it created, which then lives and dies
    // with the inner element. Replacing the adapter deletes the previous one.
    void setOwnedSink(Sink<T>* sink) {
        if (sink == ownedSink) return;
        delete ownedSink;
        ownedSink = sink;
    }
    Sink<T>* getOwnedSink() const { return ownedSink; }

  private:
    Sink<T>* ownedSink = nullptr;
};

}  // namespace pipeline

#endif
