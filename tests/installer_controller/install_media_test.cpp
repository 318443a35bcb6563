// Where the distribution comes from: the media mode by drive class and
// directory name, and the sibling disk directories.

#include <gtest/gtest.h>

#include <string>

#include "core/installer/controller/install_media.h"

namespace pellam::installer {
namespace {

// Pins the media mode chosen from a drive class number and a source directory, and the helpers
// that take paths apart or build sibling disk directories. A row of kMedia becomes one
// parameterized test, which compares the accepted flag first and the mode after it; the path
// helpers are checked with literal paths.
struct MediaCase {
    const char* name;
    int driveClass;
    const char* directory;
    bool accepted;
    MediaMode mode;
};

void PrintTo(const MediaCase& c, std::ostream* out) { *out << c.name; }

class MediaModeTest : public ::testing::TestWithParam<MediaCase> {};

TEST_P(MediaModeTest, ChosenByDriveAndDirectory) {
    const MediaCase& c = GetParam();
    MediaMode mode = MediaMode::SingleDirectory;
    ASSERT_EQ(ChooseMediaMode(c.driveClass, c.directory, mode), c.accepted);
    // The mode is compared for accepted rows only, so the mode in a refused row is a filler.
    if (c.accepted) {
        EXPECT_EQ(mode, c.mode);
    }
}

const MediaCase kMedia[] = {
    {"FloppyPrompts", 0, "a:", true, MediaMode::PromptForDisks},
    {"FloppyWithDiskDirectoryIsRefused", 0, "a:\\setup\\DISK001", false, MediaMode::SingleDirectory},
    {"FixedSingleDirectory", 1, "c:\\dist", true, MediaMode::SingleDirectory},
    {"FixedDiskDirectories", 1, "c:\\dist\\disk001", true, MediaMode::DiskDirectories},
    {"CdRomDiskDirectoriesAnyCase", 4, "d:\\Disk001", true, MediaMode::DiskDirectories},
    {"NetworkSingleDirectory", 3, "\\\\server\\share\\pellam", true, MediaMode::SingleDirectory},
    {"Disk002IsNoFirstDisk", 4, "d:\\disk002", true, MediaMode::SingleDirectory},
};

INSTANTIATE_TEST_SUITE_P(Media, MediaModeTest, ::testing::ValuesIn(kMedia),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstallMedia, PathParts) {
    EXPECT_EQ(SourceDirectoryOf("a:\\setup\\disk001\\setup.exe"), "a:\\setup\\disk001");
    // A file in the drive's root gives the bare "a:", the form the FloppyPrompts row passes in.
    EXPECT_EQ(SourceDirectoryOf("a:\\setup.exe"), "a:");
    EXPECT_EQ(SourceDirectoryOf("setup.exe"), "");
    EXPECT_EQ(LastPathName("c:\\dist\\disk001\\"), "disk001");
    EXPECT_EQ(LastPathName("c:"), "");
}

TEST(InstallMedia, SiblingDiskDirectoriesCountFromOne) {
    // The index counts from 0 and the directory names from 1, so index 2 gives disk003.
    EXPECT_EQ(SiblingDiskDirectory("d:\\pellam\\disk001", 2), "d:\\pellam\\disk003");
    EXPECT_EQ(SiblingDiskDirectory("d:\\pellam\\disk003", 0), "d:\\pellam\\disk001");
}

}  // namespace
}  // namespace pellam::installer
