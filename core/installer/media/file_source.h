#pragma once
// The bytes of a whole file, read in blocks: the input of a stand-alone
// compressed file's unpacking.

#include <string>

#include "core/installer/media/byte_source.h"
#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

class FileSource : public ByteSource {
public:
    bool open(const std::string& path);
    int read(unsigned char* buffer, int size) override;
    void close() { file_.close(); }

private:
    OwnedFile file_;
};

}  // namespace pellam::installer
