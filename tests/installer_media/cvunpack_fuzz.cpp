// The unpacking library on arbitrary input: every stream ends in 0 (after
// its checks) or -1 with an error code, never in a crash, a read past the
// input or a leak. The first byte chooses the sizes of the reads and of the
// input pieces, so that stream boundaries fall everywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "companions/cvunpack/cvunpack.h"

namespace {

const std::uint8_t* g_data = nullptr;
std::size_t g_left = 0;
int g_piece = 1;

int Input(unsigned char* buffer, int size) {
    const std::size_t n = std::min({g_left, static_cast<std::size_t>(size), static_cast<std::size_t>(g_piece)});
    std::memcpy(buffer, g_data, n);
    g_data += n;
    g_left -= n;
    return static_cast<int>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int readSize = 1 + (data[0] & 0x0F) * 613;
    g_piece = 1 + (data[0] >> 4) * 4099;
    g_data = data + 1;
    g_left = size - 1;
    if (CvUnpOpen(&Input, CVUNP_MODE_UNPACK) != 0) std::abort();
    unsigned char* out = new unsigned char[static_cast<std::size_t>(readSize)];
    for (int rounds = 0;; ++rounds) {
        const int n = CvUnpRead(out, readSize);
        if (n > readSize) std::abort();
        if (n < 0) {
            if (CvUnpGetError() == CVUNP_OK) std::abort();
            break;
        }
        if (n == 0) break;
    }
    delete[] out;
    if (CvUnpClose() != 0) std::abort();
    return 0;
}
