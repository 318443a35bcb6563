#include "wedge/pty/io.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace pellam::wedge::pty {

void Print(const char* text) {
    WriteAll(STDERR_FILENO, text, std::strlen(text));
}

void PrintFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so the second pass needs its own copy. Up to 511
    // characters fit in the small buffer beside the terminating zero; 512 or more take the second
    // pass.
    va_copy(copy, args);
    char small[512];
    int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (needed < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(needed) < sizeof small) {
        WriteAll(STDERR_FILENO, small, static_cast<size_t>(needed));
    } else {
        // A long working directory or command name: format it whole.
        std::string big(static_cast<size_t>(needed) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, copy);
        WriteAll(STDERR_FILENO, big.data(), static_cast<size_t>(needed));
    }
    va_end(copy);
}

}  // namespace pellam::wedge::pty
