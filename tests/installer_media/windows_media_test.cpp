// The media's Windows side: a library without the entries, and the system's
// drive types.
#include <gtest/gtest.h>

#include "installer/media/system_drives.h"
#include "installer/media/unpack_library.h"

namespace pellam::installer {
namespace {

class EmptySource : public ByteSource {
public:
    int read(unsigned char*, int) override { return 0; }
};

TEST(UnpackLibrary, AModuleWithoutTheEntriesFailsEachCallAsAReadError) {
    UnpackLibrary library;
    // The system module loads but exports none of the unpacking entries, so loading succeeds and
    // the later calls have to fail one by one.
    ASSERT_TRUE(library.loadFrom("kernel32.dll"));
    EmptySource source;
    UnpackingReader reader(library, source);
    EXPECT_FALSE(reader.open());
    unsigned char byte;
    EXPECT_EQ(reader.read(&byte, 1), -1);
    // There is no entry to ask for an error code either, so the reader reports -1.
    EXPECT_EQ(reader.libraryError(), -1);
    EXPECT_EQ(library.allocate(10), nullptr);

    UnpackLibrary missing;
    EXPECT_FALSE(missing.loadFrom("no-such-cvunpack.dll"));
    int result = 0;
    // A library that failed to load answers the same way, with false for a call that could not be
    // made.
    EXPECT_FALSE(missing.read(&byte, 1, result));
}

TEST(UnpackLibrary, LoadOnceKeepsTheLibraryTheRunHolds) {
    // The run's library, held for all its copies: a copy asking for it by
    // name does not load another one (nor the same one again).
    UnpackLibrary held;
    ASSERT_TRUE(held.loadFrom("kernel32.dll"));
    EXPECT_TRUE(held.loadOnce(kUnpackLibraryName));
    int result = 0;
    EXPECT_FALSE(held.close(result)) << "the held module is kernel32, which has no CvUnpClose";
    held.free();
    EXPECT_FALSE(held.loaded());
    EXPECT_TRUE(held.loadOnce(kUnpackLibraryName));
    EXPECT_TRUE(held.close(result));
}

TEST(UnpackLibrary, TheMemoryEntriesAreFound) {
    UnpackLibrary library;
    ASSERT_TRUE(library.load());
    void* block = library.allocate(4096);
    EXPECT_NE(block, nullptr);
    library.release(block);
}

TEST(SystemDrives, TheSystemDriveIsAFixedDisk) {
    SystemDrives drives;
    // Needs a machine whose C: is a fixed disk, as it is in a usual Wine setup.
    EXPECT_EQ(drives.driveType('c'), kDriveFixed);
    EXPECT_EQ(ClassifyDrive(drives, 'c'), kClassFixed);
    DriveSpace space;
    EXPECT_TRUE(drives.driveSpace('c', space));
    EXPECT_GT(space.bytesPerSector, 0u);
}

}  // namespace
}  // namespace pellam::installer
