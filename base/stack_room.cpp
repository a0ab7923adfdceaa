/*
 * Keeps the address below which checkStackRoom throws, margin included.
 */
#include "base/stack_room.h"

namespace base {

const char* stackFloor = nullptr;

void setStackFloor(const void* lowest, std::size_t margin) {
    stackFloor = static_cast<const char*>(lowest) + margin;
}

}  // namespace base
