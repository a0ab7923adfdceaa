#include "model/parser/xml_memory.h"

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <unicode/uclean.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "model/parser/xml_utf8_conversion.h"

namespace QAMO {

namespace {

// Each block starts with the size asked for, which a reallocation needs to
// copy the block; the header keeps the block as aligned as malloc's.
constexpr std::size_t kHeader = 16;

// Documents being read on this thread, and whether an allocation of the
// libraries failed while one is.
thread_local int watches = 0;
thread_local bool failure = false;

// The plain operator new, whatever replaces it, so that operator delete
// takes the block back in any build (a sanitizer's nothrow form is its own).
void* newBlock(std::size_t size) {
    if (size > SIZE_MAX - kHeader) return nullptr;
    try {
        return ::operator new(kHeader + size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* allocate(std::size_t size) {
    if (failure) return nullptr;
    void* block = newBlock(size);
    if (block == nullptr) {
        failure = watches > 0;
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return static_cast<unsigned char*>(block) + kHeader;
}

// libxml2 frees an encoding handler only when it has a name: one whose name
// could not be copied would stay allocated for good. While a document is
// read, a copy that fails is therefore this empty text, never released; the
// failure is noted all the same, and the document refused as out of memory.
char failedCopy[1] = {'\0'};

void release(void* memory) {
    if (memory == nullptr || memory == failedCopy) return;
    ::operator delete(static_cast<unsigned char*>(memory) - kHeader);
}

void* reallocate(void* memory, std::size_t size) {
    if (memory == failedCopy) {
        void* moved = allocate(size);
        if (moved != nullptr && size > 0) *static_cast<char*>(moved) = '\0';
        return moved;
    }
    if (memory == nullptr) return allocate(size);
    void* moved = allocate(size);
    if (moved == nullptr) return nullptr;
    std::size_t held;
    std::memcpy(&held, static_cast<unsigned char*>(memory) - kHeader, sizeof held);
    std::memcpy(moved, memory, held < size ? held : size);
    release(memory);
    return moved;
}

char* duplicate(const char* text) {
    const std::size_t length = std::strlen(text) + 1;
    void* copy = allocate(length);
    if (copy == nullptr) {
        if (watches == 0) return nullptr;
        failedCopy[0] = '\0';
        return failedCopy;
    }
    std::memcpy(copy, text, length);
    return static_cast<char*>(copy);
}

void* allocateForUnicode(const void*, std::size_t size) {
    return allocate(size);
}

void* reallocateForUnicode(const void*, void* memory, std::size_t size) {
    return reallocate(memory, size);
}

void releaseForUnicode(const void*, void* memory) {
    release(memory);
}

}  // namespace

void routeUnicodeAllocations() {
    UErrorCode status = U_ZERO_ERROR;
    u_setMemoryFunctions(nullptr, allocateForUnicode, reallocateForUnicode, releaseForUnicode,
                         &status);
}

void prepareXMLLibraries() {
    static const bool prepared = [] {
        xmlMemSetup(release, allocate, reallocate, duplicate);
        routeUnicodeAllocations();
        const XMLAllocationWatch watch;
        xmlInitParser();
        // libxml2 takes itself as initialised whatever failed: what it could
        // not set up (its converter tables) would be missing for good.
        if (watch.failed()) throw std::bad_alloc();
        // So would the C library's table of converters.
        prepareConverters();
        return true;
    }();
    static_cast<void>(prepared);
}

XMLAllocationWatch::XMLAllocationWatch() {
    if (watches++ == 0) failure = false;
}

XMLAllocationWatch::~XMLAllocationWatch() {
    if (--watches == 0) failure = false;
}

bool XMLAllocationWatch::failed() const {
    return failure;
}

void XMLAllocationWatch::noteFailure() {
    failure = true;
}

}  // namespace QAMO
