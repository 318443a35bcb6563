// The FindCdDrive event and the drive classes of the medium.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/installer/media/find_cd_drive.h"

namespace pellam::installer {
namespace {

// Tests the search for a CD-ROM drive and the sorting of drives into classes against drives made
// up in memory, so the results don't depend on the machine. A fake drive set answers from two
// maps: a letter without a type has no root, and a letter without an entry for space makes that
// query fail. The search writes its results into product variables by name, and the tests read
// them back from there. The classification needs no variables and uses the drive set alone.
class FakeDrives : public DriveQuery {
public:
    DriveType driveType(char letter) override {
        auto it = types.find(letter);
        return it == types.end() ? kDriveNoRoot : it->second;
    }
    bool driveSpace(char letter, DriveSpace& space) override {
        auto it = spaces.find(letter);
        if (it == spaces.end()) return false;
        space = it->second;
        return true;
    }
    std::map<char, DriveType> types;
    std::map<char, DriveSpace> spaces;
};

class QuietHost : public ExpressionHost {
public:
    const char* sourceDirectory() override { return "E:\\"; }
    // Error texts are dropped; a refused event is judged by its return value and by the variables
    // it left alone.
    void reportError(const char*) override {}
};

class FindCdDriveTest : public ::testing::Test {
protected:
    FindCdDriveTest() : services(variables, host) {
        // Neither "old" nor 7 is a result the search can give, so a test can tell a variable that
        // was written from one that was not touched.
        std::strcpy(variables.findStringVariable("path"), "old");
        *variables.findIntVariable("found") = 7;
    }
    // Must be declared before services, as must host: members are constructed in the order of
    // declaration, and services is given both.
    ProductVariables variables;
    QuietHost host;
    ExpressionServices services;
    FakeDrives drives;
};

TEST_F(FindCdDriveTest, TheFirstCdRomDriveIsFoundAsLowerCaseLetterAndColon) {
    // Two CD-ROM drives, so that the first letter has to win over 'g', and a network drive before
    // them that must be passed over.
    drives.types = {{'c', kDriveFixed}, {'d', kDriveRemote}, {'e', kDriveCdRom}, {'g', kDriveCdRom}};
    ASSERT_TRUE(FindCdDriveEvent(services, drives, "found", "path"));
    EXPECT_EQ(*variables.findIntVariable("found"), 1);
    EXPECT_STREQ(variables.findStringVariable("path"), "e:");
}

TEST_F(FindCdDriveTest, WithoutACdRomDriveTheResultIsZeroAndEmpty) {
    drives.types = {{'a', kDriveRemovable}, {'c', kDriveFixed}};
    ASSERT_TRUE(FindCdDriveEvent(services, drives, "found", "path"));
    // Finding no drive is a result and not a failure: the event returns true and overwrites both
    // old values.
    EXPECT_EQ(*variables.findIntVariable("found"), 0);
    EXPECT_STREQ(variables.findStringVariable("path"), "");
}

TEST_F(FindCdDriveTest, VariablesAreOptionalButMustExistWhenNamed) {
    drives.types = {{'z', kDriveCdRom}};
    // An empty name and a null pointer both mean that this result is not wanted; the other one is
    // still stored.
    ASSERT_TRUE(FindCdDriveEvent(services, drives, "", "path"));
    EXPECT_STREQ(variables.findStringVariable("path"), "z:");
    ASSERT_TRUE(FindCdDriveEvent(services, drives, "found", nullptr));
    EXPECT_EQ(*variables.findIntVariable("found"), 1);

    *variables.findIntVariable("found") = 7;
    EXPECT_FALSE(FindCdDriveEvent(services, drives, "found", "Path"));  // names are case-sensitive
    EXPECT_FALSE(FindCdDriveEvent(services, drives, "path", "path"));   // a string is not an integer
    // A CD-ROM drive exists and "found" is a good name in the first of these calls, yet 7 remains.
    // Both names are checked before either variable is written.
    EXPECT_EQ(*variables.findIntVariable("found"), 7);
}

TEST(DriveClass, RemovableDrivesAreFloppiesBelow4096FreeUnits) {
    // Where hasSpace is false the letter is left out of the space map, so the query fails and the
    // values in space are not used.
    struct Case {
        const char* what;
        DriveType type;
        bool hasSpace;
        DriveSpace space;
        DriveClass expected;
    };
    // One cluster short gives 512 * 64 / 128 * 1279 = 327424, and divided by 80 that is 4092 whole
    // units, below the limit of 4096. The last row's product needs more than 32 bits too, and so
    // does its quotient.
    const Case cases[] = {
        {"fixed", kDriveFixed, false, {}, kClassFixed},
        {"network", kDriveRemote, false, {}, kClassNetwork},
        {"cd-rom", kDriveCdRom, false, {}, kClassCdRom},
        {"ram disk", kDriveRamDisk, false, {}, kClassFloppyOrOther},
        {"unknown", kDriveUnknown, false, {}, kClassFloppyOrOther},
        {"floppy 1.44 MB empty", kDriveRemovable, true, {512, 1, 2847}, kClassFloppyOrOther},
        // 512 * 64 / 128 * 1280 / 80 = 4096 units: just large enough.
        {"removable at the limit", kDriveRemovable, true, {512, 64, 1280}, kClassLargeRemovable},
        {"removable one cluster short", kDriveRemovable, true, {512, 64, 1279}, kClassFloppyOrOther},
        {"removable without space", kDriveRemovable, false, {}, kClassFloppyOrOther},
        // 32 KB clusters, 2^24 of them free (512 GB): in 32 bits the product wraps to 0.
        {"large removable", kDriveRemovable, true, {512, 64, 0x01000000u}, kClassLargeRemovable},
        {"huge removable", kDriveRemovable, true, {4096, 128, 0xFFFFFFF0u}, kClassLargeRemovable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new drive set for each row, so that the space of one row cannot answer for a later row
        // that has none.
        FakeDrives drives;
        drives.types['f'] = c.type;
        if (c.hasSpace) drives.spaces['f'] = c.space;
        EXPECT_EQ(ClassifyDrive(drives, 'f'), c.expected);
    }
}

}  // namespace
}  // namespace pellam::installer
