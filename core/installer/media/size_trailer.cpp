/*
 * Converts an unpacked size to and from its trailer bytes and reads that trailer from the end of a
 * file.
 */
#include "core/installer/media/size_trailer.h"

#include <cstdio>

#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

bool ReadSizeTrailer(const std::string& path, std::uint32_t& unpackedSize) {
    OwnedFile file(path, "rb");
    if (!file) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    // This also catches the -1 of a failed ftell. On failure unpackedSize stays unchanged.
    if (size < static_cast<long>(kSizeTrailerLength)) return false;
    if (std::fseek(file.get(), size - static_cast<long>(kSizeTrailerLength), SEEK_SET) != 0) return false;
    unsigned char bytes[kSizeTrailerLength];
    if (std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes) return false;
    unpackedSize = DecodeSizeTrailer(bytes);
    return true;
}

void EncodeSizeTrailer(std::uint32_t unpackedSize, unsigned char out[kSizeTrailerLength]) {
    // Shifting makes the byte order independent of the machine: 0x12345678 is stored as 78 56 34
    // 12.
    for (std::size_t i = 0; i < kSizeTrailerLength; ++i) out[i] = static_cast<unsigned char>(unpackedSize >> (8 * i));
}

std::uint32_t DecodeSizeTrailer(const unsigned char in[kSizeTrailerLength]) {
    std::uint32_t value = 0;
    // Widened before the shift, since a byte of 0x80 or more moved up by 24 bits doesn't fit a
    // signed int.
    for (std::size_t i = 0; i < kSizeTrailerLength; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace pellam::installer
