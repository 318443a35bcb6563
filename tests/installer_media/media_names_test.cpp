// Names on the distribution disks.
#include <gtest/gtest.h>

#include "core/installer/media/package_names.h"

namespace pellam::installer {
namespace {

// Checks how names on the disks are derived from the bootstrap's path, an entry's own name, and
// disk and part indexes. The base name loses its directory and last extension, and the package
// names are built on it. For a further part the functions are chained: the name of the first part
// and the part's number together give the file to look for.
TEST(MediaNames, PackagesTakeTheBootstrapsBaseName) {
    const std::string base = PackageBaseName("C:\\cd\\disk001\\SETUP.EXE");
    EXPECT_EQ(base, "SETUP");
    EXPECT_EQ(PackageFileName(base, 0), "SETUP.exe");
    EXPECT_EQ(PackageFileName(base, 2), "SETUP.002");
    EXPECT_EQ(PackageFileName(base, 12), "SETUP.012");
    EXPECT_EQ(PackageBaseName("/media/cd/install.1.exe"), "install.1");
    EXPECT_EQ(PackageBaseName("A:setup"), "setup");
}

TEST(MediaNames, CompressedStandAloneFilesEndInAnUnderscore) {
    struct Case {
        const char* name;
        bool compressed;
        const char* onDisk;
    };
    // An extension of three letters gives up its last one for the underscore; a shorter or longer
    // one has it appended, and a name without extension gets "._". Only the last extension counts,
    // so "lib.tar.bz2" becomes "lib.tar.bz_".
    const Case cases[] = {
        {"readme.txt", true, "readme.tx_"},  {"readme.txt", false, "readme.txt"},
        {"main.c", true, "main.c_"},         {"page.htm", true, "page.ht_"},
        {"page.html", true, "page.html_"},   {"make.in", true, "make.in_"},
        {"LICENSE", true, "LICENSE._"},      {"archive.tar.gz", true, "archive.tar.gz_"},
        {"lib.tar.bz2", true, "lib.tar.bz_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StandAloneFileName(c.name, c.compressed), c.onDisk) << c.name;
    }
}

TEST(MediaNames, FurtherPartsAreNumberedByDiskOrByPart) {
    // Packaged: part 1 of an entry starting on disk 1 lies in the package of disk 2.
    EXPECT_EQ(PartFileName(EntryFirstPartName(1, "SETUP", "x.dll", true, 1), PartNumber(1, 1, 1)), "SETUP.002");
    // Stand-alone: the parts count from 1 whatever the disk.
    EXPECT_EQ(PartFileName(EntryFirstPartName(0, "SETUP", "big.dat", true, 3), PartNumber(0, 3, 1)), "big.001");
    // The number replaces the extension, underscore included. The last case shows that a dot in a
    // directory's name is not taken for one.
    EXPECT_EQ(PartFileName("big.da_", 2), "big.002");
    EXPECT_EQ(PartFileName("noext", 1), "noext.001");
    EXPECT_EQ(PartFileName("dir.d/noext", 1), "dir.d/noext.001");
}

TEST(MediaNames, DiskDirectoriesCountFromOne) {
    EXPECT_EQ(DiskDirectoryName(0), "disk001");
    EXPECT_EQ(DiskDirectoryName(2), "disk003");
    // A separator already there is not doubled, and an empty directory adds none.
    EXPECT_EQ(JoinPath("C:\\cd\\", "a"), "C:\\cd\\a");
    EXPECT_EQ(JoinPath("", "a"), "a");
}

}  // namespace
}  // namespace pellam::installer
