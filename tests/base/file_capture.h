#ifndef TESSEL_TESTS_BASE_FILE_CAPTURE_H
#define TESSEL_TESTS_BASE_FILE_CAPTURE_H

#include <cstdio>
#include <string>

namespace base_test {

// Everything written to a temporary FILE stream by one call.
template <typename Write>
std::string writtenToFile(Write write) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return "<no temporary file>";
    write(file);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

}  // namespace base_test

#endif
