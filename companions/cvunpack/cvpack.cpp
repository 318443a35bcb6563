#include "companions/cvunpack/cvpack.h"

#include "companions/cvunpack/cvunpack_format.h"

namespace cvunpack {

namespace {
constexpr std::size_t kOutputSize = 64 * 1024;
// Pieces handed to zlib at once (its counts are 32 bits).
constexpr std::size_t kInputPiece = 1u << 30;
}  // namespace

Packer::Packer(Sink sink, int level) : sink_(std::move(sink)), out_(kOutputSize) {
    ready_ = deflateInit(&z_, level) == Z_OK;
    failed_ = !ready_ || !emit(kMagic, kMagicLength);
}

Packer::~Packer() {
    if (ready_) deflateEnd(&z_);
}

bool Packer::emit(const unsigned char* data, std::size_t size) {
    if (size == 0) return true;
    packed_ += size;
    return sink_(data, size);
}

// A full output buffer may mean deflate holds more, so without Z_FINISH the loop ends only when
// space is left over. If the output ended exactly at the buffer's end, one more round yields
// Z_BUF_ERROR and no bytes, which is harmless.
bool Packer::deflateInput(int flush) {
    for (;;) {
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
        const int result = deflate(&z_, flush);
        if (result == Z_STREAM_ERROR) return false;
        if (!emit(out_.data(), out_.size() - z_.avail_out)) return false;
        if (flush == Z_FINISH ? result == Z_STREAM_END : z_.avail_out != 0) return true;
    }
}

bool Packer::stop() {
    failed_ = true;
    return false;
}

bool Packer::write(const void* data, std::size_t size) {
    if (failed_) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const std::size_t piece = size < kInputPiece ? size : kInputPiece;
        z_.next_in = const_cast<unsigned char*>(bytes);
        z_.avail_in = static_cast<uInt>(piece);
        if (!deflateInput(Z_NO_FLUSH)) return stop();
        unpacked_ += piece;
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool Packer::finish() {
    if (failed_) return false;
    z_.next_in = nullptr;
    z_.avail_in = 0;
    if (!deflateInput(Z_FINISH)) return stop();
    unsigned char trailer[kTrailerLength];
    // Low byte first, modulo 2^32: 70000 (0x11170) gives 70 11 01 00.
    for (int i = 0; i < kTrailerLength; ++i) trailer[i] = static_cast<unsigned char>(unpacked_ >> (8 * i));
    if (!emit(trailer, kTrailerLength)) return stop();
    failed_ = true;  // the stream is complete; nothing more goes into it
    return true;
}

std::vector<unsigned char> PackBytes(const void* data, std::size_t size, int level) {
    std::vector<unsigned char> stream;
    Packer packer(
        [&stream](const unsigned char* piece, std::size_t n) {
            stream.insert(stream.end(), piece, piece + n);
            return true;
        },
        level);
    packer.write(data, size);
    packer.finish();
    return stream;
}

}  // namespace cvunpack
