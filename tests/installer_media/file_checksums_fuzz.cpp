// The checksum file's reader on arbitrary text: it never reads past its
// input, and whatever it accepts is written back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/installer/media/file_checksums.h"

using namespace pellam::installer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FileChecksums checksums;
    std::string error;
    if (!ParseFileChecksums(text, checksums, error)) {
        if (error.empty() || !checksums.files.empty()) std::abort();
        return 0;
    }
    FileChecksums again;
    if (!ParseFileChecksums(EncodeFileChecksums(checksums), again, error)) std::abort();
    if (again.files != checksums.files) std::abort();
    return 0;
}
