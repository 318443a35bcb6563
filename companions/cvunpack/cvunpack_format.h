#pragma once
// What the packing and the unpacking side agree on (README.md).

namespace cvunpack {

// "CVZ1": the stream's first four bytes.
constexpr unsigned char kMagic[4] = {'C', 'V', 'Z', '1'};
constexpr int kMagicLength = 4;
// The unpacked size modulo 2^32, little-endian, after the zlib stream.
constexpr int kTrailerLength = 4;

}  // namespace cvunpack
