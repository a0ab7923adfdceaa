#ifndef TESSEL_PIPELINE_OBSERVABLE_FILTER_H
#define TESSEL_PIPELINE_OBSERVABLE_FILTER_H

#include "pipeline/abstract_filter.h"

namespace pipeline {

// Passes items through and lets an observer veto each one beforehand and
// rewrite the downstream answer afterwards.
template <typename T>
class ObservableFilter : public AbstractFilter<T, T> {
  public:
    class Observer {
      public:
        virtual ~Observer() = default;
        // False drops the item before it reaches the successor.
        virtual bool beforePut(T* item) {
            (void)item;
            return true;
        }
        // Given the successor's answer; returns the filter's answer.
        virtual bool afterPut(bool passed) { return passed; }
    };

    // The observer is not owned. Without one the filter forwards every item
    // and returns its successor's answer.
    explicit ObservableFilter(Observer* observer) : observer(observer) {}

    bool put(T* item) override {
        if (observer == nullptr) return this->next->put(item);
        if (!observer->beforePut(item)) return false;
        const bool passed = this->next->put(item);
        return observer->afterPut(passed);
    }

  protected:
    Observer* observer;
};

}  // namespace pipeline

#endif
