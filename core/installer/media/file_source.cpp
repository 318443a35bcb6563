/*
 * Delivers a file's bytes in blocks through ByteSource; open must succeed before read gives data.
 */
#include "core/installer/media/file_source.h"

#include <cstdio>

namespace pellam::installer {

bool FileSource::open(const std::string& path) {
    file_ = OwnedFile(path, "rb");
    return static_cast<bool>(file_);
}

int FileSource::read(unsigned char* buffer, int size) {
    if (!file_ || size < 0) return -1;
    const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), file_.get());
    // Bytes read before an error are delivered first; the error flag stays set for a following
    // read that gets none.
    if (got == 0 && std::ferror(file_.get())) return -1;
    return static_cast<int>(got);
}

}  // namespace pellam::installer
