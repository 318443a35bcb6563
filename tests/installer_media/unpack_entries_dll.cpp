#include <gtest/gtest.h>

#include "installer/media/unpack_library.h"
#include "tests/installer_media/unpack_entries.h"

namespace pellam::test {

installer::UnpackEntries& TestUnpackEntries() {
    // By name, as the installer loads it: the program's directory comes first.
    static installer::UnpackLibrary library;
    if (!library.loaded()) {
        EXPECT_TRUE(library.load());
    }
    return library;
}

}  // namespace pellam::test
