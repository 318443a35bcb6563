/*
 * Binds the tests to the unpacking functions linked into the test program. An override passes its
 * arguments on, stores the function's answer in the out parameter and returns true, because a
 * linked function cannot be absent as a DLL's export can.
 */
#include "companions/cvunpack/cvunpack.h"
#include "tests/installer_media/unpack_entries.h"

namespace pellam::test {

namespace {

class StaticEntries : public installer::UnpackEntries {
public:
    bool open(installer::UnpackInput input, int mode, int& result) override {
        result = CvUnpOpen(input, mode);
        return true;
    }
    bool read(unsigned char* buffer, int size, int& result) override {
        result = CvUnpRead(buffer, size);
        return true;
    }
    bool close(int& result) override {
        result = CvUnpClose();
        return true;
    }
    bool lastError(int& code) override {
        code = CvUnpGetError();
        return true;
    }
};

}  // namespace

installer::UnpackEntries& TestUnpackEntries() {
    static StaticEntries entries;
    return entries;
}

}  // namespace pellam::test
