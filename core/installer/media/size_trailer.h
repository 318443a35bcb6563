#pragma once
// A stand-alone compressed file on a disk ends with the size of the file it
// unpacks to: its last four bytes, little-endian.

#include <cstdint>
#include <string>

namespace pellam::installer {

constexpr std::size_t kSizeTrailerLength = 4;

// False when the file cannot be read or is shorter than the trailer.
bool ReadSizeTrailer(const std::string& path, std::uint32_t& unpackedSize);

void EncodeSizeTrailer(std::uint32_t unpackedSize, unsigned char out[kSizeTrailerLength]);
std::uint32_t DecodeSizeTrailer(const unsigned char in[kSizeTrailerLength]);

}  // namespace pellam::installer
