#ifndef TESSEL_PIPELINE_CONNECTABLE_H
#define TESSEL_PIPELINE_CONNECTABLE_H

namespace pipeline {

// What every pipeline member offers. Elements are always deleted through
// this interface, and an element that is reached both as a sink and as a
// source has exactly one Connectable part (it is a virtual base).
//
// A run: setProperty any number of times, connect, initialise once, put the
// input items, finish once, then delete.
class Connectable {
  public:
    virtual ~Connectable() = default;

    // Once per run, after the properties are set and before the first item.
    virtual void initialise() {}
    // After the last item of a run, and by owners before destruction.
    virtual void finish() {}
    // Keys are the shared constants of property_keys.h, recognised by
    // address, never by text; unknown keys are ignored. The value's meaning
    // is fixed by the key.
    virtual void setProperty(const char* key, const void* value) {
        (void)key;
        (void)value;
    }
};

}  // namespace pipeline

#endif
