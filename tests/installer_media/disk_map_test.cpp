// The disk map built from a build and its project files.
#include <gtest/gtest.h>

#include "core/installer/check/check.h"
#include "core/installer/media/disk_map.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

// The position in this list is the number by which a build's packaged files refer to a project
// file: 0 is a.exe, 1 is b.txt and 2 is c.dll.
std::vector<MediaProjectFile> ProjectFiles() {
    std::vector<MediaProjectFile> files(3);
    files[0].fileName = "a.exe";
    files[0].unpackedSize = 100;
    files[0].storedSize = 100;
    files[1].fileName = "b.txt";
    files[1].compressed = true;
    files[1].unpackedSize = 1000;
    files[1].storedSize = 300;
    files[2].fileName = "c.dll";
    files[2].auxiliary = true;
    files[2].unpackedSize = 5;
    files[2].storedSize = 5;
    return files;
}

// Packages b.txt (reference 1) in two parts from disk 0 at offset 4000, and c.dll (reference 2) in
// one part on disk 1 at offset 70. The a.exe file is left out on purpose, for the test of a file
// that is not packaged.
MediaBuild TwoDiskBuild() {
    MediaBuild build;
    build.packagingMode = 1;
    build.diskLabels = {"Disk one", "Disk two"};
    MediaPackagedFile b{0, 2, 1, 4000, {}};
    b.fileTime.year = 2026;
    build.packagedFiles = {b, {1, 1, 2, 70, {}}};
    return build;
}

TEST(DiskMap, EntriesFollowTheBuildsOrderWithTheirProjectFiles) {
    DiskMap map;
    ASSERT_TRUE(BuildDiskMap(TwoDiskBuild(), ProjectFiles(), map));
    EXPECT_EQ(map.packagingMode, 1);
    EXPECT_EQ(map.diskLabels, (std::vector<std::string>{"Disk one", "Disk two"}));
    ASSERT_EQ(map.entries.size(), 2u);
    const DiskMapEntry& b = map.entries[0];
    EXPECT_EQ(b.fileName, "b.txt");
    EXPECT_EQ(b.diskIndex, 0);
    EXPECT_EQ(b.partCount, 2);
    EXPECT_EQ(b.dataOffset, 4000);
    EXPECT_TRUE(b.compressed);
    EXPECT_FALSE(b.auxiliary);
    // The stored size counts for a compressed file: 300, not the unpacked 1000.
    EXPECT_EQ(b.packagedSize(), 300);
    EXPECT_EQ(b.fileTime.year, 2026);
    EXPECT_TRUE(map.entries[1].auxiliary);
    EXPECT_EQ(map.entries[1].packagedSize(), 5);

    // The lookup goes by project file number, not by position in the map: file 2 is found in entry
    // 1.
    EXPECT_EQ(MapFileEntry(map, 2), &map.entries[1]);
    EXPECT_EQ(MapFileEntry(map, 1), &map.entries[0]);
}

TEST(DiskMap, AFileTheBuildDoesNotPackageIsAnInternalError) {
    test::ScratchDirectory dir;
    // Set before the lookup, because the null result is only half of what is expected: the failed
    // check must also leave a line naming disk_map in this file.
    SetCheckDiagnosticsFile(dir.file("checks.txt"));
    DiskMap map;
    ASSERT_TRUE(BuildDiskMap(TwoDiskBuild(), ProjectFiles(), map));
    EXPECT_EQ(MapFileEntry(map, 0), nullptr);
    SetCheckDiagnosticsFile("");
    EXPECT_NE(test::ReadWholeFile(dir.file("checks.txt")).find("in file disk_map"), std::string::npos);
}

TEST(DiskMap, ImplausibleEntriesFailTheWholeMap) {
    struct Case {
        const char* what;
        MediaPackagedFile entry;
        std::int32_t storedSize;
    };
    // The entry's numbers are disk, part count, project file reference and offset. Reference 3 is
    // just past the three project files. In the last case the entry itself is valid, and the fault
    // is the stored size of -1 given to file 0, to which it refers.
    const Case cases[] = {
        {"reference past the list", {0, 1, 3, 0, {}}, 1},
        {"negative reference", {0, 1, -1, 0, {}}, 1},
        {"no part", {0, 0, 0, 0, {}}, 1},
        {"negative disk", {-1, 1, 0, 0, {}}, 1},
        {"negative offset", {0, 1, 0, -5, {}}, 1},
        {"negative size", {0, 1, 0, 0, {}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MediaBuild build = TwoDiskBuild();
        // The bad entry comes third, after two good ones, so the empty map expected below also
        // shows that entries already accepted are not left behind.
        build.packagedFiles.push_back(c.entry);
        std::vector<MediaProjectFile> files = ProjectFiles();
        files[0].storedSize = c.storedSize;
        DiskMap map;
        map.entries.resize(4);  // a previous map is discarded either way
        EXPECT_FALSE(BuildDiskMap(build, files, map));
        EXPECT_TRUE(map.entries.empty());
        EXPECT_TRUE(map.diskLabels.empty());
    }
}

}  // namespace
}  // namespace pellam::installer
