// The operations object under Wine: quiet mode, the error flag, the writer
// swap, and the file operations with the records each writes (read back by
// the log reader) and the nothing each writes when it fails.

#include "core/installer/fpath/search_places.h"
#include "installer/fpath/file_queries.h"
#include "installer/fpath/system_folders.h"
#include "tests/installer_ops/operations_fixture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace pellam::installer {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

// Each test gets its own quiet operations, log, questions and scratch directory, so neither
// records nor the error flag carry over from one test to the next.
class Operations : public testing::Test, protected QuietOperations {
protected:
    std::string file(const std::string& name) { return dir.file(name); }
    pellam::test::ScratchDirectory dir;
};

TEST_F(Operations, QuietFailuresAreFlaggedAndTheWriterSwapRestores) {
    EXPECT_FALSE(operations.errorOccurred());
    EXPECT_FALSE(operations.setAttributes(file("missing"), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(operations.errorOccurred());
    // The flag stays set until it is cleared; without this the last check of the test would see
    // the failure provoked above.
    operations.clearError();

    // Registry and INI changes go to the writer attached now, and stop
    // going there while another is attached.
    NullOpLogWriter none;
    operations.attachWriter(none);
    WriteFile(file("a"), "a");
    // The bits the file already has are kept, and the number is compared as text later, so the
    // test does not depend on which attributes a new file gets.
    const DWORD hidden = Attributes(file("a")) | FILE_ATTRIBUTE_HIDDEN;
    EXPECT_TRUE(operations.setAttributes(file("a"), hidden));
    EXPECT_TRUE(operations.ini().addSection(file("x.ini"), "s"));
    operations.restoreWriter();
    // Neither the attribute change nor the section in x.ini reached the log, although both were
    // carried out.
    EXPECT_EQ(log.take(), Lines{});
    EXPECT_TRUE(operations.ini().addSection(file("y.ini"), "s"));
    EXPECT_TRUE(operations.setAttributes(file("a"), FILE_ATTRIBUTE_NORMAL));
    // Adding a section to a file that does not exist creates the file first, and that is a record
    // of its own. The numbers are the attributes before and after; 128 is FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("y.ini"), "IniSectionAdded " + file("y.ini") + " s",
                                 "AttributesChanged " + file("a") + " " + std::to_string(hidden) + " 128"}));
    EXPECT_FALSE(operations.errorOccurred());
}

TEST_F(Operations, CreateDirectoryMakesAndLogsEachMissingParent) {
    EXPECT_EQ(operations.createDirectory(file("a\\b\\c")), InstallOperations::kDirectoryCreated);
    // Parents come before children, so an undo from the newest record back meets the deepest
    // directory first.
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("a"), "DirCreated " + file("a\\b"),
                                 "DirCreated " + file("a\\b\\c")}));
    // A directory that was there already leaves no record, so an undo will not take it away.
    EXPECT_EQ(operations.createDirectory(file("a\\b")), InstallOperations::kDirectoryExisted);
    EXPECT_EQ(log.take(), Lines{});

    // Under a file: nothing can be made, nothing is logged.
    WriteFile(file("plain"), "x");
    EXPECT_EQ(operations.createDirectory(file("plain\\sub\\deeper")), InstallOperations::kDirectoryFailed);
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{});
}

TEST_F(Operations, DeleteFileClearsProtectingAttributesFirst) {
    WriteFile(file("guarded"), "x");
    const DWORD guarded = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    SetFileAttributesA(file("guarded").c_str(), guarded);
    // The attributes are read back because the file may carry more bits than the three set here;
    // the record must hold the full value for an undo to restore it.
    const DWORD before = Attributes(file("guarded"));
    ASSERT_EQ(before & guarded, guarded);
    EXPECT_TRUE(operations.deleteFile(file("guarded")));
    EXPECT_FALSE(PathExists(file("guarded")));
    // The attributes are logged before the deletion, in the order the steps were taken.
    EXPECT_EQ(log.take(), (Lines{"AttributesChanged " + file("guarded") + " " + std::to_string(before) + " 128",
                                 "FileDeleted " + file("guarded")}));
    EXPECT_TRUE(operations.deleteFile(file("guarded")));  // missing: done
    EXPECT_EQ(log.take(), Lines{});
    EXPECT_FALSE(operations.errorOccurred());
}

TEST_F(Operations, MoveFile) {
    WriteFile(file("from"), "new");
    WriteFile(file("to\\old"), "old");
    // A move onto itself succeeds without doing anything: the records taken below begin with the
    // backup of the second move.
    EXPECT_TRUE(operations.moveFile(file("from"), file("from")));
    // The file at the destination is set aside, not deleted.
    EXPECT_TRUE(operations.moveFile(file("from"), file("to\\old")));
    EXPECT_EQ(ReadFile(file("to\\old")), "new");
    EXPECT_EQ(ReadFile(file("to\\old.cvbak")), "old");
    // The backup is recorded before the move that needed its place. Undone in reverse, the new
    // file leaves to\old before the old one returns to it.
    EXPECT_EQ(log.take(), (Lines{"FileMoved " + file("to\\old") + " " + file("to\\old.cvbak"),
                                 "FileMoved " + file("from") + " " + file("to\\old")}));

    // The destination's missing directory is made on the way and gets its own record ahead of the
    // move.
    EXPECT_TRUE(operations.moveFile(file("to\\old"), file("made\\here")));
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("made"),
                                 "FileMoved " + file("to\\old") + " " + file("made\\here")}));

    EXPECT_FALSE(operations.moveFile(file("gone"), file("x")));
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{});

    // Undone newest first, both files are back where they were.
    EXPECT_EQ(log.undoAll(), std::vector<std::string>{});
    // The undo reads the whole log, including the records already taken: made\here goes back to
    // to\old, made is undone, to\old goes back to from, and last the backup returns to to\old.
    EXPECT_EQ(ReadFile(file("from")), "new");
    EXPECT_EQ(ReadFile(file("to\\old")), "old");
    EXPECT_FALSE(PathExists(file("to\\old.cvbak")));
    EXPECT_FALSE(PathExists(file("made\\here")));
}

// Each case lets one numbered record fail and expects both files back in place, with a log that
// describes just what it was able to hold.
TEST_F(Operations, AMoveWhoseRecordDoesNotReachTheLogIsTakenBack) {
    struct Case {
        const char* name;
        int failAt;
        Lines records;  // those that did reach the log
    };
    // With record 1 lost, the backup is reversed and the log stays empty. With record 2 lost, the
    // backup is already logged, so its reversal is logged as well, as record 3, and the two cancel
    // out.
    const Case cases[] = {
        {"the backup's record", 1, {}},
        {"the move's record", 2,
         {"FileMoved " + file("to") + " " + file("to.cvbak"), "FileMoved " + file("to.cvbak") + " " + file("to")}},
    };
    for (const auto& c : cases) {
        FailingLog failing(c.failAt);
        operations.attachWriter(failing);
        WriteFile(file("from"), "new");
        WriteFile(file("to"), "old");
        EXPECT_FALSE(operations.moveFile(file("from"), file("to"))) << c.name;
        EXPECT_EQ(ReadFile(file("from")), "new") << c.name;
        EXPECT_EQ(ReadFile(file("to")), "old") << c.name;
        EXPECT_FALSE(PathExists(file("to.cvbak"))) << c.name;
        EXPECT_EQ(failing.take(), c.records) << c.name;
        // The failing writer lives only for this pass of the loop, so it has to be detached before
        // it goes.
        operations.restoreWriter();
    }
}

TEST_F(Operations, RemoveTreeLogsEachPart) {
    WriteFile(file("t\\a"), "a");
    WriteFile(file("t\\s\\b"), "b");
    EXPECT_TRUE(operations.removeTree(file("t")));
    EXPECT_FALSE(PathExists(file("t")));
    // A directory can be removed only when it is empty, so its contents come first: t\s\b, then
    // t\s, and t last.
    EXPECT_EQ(log.take(), (Lines{"FileDeleted " + file("t\\a"), "FileDeleted " + file("t\\s\\b"),
                                 "DirRemoved " + file("t\\s"), "DirRemoved " + file("t")}));
    EXPECT_TRUE(operations.removeDirectory(file("t")));  // missing: done
    EXPECT_EQ(log.take(), Lines{});

    // The current directory is left for the drive's root first.
    char before[MAX_PATH] = {};
    // The working directory belongs to the whole process and is put back below, so that later
    // tests do not run from the drive's root.
    GetCurrentDirectoryA(MAX_PATH, before);
    ASSERT_EQ(operations.createDirectory(file("here")), InstallOperations::kDirectoryCreated);
    ASSERT_TRUE(SetCurrentDirectoryA(file("here").c_str()));
    EXPECT_TRUE(operations.removeDirectory(file("here")));
    EXPECT_FALSE(PathExists(file("here")));
    char now[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, now);
    // The root is that of the removed directory's drive, so this expects the scratch directory to
    // be on C:.
    EXPECT_STREQ(now, "C:\\");
    SetCurrentDirectoryA(before);
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("here"), "DirRemoved " + file("here")}));
}

TEST_F(Operations, SetAttributesLogsOnlyAChange) {
    WriteFile(file("f"), "x");
    const DWORD before = Attributes(file("f"));
    // Setting the attributes the file already has succeeds and writes nothing.
    EXPECT_TRUE(operations.setAttributes(file("f"), before));
    EXPECT_EQ(log.take(), Lines{});
    EXPECT_TRUE(operations.setAttributes(file("f"), FILE_ATTRIBUTE_READONLY));
    // The new value 1 is FILE_ATTRIBUTE_READONLY.
    EXPECT_EQ(log.take(), (Lines{"AttributesChanged " + file("f") + " " + std::to_string(before) + " 1"}));
    // Windows refuses to delete a read-only file, so the attribute is taken off before the scratch
    // directory is cleaned up.
    SetFileAttributesA(file("f").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Drive T: is a 256 KB tmpfs of its own (tests/support/small_drive.sh): 64 free blocks of
// 4096 bytes, 262144 / 10240 = 25.6 units of 10 KB.
TEST_F(Operations, FreeSpaceOfADriveOfKnownSizeInTenKilobyteUnits) {
    if (!driveFreeUnits("T:\\")) GTEST_SKIP() << "no small drive T: here";
    std::vector<std::string> shown;
    operations.setQuiet(false);
    // With quiet mode off the messages go to this callback, which lets the test compare their
    // text.
    operations.setErrorDisplay([&](const std::string& text) { shown.push_back(text); });
    for (const FreeSpaceCall call : {FreeSpaceCall::Best, FreeSpaceCall::Classic}) {
        // Part units are dropped: 25.6 gives 25, by either call.
        EXPECT_EQ(driveFreeUnits("T:\\", call), 25u);
    }
    // The path below the drive need not exist; its drive alone decides the figure.
    EXPECT_EQ(operations.freeSpace("T:\\some\\place"), 25u);

    // 102400 bytes take 25 blocks: 39 x 4096 = 159744 bytes = 15.6 units.
    WriteFile("T:\\space.dat", std::string(102400, 's'));
    for (const FreeSpaceCall call : {FreeSpaceCall::Best, FreeSpaceCall::Classic}) {
        EXPECT_EQ(driveFreeUnits("T:\\", call), 15u);
    }
    // A request for exactly the free amount is granted, one unit more is refused. The message
    // turns units into KB: 16 x 10 needed, 15 x 10 free.
    EXPECT_EQ(operations.checkFreeSpace("T:\\dest", 15), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(operations.checkFreeSpace("T:\\dest", 16), 1);
    EXPECT_EQ(shown, Lines{"There is not enough space on the destination drive.\n160 KB are needed, 150 KB are free."});
    EXPECT_TRUE(operations.errorOccurred());
    // Gives the blocks back, as the figures above hold only for an empty drive.
    DeleteFileA("T:\\space.dat");

    // Cleared so that the flag checked at the end can only come from the relative path.
    operations.clearError();
    EXPECT_FALSE(operations.freeSpace("relative\\path").has_value());
    // A relative path names no drive to measure. The result 2 tells this apart from 1, too little
    // space.
    EXPECT_EQ(operations.checkFreeSpace("relative\\path", 1), 2);
    EXPECT_TRUE(operations.errorOccurred());
}

// Drives U: (1 TiB) and V: (64 TiB) are tmpfs drives that take no memory
// until written (tests/support/small_drive.sh).
TEST_F(Operations, FreeSpaceOfLargeDrivesSaturatesInsteadOfWrapping) {
    if (!driveFreeUnits("U:\\") || !driveFreeUnits("V:\\")) GTEST_SKIP() << "no large drives U: and V: here";
    // 2^40 / 10240 = 107374182.4; the 32-bit product of the geometry was 0.
    EXPECT_EQ(operations.freeSpace("U:\\"), 107374182u);
    // The limit is exact on a large drive too: 107374182 units fit and one more does not.
    EXPECT_EQ(operations.checkFreeSpace("U:\\dest", 107374182u), 0);
    EXPECT_EQ(operations.checkFreeSpace("U:\\dest", 107374183u), 1);
    // 2^46 / 10240 is 6871947673.6 units: more than 32 bits hold.
    EXPECT_EQ(operations.freeSpace("V:\\"), kMaxFreeUnits);
    // The free figure stops at kMaxFreeUnits, so even the largest request that can be expressed is
    // met.
    EXPECT_EQ(operations.checkFreeSpace("V:\\dest", kMaxFreeUnits), 0);
    // The older call's geometry: 1 TiB is 2^28 clusters of 4096 bytes, and
    // 32 x 2^28 (0 in 32 bits) / 80 gives the same figure. 64 TiB has 2^34
    // clusters, more than that call can report (Wine gives the low 32 bits:
    // none); that is why the newer call is used wherever there is one.
    EXPECT_EQ(driveFreeUnits("U:\\", FreeSpaceCall::Classic), 107374182u);
}

TEST_F(Operations, ServerRegistrationLogsTheDllRegistrationOnly) {
    // The key outlives the test program, so one left by an earlier run could pass for a
    // registration made here.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PellamCopyTest");
    const std::string module = BesideTest("ver_app_1_0.dll");
    EXPECT_TRUE(operations.registerServer(module, true));
    // The value is written by the module's own registration code; finding it shows that the entry
    // was really called.
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, "Software\\PellamCopyTest", "Registered", RRF_RT_REG_DWORD, nullptr,
                           &value, &size),
              ERROR_SUCCESS);
    EXPECT_TRUE(operations.registerServer(module, false));
    // Two calls succeeded but there is one record: taking a registration back is not logged.
    EXPECT_EQ(log.take(), (Lines{"OleServerRegistered " + module}));

    // A module without the entry, and none at all.
    EXPECT_FALSE(operations.registerServer(BesideTest("cvunpack.dll"), true));
    // Both failures, the missing entry and the missing file, leave the log empty and set the error
    // flag.
    EXPECT_FALSE(operations.registerServer(file("none.dll"), true));
    EXPECT_EQ(log.take(), Lines{});
    EXPECT_TRUE(operations.errorOccurred());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PellamCopyTest");
}

// A server whose module needs another beside it, in a directory of their
// own (a product's directory): what it imports is looked for beside it.
TEST_F(Operations, AServerFindsTheModulesBesideIt) {
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PellamCopyTest");
    const std::string server = BesideTest("servers\\dependent_server.dll");
    // True only while the value exists as a DWORD, so it shows registering and unregistering
    // alike.
    const auto dependent = [] {
        DWORD value = 0, size = sizeof value;
        return RegGetValueA(HKEY_CURRENT_USER, "Software\\PellamCopyTest", "Dependent", RRF_RT_REG_DWORD, nullptr,
                            &value, &size) == ERROR_SUCCESS;
    };
    EXPECT_TRUE(operations.registerServer(server, true));
    EXPECT_TRUE(dependent());
    EXPECT_TRUE(operations.registerServer(server, false));
    EXPECT_FALSE(dependent());
    EXPECT_EQ(log.take(), (Lines{"OleServerRegistered " + server}));
    EXPECT_FALSE(operations.errorOccurred());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PellamCopyTest");
}

// A program server in a directory whose name has a blank: the program is
// started by its whole path, not the one its first word names.
TEST_F(Operations, AProgramServerIsStartedByItsQuotedPath) {
    const std::string program = BesideTest("server_program.exe");
    ASSERT_TRUE(CreateDirectoryA(file("my server").c_str(), nullptr));
    const std::string server = file("my server") + "\\server.exe";
    // Unquoted, the command line would be split at the blank and "my" tried as the program, which
    // Windows completes to my.exe. The decoy waits under that name and would leave its own .ran
    // file.
    const std::string decoy = file("my.exe");
    ASSERT_TRUE(CopyFileA(program.c_str(), server.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(program.c_str(), decoy.c_str(), FALSE));
    EXPECT_TRUE(operations.registerServer(server, true));
    // The server runs as a process of its own, so its file may appear some time after the call has
    // returned.
    EXPECT_TRUE(pellam::test::WaitUntil([&] { return PathExists(server + ".ran"); }, std::chrono::seconds(15)));
    // The file holds the command line the server received: its quoted path, then the switch.
    EXPECT_EQ(ReadFile(server + ".ran"), "\"" + server + "\" /reg");
    EXPECT_FALSE(PathExists(decoy + ".ran")) << ReadFile(decoy + ".ran");
}

TEST_F(Operations, FontInstallation) {
    char fonts[MAX_PATH] = {};
    GetWindowsDirectoryA(fonts, MAX_PATH);
    // The buffer holds the Windows directory, to which the font's place is added.
    const std::string source = std::string(fonts) + "\\Fonts\\tahoma.ttf";
    if (!PathExists(source)) GTEST_SKIP() << "no font in the prefix";
    ASSERT_TRUE(CopyFileA(source.c_str(), file("font.ttf").c_str(), FALSE));
    EXPECT_TRUE(operations.installFont(file("font.ttf")));
    EXPECT_EQ(log.take(), (Lines{"FontAdded " + file("font.ttf")}));
    // Takes the font out of the system's table again, where it would otherwise still be listed
    // after its file is gone.
    RemoveFontResourceA(file("font.ttf").c_str());
    // A file that cannot be loaded as a font makes the installation fail, and no record is
    // written.
    WriteFile(file("no.ttf"), "not a font");
    EXPECT_FALSE(operations.installFont(file("no.ttf")));
    EXPECT_EQ(log.take(), Lines{});
}

// Works on the machine's real list of shared DLLs, under a name of its own. The value is removed
// before and after each test, because a count left behind would shift the numbers expected. The
// DLL itself is never created; only its path is counted.
class SharedCounts : public Operations {
protected:
    void SetUp() override {
        const auto system = SystemDirectory();
        ASSERT_TRUE(system);
        shared = system->text() + "\\pellam-shared-test.dll";
        HKEY key = nullptr;
        // Opens the key or creates it where the system has none, so that the direct writes and
        // reads of the test find it.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        Clear();
    }
    void TearDown() override { Clear(); }
    void Clear() {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, shared.c_str());
            RegCloseKey(key);
        }
    }
    // Empty when there is no count. The root 0 is the one the log shows as HKLM.
    std::optional<RegistryValue> Value() { return operations.registry().readValue({0, kKey}, shared); }

    static constexpr const char* kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    std::string shared;
};

TEST_F(SharedCounts, BinaryWhenNewDwordKeptAndOnlyInSharedPlaces) {
    EXPECT_TRUE(operations.incrementSharedCount(shared));
    EXPECT_TRUE(operations.incrementSharedCount(shared));
    auto value = Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_BINARY));
    // The count is stored as four bytes, lowest first: 2 is 02 00 00 00.
    EXPECT_EQ(value->data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
    // The first call creates the value, the second changes it. The change keeps what was there
    // before: type 3, which is REG_BINARY, 4 bytes, a count of 1.
    EXPECT_EQ(log.take(), (Lines{"RegValueCreated HKLM\\" + std::string(kKey) + " " + shared,
                                 "RegValueChanged HKLM\\" + std::string(kKey) + " " + shared + " 3 4 01000000"}));

    const DWORD five = 5;
    // A count that another installer stored as a DWORD keeps that type when it is raised from 5 to
    // 6.
    ASSERT_TRUE(operations.registry().setValue({0, kKey}, shared, REG_DWORD, &five, sizeof five));
    EXPECT_TRUE(operations.incrementSharedCount(shared));
    value = Value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value->data, (std::vector<std::uint8_t>{6, 0, 0, 0}));

    // Down to one, then gone.
    const DWORD one = 1;
    ASSERT_TRUE(operations.registry().setValue({0, kKey}, shared, REG_DWORD, &one, sizeof one));
    EXPECT_TRUE(operations.decrementSharedCount(shared));
    // A count that reaches zero is removed, not stored as 0.
    EXPECT_FALSE(Value());
    // Drops the records of the steps above, so that the last check sees only what the private file
    // causes.
    log.take();

    // Outside the system and common-files directories nothing is counted.
    EXPECT_TRUE(operations.incrementSharedCount(file("private.dll")));
    // The call reports success all the same, so a caller need not know which places are counted.
    EXPECT_FALSE(operations.registry().readValue({0, kKey}, file("private.dll")));
    EXPECT_EQ(log.take(), Lines{});
}

}  // namespace
}  // namespace pellam::installer
