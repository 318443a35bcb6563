#pragma once
// Reads the unpacked bytes of one compressed stream through the entries of
// the unpacking library, which pulls the compressed bytes from an inner
// source through its input callback. The callback's source sits in one
// process-wide slot, so only one compressed stream is open at a time.

#include <cstdint>

#include "core/installer/media/byte_source.h"

namespace pellam::installer {

// The library's input callback: up to `size` compressed bytes into `buffer`;
// the number delivered, 0 at the end of the input, -1 on an error.
using UnpackInput = int (*)(unsigned char* buffer, int size);

// The mode the installer opens every stream with.
constexpr int kUnpackMode = 2;

// The library's entries. Each answers false when its entry cannot be found,
// otherwise the entry's own result in `result`.
class UnpackEntries {
public:
    virtual ~UnpackEntries() = default;
    virtual bool open(UnpackInput input, int mode, int& result) = 0;
    virtual bool read(unsigned char* buffer, int size, int& result) = 0;
    virtual bool close(int& result) = 0;
    virtual bool lastError(int& code) = 0;
};

class UnpackingReader : public ByteSource {
public:
    // Any length of unpacked data.
    static constexpr std::int64_t kAnySize = -1;

    // With an expected size (the unpacked size the package's entry
    // promises), a stream that ends before it or runs past it is a read
    // error, before any byte past it is delivered.
    UnpackingReader(UnpackEntries& entries, ByteSource& input, std::int64_t expectedSize = kAnySize)
        : entries_(entries), input_(input), expected_(expectedSize) {}
    ~UnpackingReader() override { close(); }
    UnpackingReader(const UnpackingReader&) = delete;
    UnpackingReader& operator=(const UnpackingReader&) = delete;

    // Fails when another stream is open, an entry is missing or the library
    // refuses the stream.
    bool open();
    // Unpacked bytes: the number delivered, 0 at the end, -1 on an error
    // (the input's, the library's, or a missing entry).
    int read(unsigned char* buffer, int size) override;
    // False when the library's close failed (or was not found).
    bool close();

    // The library's last error code (-1 when it cannot be asked).
    int libraryError();
    // Whether reading failed because the stream was longer or shorter than expected.
    bool lengthMismatch() const { return mismatch_; }

private:
    UnpackEntries& entries_;
    ByteSource& input_;
    std::int64_t expected_;
    std::int64_t delivered_ = 0;
    bool mismatch_ = false;
    bool open_ = false;
};

}  // namespace pellam::installer
