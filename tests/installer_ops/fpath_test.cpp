// Paths on Windows under Wine: file queries, the system folders, FindFile.

#include "installer/fpath/file_queries.h"
#include "installer/fpath/find_file.h"
#include "installer/fpath/find_file_event.h"
#include "installer/fpath/system_folders.h"
#include "tests/support/test_files.h"
#include "tests/support/wine_drive.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace pellam::installer {
namespace {

using test::ScratchDirectory;
using test::WriteWholeFile;

// Takes the result of From without checking it, so the text must be one that From accepts.
PathName P(const std::string& text) { return PathName::From(text).value(); }

// Windows paths ignore case, so both sides are lowered before comparing. The cast to unsigned char
// is needed because tolower is undefined for negative char values, which bytes above 127 can be.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Makes missing parents too, so one call with a\deep\deeper lays out the whole chain; a directory
// that is already there is no error.
void MakeDirectories(const std::string& path) { std::filesystem::create_directories(path); }

TEST(SystemFolders, WindowsSystemCommonFilesAndInstaller) {
    EXPECT_EQ(Lower(WindowsDirectory().value().text()), "c:\\windows");
    EXPECT_EQ(Lower(SystemDirectory().value().text()), "c:\\windows\\system32");

    const char kKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    HKEY key = nullptr;
    // An ASSERT, because it leaves the test before the machine-wide value has been touched. The
    // checks between here and the restore are EXPECTs, so a failed comparison still reaches the
    // line that puts the value back.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    char saved[MAX_PATH] = {};
    // In and out: the room in the buffer going in, the bytes of the value coming out. The restore
    // below writes back that many.
    DWORD size = sizeof saved;
    const bool had = RegQueryValueExA(key, "CommonFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(saved), &size) ==
                     ERROR_SUCCESS;
    const char kElsewhere[] = "D:\\Shared Files";
    // sizeof counts the closing null, which REG_SZ data should include: 15 characters and the null
    // make 16 bytes.
    RegSetValueExA(key, "CommonFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(kElsewhere), sizeof kElsewhere);
    EXPECT_EQ(CommonFilesDirectory().value().text(), kElsewhere);
    RegDeleteValueA(key, "CommonFilesDir");
    EXPECT_EQ(Lower(CommonFilesDirectory().value().text()), "c:\\windows\\system32") << "the system directory without it";
    if (had) RegSetValueExA(key, "CommonFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved), size);
    RegCloseKey(key);

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    EXPECT_TRUE(samePathText(InstallerDirectory().value(), directoryOf(P(self))));
}

TEST(FileQueries, ExistenceKindSizeTimeAndSameness) {
    ScratchDirectory dir;
    const PathName file = P(dir.file("Data File.bin"));
    // 70000 does not fit in 16 bits; a size cut to them would read 4464.
    ASSERT_TRUE(WriteWholeFile(file.text(), std::string(70000, 'x')));
    EXPECT_TRUE(exists(file));
    EXPECT_FALSE(isDirectory(file));
    EXPECT_TRUE(isDirectory(P(dir.path())));
    EXPECT_FALSE(exists(P(dir.file("missing"))));
    EXPECT_EQ(fileSize(file), 70000u);
    EXPECT_FALSE(fileSize(P(dir.file("missing"))));
    // The directory does hold a file matching *.bin, so a lookup that let wildcards through would
    // find one and give its size.
    EXPECT_FALSE(fileSize(P(dir.file("*.bin")))) << "a pattern is not a file";
    EXPECT_FALSE(fileTime(P(dir.file("missing"))));

    // Two minutes before the year ends: a forward time zone shift applied on only one of the two
    // ways would carry into day, month and year. The even second also survives a file system that
    // stores times in two-second steps.
    SYSTEMTIME when = {};
    when.wYear = 1999;
    when.wMonth = 12;
    when.wDay = 31;
    when.wHour = 23;
    when.wMinute = 58;
    when.wSecond = 30;
    ASSERT_TRUE(setFileTime(file, when));
    const auto read = fileTime(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->wYear, 1999);
    EXPECT_EQ(read->wMonth, 12);
    EXPECT_EQ(read->wDay, 31);
    EXPECT_EQ(read->wHour, 23);
    EXPECT_EQ(read->wMinute, 58);
    EXPECT_EQ(read->wSecond, 30);
    EXPECT_FALSE(setFileTime(P(dir.file("missing")), when));

    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    SetCurrentDirectoryA(dir.path().c_str());
    // Differs in three ways at once: letter case, relative against absolute, and a detour through
    // sub. This test never creates sub, so the ".." has to be resolved in the text of the path.
    EXPECT_TRUE(sameFile(P("data file.BIN"), P(dir.file("sub\\..\\Data File.bin"))));
    EXPECT_FALSE(sameFile(P("Data File.bin"), P(dir.file("Data File.bi"))));
    // The current directory belongs to the whole process, and Windows does not remove a directory
    // while it is current, so it is put back before dir goes out of scope.
    SetCurrentDirectoryA(cwd);

    // Takes the first number, so uniqueName has to step on to .001.
    WriteWholeFile(dir.file("tmp000.000"), "");
    EXPECT_EQ(uniqueName(P(dir.path()), "tmp").value().text(), dir.file("tmp000.001"));
}

// Counts the entries looked at; cancels after `limit` of them.
class Progress : public SearchProgress {
public:
    explicit Progress(int limit = 1 << 30) : limit_(limit) {}
    // The refused call is counted too: with a limit of 2 the calls return true, true, false and
    // leave calls at 3.
    bool Continue() override { return ++calls <= limit_; }
    int calls = 0;

private:
    int limit_;
};

TEST(FindFile, SearchesATreeFilesFirstThenSubdirectoriesDepthFirst) {
    ScratchDirectory dir;
    const std::string root = dir.path();
    MakeDirectories(root + "\\a\\deep\\deeper");
    MakeDirectories(root + "\\match.dat");  // a directory never matches
    WriteWholeFile(root + "\\a\\deep\\deeper\\only.dat", "");
    // A second match for *.txt, further down than top.txt; a search that entered subdirectories
    // first would return this one.
    WriteWholeFile(root + "\\a\\deep\\level.txt", "");
    WriteWholeFile(root + "\\top.txt", "");
    WriteWholeFile(root + "\\a\\match.dat", "");

    struct Case {
        const char* name;
        const char* pattern;
        bool subdirectories;
        std::string found;  // empty: nothing
    } cases[] = {
        {"a file of the start directory comes before its subdirectories", "*.txt", true, root + "\\top.txt"},
        {"depth first", "only.dat", true, root + "\\a\\deep\\deeper\\only.dat"},
        {"a directory of that name is passed over", "match.dat", true, root + "\\a\\match.dat"},
        {"without subdirectories only the start directory", "only.dat", false, ""},
        {"nothing matches", "*.none", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSearch search;
        // 0 searches from startDir; the next test uses 1 for the directories of PATH and 2 for the
        // drives.
        search.searchWhere = 0;
        search.searchSubdirs = c.subdirectories;
        search.startDir = root;
        search.pattern = c.pattern;
        Progress progress;
        const auto found = FindFile(search, progress);
        EXPECT_EQ(found ? found->text() : "", c.found);
    }

    FileSearch search;
    search.searchSubdirs = true;
    search.startDir = root;
    search.pattern = "only.dat";
    Progress cancelled(2);
    EXPECT_FALSE(FindFile(search, cancelled)) << "cancelled before it got there";
    // Exactly one refused call: a search that went on asking after the refusal would count higher.
    EXPECT_EQ(cancelled.calls, 3);
}

TEST(FindFile, SearchesThePathDirectoriesAndDrivesByClass) {
    ScratchDirectory dir;
    MakeDirectories(dir.file("one"));
    MakeDirectories(dir.file("two"));
    WriteWholeFile(dir.file("two\\tool.exe"), "");
    char saved[4096] = {};
    const DWORD savedLength = GetEnvironmentVariableA("PATH", saved, sizeof saved);
    // Blank and empty entries, a tab before a directory and a closing semicolon must all be passed
    // over or trimmed. Directory one holds no tool.exe, so the search also has to go on to the
    // next entry.
    const std::string path = " ; " + dir.file("one") + " ;;\t" + dir.file("two") + ";";
    SetEnvironmentVariableA("PATH", path.c_str());
    FileSearch search;
    search.searchWhere = 1;
    search.pattern = "tool.exe";
    Progress progress;
    EXPECT_EQ(FindFile(search, progress).value_or(PathName()).text(), dir.file("two\\tool.exe"));
    // A null value removes the variable, for the case where PATH gave nothing to save. Later tests
    // in this process would otherwise see the changed PATH.
    SetEnvironmentVariableA("PATH", savedLength ? saved : nullptr);

    // Drives: C: is fixed here, and the prefix has no CD-ROM drive.
    EXPECT_EQ(DriveClassOfRoot("c:\\"), 1);
    // The small removable drive in the next test is expected to be class 0 as well, so 0 alone
    // does not tell a floppy from a missing drive.
    EXPECT_EQ(DriveClassOfRoot("q:\\"), 0) << "no such drive";
    // Lies in the root of C:, outside the scratch directory, so the test deletes it itself at the
    // end.
    const std::string probe = "C:\\pellam-findfile-probe.tmp";
    ASSERT_TRUE(WriteWholeFile(probe, ""));
    FileSearch drives;
    drives.searchWhere = 2;
    drives.pattern = "pellam-findfile-probe.tmp";
    drives.searchCdRom = true;
    Progress cdOnly;
    // The probe exists, but on a fixed drive, and only CD-ROM drives are asked for. Setting
    // searchFixed below is what makes the same search succeed.
    EXPECT_FALSE(FindFile(drives, cdOnly));
    drives.searchFixed = true;
    Progress fixed;
    EXPECT_EQ(Lower(FindFile(drives, fixed).value_or(PathName()).text()), Lower(probe));
    DeleteFileA(probe.c_str());
}

// A removable drive is a floppy below 4096 free units of 10 KB: the 256 KB
// tmpfs of drive T: is one, the 1 TiB tmpfs of drive U: is not (its free
// units wrapped to 0 in 32 bits). Each mount is given a removable letter of
// its own while the test runs (tests/support/small_drive.sh mounts them).
TEST(FindFile, RemovableDrivesAreClassedByTheirFreeSpace) {
    struct Mount {
        const char* directory;
        int driveClass;
    };
    // 256 KB is about 25 units of 10 KB, far below 4096, hence class 0; 1 TiB is over 100 million
    // units, hence class 2.
    for (const Mount& mount : {Mount{"small-drive", 0}, Mount{"large-drive-u", 2}}) {
        const std::string directory = pellam::test::BuildDirectory() + "\\tests\\installer_ops\\" + mount.directory;
        // The skip leaves the whole test, so without the first mount the second is not tried
        // either.
        if (GetFileAttributesA(directory.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no mount " << directory;
        pellam::test::WineDrive removable(DRIVE_REMOVABLE, directory);
        if (!removable.defined()) GTEST_SKIP() << "no removable drive letter here";
        EXPECT_EQ(DriveClassOfRoot(removable.root()), mount.driveClass) << mount.directory;
    }
}

// One object serves as both the search note and the expression host, so seen keeps their calls in
// one order. An error reported while a text is expanded lands there too and fails a case that did
// not list it.
class Note : public SearchNote, public ExpressionHost {
public:
    std::vector<std::string> seen;
    bool Continue() override { return true; }
    void show(const char* pattern) override { seen.push_back(std::string("show ") + pattern); }
    void hide() override { seen.push_back("hide"); }
    const char* sourceDirectory() override { return "C:\\media"; }
    void reportError(const char* message) override { seen.push_back(message); }
};

TEST(FindFile, TheEventExpandsItsTextsAndSetsItsVariables) {
    ScratchDirectory dir;
    MakeDirectories(dir.file("sub"));
    WriteWholeFile(dir.file("sub\\target.ini"), "");
    ProductVariables variables;
    Note note;
    ExpressionServices services(variables, note);
    const std::string found = ProductVariables::IntName(0), path = ProductVariables::StringName(0),
                      start = ProductVariables::StringName(1);
    // findStringVariable gives a writable pointer to the variable's text, so the start directory
    // is set here directly and the event has to reach it by expanding the ${...} text.
    std::strcpy(variables.findStringVariable(start.c_str()), dir.path().c_str());
    const std::string startText = "${" + start + "}";

    struct Case {
        const char* name;
        std::int32_t window;
        const char* pattern;
        std::int32_t found;
        std::string path;
        std::vector<std::string> note;
    } cases[] = {
        {"found, with the note", 1, "target.ini", 1, dir.file("sub\\target.ini"), {"show target.ini", "hide"}},
        {"not found, the path unchanged", 0, "none.ini", 0, "before", {}},
        {"window 2 shows the note too", 2, "none.ini", 0, "before", {"show none.ini", "hide"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        note.seen.clear();
        // The path variable outlives each case; without this reset the path found by the first
        // case would still be there when the second expects it unchanged.
        std::strcpy(variables.findStringVariable(path.c_str()), "before");
        FindFileFields fields;
        fields.searchWindow = c.window;
        fields.searchSubdirs = 1;
        fields.foundVariable = found.c_str();
        fields.pathVariable = path.c_str();
        fields.startDir = startText.c_str();
        fields.pattern = c.pattern;
        // Finding nothing still counts as success: the event returns true and reports the miss by
        // setting the found variable to 0. That variable is not reset between cases, so the 0 must
        // overwrite the 1 from the first case.
        ASSERT_TRUE(FindFileEvent(services, fields, note));
        EXPECT_EQ(*variables.findIntVariable(found.c_str()), c.found);
        EXPECT_EQ(variables.findStringVariable(path.c_str()), c.path);
        EXPECT_EQ(note.seen, c.note);
    }
    FindFileFields unknown;
    // Here the event returns false, unlike for a search without a match, because there is no such
    // variable to take the result.
    unknown.foundVariable = "no such variable";
    unknown.startDir = startText.c_str();
    unknown.pattern = "*";
    EXPECT_FALSE(FindFileEvent(services, unknown, note));
}

}  // namespace
}  // namespace pellam::installer
