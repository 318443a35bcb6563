// What the installer and the uninstaller refuse to remove, whatever a
// script or a log says: a drive's root, the system's folders, and every
// directory that holds one; and the directory prompt's refusal of a drive's
// root as an installation's directory.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/installer/prompts/directory_entry.h"
#include "core/installer/removal/protected_folders.h"

namespace pellam::installer {
namespace {

// Builds the plain kind of entry, one that protects the folder itself and whatever holds it. The
// profiles directory is written out with all four fields instead, because its flag and last text
// also cover the folders directly in it.
ProtectedFolder Folder(const char* path, const char* what) { return {path, what, false, ""}; }

// The users' profiles, the list as the Windows layer finds it (the
// profiles directory before the user's own folders).
const std::vector<ProtectedFolder> kFolders = {
    Folder("C:\\windows", "the Windows directory"),
    Folder("C:\\windows\\system32", "the system directory"),
    {"C:\\users", "the profiles directory", true, "a user's profile"},
    Folder("C:\\users\\ann", "your profile"),
    Folder("C:\\users\\ann\\Documents", "your documents folder"),
    Folder("C:\\Program Files", "the Program Files folder"),
};

// One path and the answer expected for it. The refusal is the complete text, which begins with the
// path exactly as the caller spelled it, not as it was resolved.
struct RemovalCase {
    const char* name;
    const char* path;
    const char* refusal;  // nullptr: it may go
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RemovalCase; a failure then prints the case's name instead of the struct's raw bytes.
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

const RemovalCase kCases[] = {
    {"DriveRoot", "C:\\", "C:\\ is the root of a drive"},
    {"DriveRootWithoutBackslash", "c:", "c: is the root of a drive"},
    {"DriveRootClimbedTo", "C:\\PellamE2E\\..", "C:\\PellamE2E\\.. is the root of a drive"},
    {"NetworkShare", "\\\\server\\share", "\\\\server\\share is the root of a drive"},
    {"WindowsDirectory", "C:\\windows", "C:\\windows is the Windows directory"},
    {"WindowsDirectoryOtherCaseAndSlashes", "c:/WINDOWS//", "c:/WINDOWS// is the Windows directory"},
    {"SystemDirectory", "C:\\windows\\system32", "C:\\windows\\system32 is the system directory"},
    {"SystemDirectorySpelledRoundAbout", "C:\\windows\\fonts\\..\\system32",
     "C:\\windows\\fonts\\..\\system32 is the system directory"},
    {"ProfilesDirectory", "C:\\users", "C:\\users is the profiles directory"},
    {"YourProfile", "C:\\users\\ann", "C:\\users\\ann is your profile"},
    {"AnotherUsersProfile", "C:\\users\\bob", "C:\\users\\bob is a user's profile"},
    {"DocumentsFolder", "C:\\users\\ann\\Documents", "C:\\users\\ann\\Documents is your documents folder"},
    {"ProgramFilesItself", "C:\\Program Files", "C:\\Program Files is the Program Files folder"},
    {"TheProfilesDirectorySpelledRoundAbout", "C:\\USERS\\..\\users\\.", "C:\\USERS\\..\\users\\. is the profiles directory"},
    {"RelativePath", "windows", "windows is not a full path"},
    {"RootOfTheCurrentDrive", "\\windows", "\\windows is not a full path"},
    // As the system reads it: a ".." in the root stays there.
    {"ClimbingAboveTheRoot", "C:\\..\\..\\windows", "C:\\..\\..\\windows is the Windows directory"},
    {"AProductDirectoryInProgramFiles", "C:\\Program Files\\Pellam", nullptr},
    {"AProductDirectoryInTheWindowsDirectory", "C:\\windows\\pellam", nullptr},
    {"AFolderInsideAProfile", "C:\\users\\bob\\Pellam", nullptr},
    {"AFolderInsideTheDocuments", "C:\\users\\ann\\Documents\\Pellam projects", nullptr},
    {"ANameThatBeginsLikeTheWindowsDirectory", "C:\\windows2", nullptr},
    {"AnotherDrivesDirectory", "D:\\windows", nullptr},
    {"AProductDirectoryInTheRoot", "C:\\PellamE2E", nullptr},
};

class RemovalRefusalTable : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemovalRefusalTable, RefusesExactlyTheProtectedPlaces) {
    const RemovalCase& c = GetParam();
    const auto refusal = RemovalRefusal(c.path, kFolders);
    if (c.refusal == nullptr) {
        EXPECT_EQ(refusal, std::nullopt);
    } else {
        // Compares the whole sentence, so a changed word fails too. The null case has to be split
        // off above, since a std::string cannot be built from a null pointer.
        EXPECT_EQ(refusal, std::optional<std::string>(c.refusal));
    }
}

// The case names become the last part of the test names, so each must be unique and hold nothing
// but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, RemovalRefusalTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

// Protection works upwards: removing D:\Data would take D:\Data\Windows with it, so the refusal
// names both. It does not work downwards, as the second check shows with a folder deeper inside
// the protected one.
TEST(RemovalRefusal, ADirectoryHoldingAProtectedOneIsRefusedAndNamesIt) {
    const std::vector<ProtectedFolder> deep = {Folder("D:\\Data\\Windows", "the Windows directory")};
    EXPECT_EQ(RemovalRefusal("D:\\Data", deep), "D:\\Data holds D:\\Data\\Windows, the Windows directory");
    EXPECT_EQ(RemovalRefusal("D:\\Data\\Windows\\Temp\\x", deep), std::nullopt);
}

TEST(RemovalRefusal, AFolderTheSystemCouldNotNameProtectsNothing) {
    // An unknown folder comes as an empty or relative text: it must not
    // make every path "inside" it.
    const std::vector<ProtectedFolder> unknown = {Folder("", "your documents folder"), Folder("Documents", "x")};
    EXPECT_EQ(RemovalRefusal("C:\\PellamE2E", unknown), std::nullopt);
}

TEST(DestinationRefusal, ADriveRootIsRefusedAndADirectoryOnItIsNot) {
    // The spellings cover a missing backslash, a trailing "." and a network share with a closing
    // backslash.
    for (const char* root : {"C:\\", "c:", "D:\\.", "\\\\server\\share\\"}) {
        const auto refusal = DestinationRefusal(root);
        // Stops the test here when there is no refusal, because the next check dereferences the
        // optional.
        ASSERT_TRUE(refusal.has_value()) << root;
        EXPECT_EQ(*refusal, std::string(root) +
                                " is the root of a drive. An installation there could never be uninstalled: "
                                "choose a directory on the drive.");
    }
    // On a share, the first directory below \\server\share is already an acceptable place, just as
    // C:\Pellam is on a drive.
    for (const char* directory : {"C:\\Pellam", "C:\\Program Files\\Pellam", "\\\\server\\share\\Pellam"})
        EXPECT_EQ(DestinationRefusal(directory), std::nullopt) << directory;
}

}  // namespace
}  // namespace pellam::installer
