#pragma once
// The packing side of "cvunpack.dll"'s stream format, for the authoring
// tool: data written in pieces comes out as one compressed stream (magic,
// zlib stream, size trailer) handed to a sink in pieces.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace cvunpack {

class Packer {
public:
    // Takes every piece of the stream; false stops the packing.
    using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;

    explicit Packer(Sink sink, int level = Z_DEFAULT_COMPRESSION);
    ~Packer();
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    bool write(const void* data, std::size_t size);
    // Ends the stream with its trailer; false when the sink refused a piece.
    bool finish();

    std::uint64_t unpackedSize() const { return unpacked_; }
    std::uint64_t packedSize() const { return packed_; }

private:
    bool emit(const unsigned char* data, std::size_t size);
    bool deflateInput(int flush);
    // Nothing more goes into the stream; answers false.
    bool stop();

    Sink sink_;
    z_stream z_{};
    bool ready_ = false;
    bool failed_ = false;
    std::uint64_t unpacked_ = 0;
    std::uint64_t packed_ = 0;
    std::vector<unsigned char> out_;
};

// The whole stream for bytes held in memory.
std::vector<unsigned char> PackBytes(const void* data, std::size_t size, int level = Z_DEFAULT_COMPRESSION);

}  // namespace cvunpack
