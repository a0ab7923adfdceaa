#ifndef TESSEL_BASE_STACK_ROOM_H
#define TESSEL_BASE_STACK_ROOM_H

// Commands run on a stack of a fixed size that the server maps whole when it
// starts (server/main.cpp), whatever stack limit it was started under: a
// stack that grows as calls go deeper can meet that limit, or memory the heap
// took meanwhile, and end the process by a signal. Most recursions are
// bounded by what they walk (the parser's stack bounds how deep a text
// nests, the type limit how deep a type does, the formula limit how large a
// state formula is), and the stack holds the deepest of them. A recursion
// that no such limit bounds checks the room left instead: the levels a clock
// difference diagram tests along one path grow with the clock pairs a
// model's guards and invariants constrain.

#include <cstddef>
#include <new>

namespace base {

// The lowest address a checked recursion may reach; null (the default, and
// in programs that take no stack of their own) checks nothing.
extern const char* stackFloor;

// Checked recursions throw std::bad_alloc once they reach within `margin`
// bytes of `lowest`, the lowest byte of the room taken: the margin holds the
// leaf calls below the last checked frame and the unwinding.
void setStackFloor(const void* lowest, std::size_t margin);

// Throws std::bad_alloc, like any other memory a command cannot have, when
// the caller's frame lies below the floor.
inline void checkStackRoom() {
    if (static_cast<const char*>(__builtin_frame_address(0)) < stackFloor) [[unlikely]] {
        throw std::bad_alloc();
    }
}

}  // namespace base

#endif
