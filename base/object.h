#ifndef TESSEL_BASE_OBJECT_H
#define TESSEL_BASE_OBJECT_H

// Root of the shared classes of the verifier: an intrusive, single-threaded
// reference count. A new object is unowned (count 0); each holder acquires
// it and releases it when done, and the last release destroys it.

#include <cstdint>
#include <utility>

namespace base {

class Object {
  public:
    Object() = default;
    // A copy is a new object: it starts unowned, whatever the original's count.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    // Called by the last release; deletes the object.
    virtual void destroy() { delete this; }

    void addReference() { ++referenceCount; }
    void removeReference() {
        if (referenceCount-- == 1) destroy();
    }
    int32_t getReferenceCount() const { return referenceCount; }

  private:
    int32_t referenceCount = 0;
};

// The holder protocol; both accept null.
inline void acquire(Object* object) {
    if (object != nullptr) object->addReference();
}

inline void release(Object* object) {
    if (object != nullptr) object->removeReference();
}

// A holder of one reference. Assignment acquires the new object before it
// releases the old one, so assigning an object to its own holder keeps it.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(T* object) : held(object) { acquire(held); }
    Ref(const Ref& other) : held(other.held) { acquire(held); }
    Ref(Ref&& other) noexcept : held(std::exchange(other.held, nullptr)) {}
    template <typename U>
    Ref(const Ref<U>& other) : held(other.get()) {
        acquire(held);
    }
    ~Ref() { release(held); }

    Ref& operator=(T* object) {
        acquire(object);
        T* old = std::exchange(held, object);
        release(old);
        return *this;
    }
    Ref& operator=(const Ref& other) { return *this = other.held; }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(held, std::exchange(other.held, nullptr));
            release(old);
        }
        return *this;
    }

    T* get() const { return held; }
    T* operator->() const { return held; }
    T& operator*() const { return *held; }
    explicit operator bool() const { return held != nullptr; }

  private:
    static void acquire(T* object) { base::acquire(object); }
    static void release(T* object) { base::release(object); }

    T* held = nullptr;
};

}  // namespace base

#endif
