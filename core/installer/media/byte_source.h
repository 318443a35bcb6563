#pragma once
// A source of bytes read in blocks: the package reader, a plain file, or the
// unpacking reader on top of either.

#include <cstddef>

namespace pellam::installer {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `buffer`: the number delivered, 0 at the end of
    // the data, -1 on an error. `size` is at most INT_MAX.
    virtual int read(unsigned char* buffer, int size) = 0;
};

}  // namespace pellam::installer
