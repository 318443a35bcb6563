#pragma once
// "install.crc": the CRC-32 (zlib's) of every packaged file, written by the
// authoring tool beside the install script on the first disk, so that the
// installer can tell a damaged medium from a good one without any change to
// the packages or the script. It finds damage, not tampering.
//
// A text file, every line ended by CR LF (LF alone is read too):
//
//   CRC32 1
//   files 2
//   1a2b3c4d 1234 1a2b3c4d 1234 readme.txt
//   0f1e2d3c 20000000 99aabbcc 812345 big.bin
//
// the format and its version, the number of files, then one line per
// packaged-file entry of the script's build, in its order: the CRC-32 and
// size of the file as installed (unpacked), the CRC-32 and size of its bytes
// on the disks (the same for a file stored as it is), and its name. CRCs are
// eight hexadecimal digits, sizes decimal; the name is the rest of the line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/installer/media/disk_map.h"

namespace pellam::installer {

inline constexpr char kChecksumFileName[] = "install.crc";
// Larger is no checksum file of this format: one line a file stays far below.
inline constexpr std::size_t kChecksumFileLimit = 16 * 1024 * 1024;

struct FileChecksum {
    std::uint32_t installedCrc = 0;
    std::uint32_t installedSize = 0;
    std::uint32_t storedCrc = 0;
    std::uint32_t storedSize = 0;
    std::string fileName;

    bool operator==(const FileChecksum& other) const {
        return installedCrc == other.installedCrc && installedSize == other.installedSize &&
               storedCrc == other.storedCrc && storedSize == other.storedSize && fileName == other.fileName;
    }
};

struct FileChecksums {
    std::vector<FileChecksum> files;
};

std::string EncodeFileChecksums(const FileChecksums& checksums);

// False with the reason ("line 3: ...") in `error`; `checksums` is then empty.
bool ParseFileChecksums(std::string_view text, FileChecksums& checksums, std::string& error);

// Whether the checksums are those of `map`'s files: one per entry, in its
// order, with the entry's name and sizes. False with the first difference.
bool ChecksumsMatchDiskMap(const FileChecksums& checksums, const DiskMap& map, std::string& error);

// The CRC-32 and count of bytes seen so far.
class ChecksumTally {
public:
    void add(const unsigned char* data, std::size_t size);
    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }
    // Whether what was seen is `size` bytes with CRC `crc`.
    bool matches(std::uint32_t crc, std::uint32_t size) const { return crc_ == crc && size_ == size; }

private:
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
};

}  // namespace pellam::installer
