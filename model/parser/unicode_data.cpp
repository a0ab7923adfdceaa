#include "model/parser/unicode_data.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unicode/uclean.h>
#include <unicode/udata.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "model/parser/xml_memory.h"

namespace QAMO {

namespace {

const char* dataFile = nullptr;
// The mapped data, once the library has it; kept for the program's life,
// as the library keeps using it.
const void* data = nullptr;

bool lackOfMemory(int error) {
    return error == ENOMEM || error == EAGAIN;
}

void noFileAccess() {
    UErrorCode status = U_ZERO_ERROR;
    udata_setFileAccess(UDATA_NO_FILES, &status);
}

}  // namespace

void setUnicodeDataFile(const char* path) {
    dataFile = path;
    noFileAccess();
}

bool provideUnicodeData() {
    if (dataFile == nullptr || data != nullptr) return false;
    const int file = open(dataFile, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        if (lackOfMemory(errno)) throw std::bad_alloc();
        return false;
    }
    struct stat status {};
    void* mapped = MAP_FAILED;
    int error = 0;
    if (fstat(file, &status) == 0 && status.st_size > 0) {
        mapped = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, file,
                      0);
        error = errno;
    }
    close(file);
    if (mapped == MAP_FAILED) {
        if (lackOfMemory(error)) throw std::bad_alloc();
        return false;
    }
    // The library remembers the converters and tables it looked for without
    // the data as missing: reset, it looks again, and takes the mapping as
    // its data. The reset also gives it back the C library's allocator.
    u_cleanup();
    routeUnicodeAllocations();
    noFileAccess();
    UErrorCode result = U_ZERO_ERROR;
    udata_setCommonData(mapped, &result);
    if (U_FAILURE(result)) {
        munmap(mapped, static_cast<size_t>(status.st_size));
        if (result == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
        return false;
    }
    data = mapped;
    return true;
}

}  // namespace QAMO
