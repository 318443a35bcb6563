// A change whose record does not reach the log: each operation, with a log
// that refuses its first, middle or last record (and every other index), takes
// the change back at once, says the log could not be written and stops the
// installation; undoing what the log does hold then leaves the machine as it
// was. And the working log's writer on a full drive: the disk is full, and
// the file ends with its last complete record.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "core/installer/oplog/oplog.h"
#include "installer/operations/install_operations.h"
#include "installer/uninstaller/undo_actions.h"
#include "tests/support/refusing_op_log.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

constexpr char kTestKey[] = "Software\\VANTOR\\LogFailureTest";

using FailingLog = pellam::test::RefusingOpLog;

OpLogRecordList RecordsOf(const FailingLog& log) {
    OpLogRecordList list;
    EXPECT_TRUE(log.read(list)) << "the log holds whole records only";
    return list;
}

// (Entries of one key come back in their order, entries of different keys
// after the others: the log keeps an entry's index among its key's
// entries, not its place in the section.)

// Undoes without asking: a question means something is left that should not be.
class NoQuestions : public UndoPrompts {
public:
    bool ask(UninstallQuestion, const std::string& value) override {
        ADD_FAILURE() << "asked about " << value;
        return false;
    }
    void reportFailure(const std::string& text) override { ADD_FAILURE() << text; }
};

// A file's bytes; an INI file's without its empty lines, which the INI
// engine puts between sections and leaves when a section goes (no undo
// knows where they were).
std::string Content(const std::string& path) {
    std::string bytes = pellam::test::ReadWholeFile(path);
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".ini") != 0) return bytes;
    for (std::size_t blank; (blank = bytes.find("\r\n\r\n")) != std::string::npos;) bytes.erase(blank, 2);
    return bytes;
}

// What the tests can change: the files below a directory (names,
// attributes, contents) and the registry below the test key.
std::string FilesBelow(const std::string& directory, const std::string& shown) {
    std::vector<std::string> lines;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return {};
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = directory + "\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            lines.push_back(shown + name + "\\\n" + FilesBelow(path, shown + name + "\\"));
        } else {
            lines.push_back(shown + name + " attributes " + std::to_string(entry.dwFileAttributes & 0x27) + ": " +
                            Content(path) + "\n");
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines) text += line;
    return text;
}

std::string KeysBelow(const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::map<std::string, std::string> lines;
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[512];
        DWORD nameLength = sizeof name, size = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        lines[path + " " + name] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), size);
    }
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.emplace_back(name, length);
    }
    RegCloseKey(key);
    std::string text = path + "\n";
    for (const auto& [name, value] : lines) text += name + "=" + value + "\n";
    for (const auto& subkey : subkeys) text += KeysBelow(path + "\\" + subkey);
    return text;
}

// A directory on drive T: (the small tmpfs), for a move to another drive.
constexpr char kOtherDrive[] = "T:\\logfailure";

struct Machine {
    std::string root;
    std::string snapshot() const {
        return FilesBelow(root, "") + "T:\n" + FilesBelow(kOtherDrive, "") + KeysBelow(kTestKey);
    }
    std::string file(const std::string& name) const { return root + "\\" + name; }
    RegistryKey key(const std::string& below) const { return {2, std::string(kTestKey) + below}; }
};

void SetValue(const std::string& below, const char* name, const char* text) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, (std::string(kTestKey) + below).c_str(), &key), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text) + 1));
    RegCloseKey(key);
}

struct LogFailureCase {
    const char* name;
    std::function<void(const Machine&)> prepare;
    std::function<bool(InstallOperations&, const Machine&)> change;
};

const LogFailureCase kCases[] = {
    {"NestedDirectories", [](const Machine&) {},
     [](InstallOperations& o, const Machine& m) {
         return o.createDirectory(m.file("a\\b\\c")) == InstallOperations::kDirectoryCreated;
     }},
    {"RemovedDirectory", [](const Machine& m) { CreateDirectoryA(m.file("gone").c_str(), nullptr); },
     [](InstallOperations& o, const Machine& m) { return o.removeDirectory(m.file("gone")); }},
    {"Attributes", [](const Machine& m) { pellam::test::WriteWholeFile(m.file("f.txt"), "f"); },
     [](InstallOperations& o, const Machine& m) { return o.setAttributes(m.file("f.txt"), FILE_ATTRIBUTE_READONLY); }},
    {"MovedIntoANewDirectory", [](const Machine& m) { pellam::test::WriteWholeFile(m.file("f.txt"), "f"); },
     [](InstallOperations& o, const Machine& m) { return o.moveFile(m.file("f.txt"), m.file("sub\\moved.txt")); }},
    {"MovedToAnotherDrive", [](const Machine& m) { pellam::test::WriteWholeFile(m.file("f.txt"), "f"); },
     [](InstallOperations& o, const Machine& m) {
         return o.moveFile(m.file("f.txt"), std::string(kOtherDrive) + "\\sub\\moved.txt");
     }},
    {"RegistryValueInNewKeys", [](const Machine&) { SetValue("", "base", "1"); },
     [](InstallOperations& o, const Machine& m) { return o.registry().setString(m.key("\\A\\B"), "v", "new"); }},
    {"RegistryValueChanged", [](const Machine&) { SetValue("", "v", "old"); },
     [](InstallOperations& o, const Machine& m) { return o.registry().setString(m.key(""), "v", "new"); }},
    {"RegistryValueDeleted", [](const Machine&) { SetValue("", "v", "old"); },
     [](InstallOperations& o, const Machine& m) { return o.registry().deleteValue(m.key(""), "v"); }},
    {"RegistryKeyDeleted",
     [](const Machine&) {
         SetValue("", "base", "1");
         SetValue("\\K", "one", "1");
         SetValue("\\K", "two", "2");
         SetValue("\\K\\Sub", "three", "3");
     },
     [](InstallOperations& o, const Machine& m) { return o.registry().deleteKey(m.key("\\K")); }},
    {"IniEntryInANewFile", [](const Machine&) {},
     [](InstallOperations& o, const Machine& m) { return o.ini().insertEntry(m.file("new.ini"), "S", "k", "v", 0); }},
    {"IniEntryInANewDirectory", [](const Machine&) {},
     [](InstallOperations& o, const Machine& m) {
         return o.ini().insertEntry(m.file("conf\\sub\\new.ini"), "S", "k", "v", 0);
     }},
    {"IniEntryChanged", [](const Machine& m) { pellam::test::WriteWholeFile(m.file("a.ini"), "[S]\r\nk=old\r\n"); },
     [](InstallOperations& o, const Machine& m) { return o.ini().setEntry(m.file("a.ini"), "S", "k", "new", 0); }},
    {"IniEntryDeleted", [](const Machine& m) { pellam::test::WriteWholeFile(m.file("a.ini"), "[S]\r\nj=1\r\nk=old\r\n"); },
     [](InstallOperations& o, const Machine& m) { return o.ini().deleteEntry(m.file("a.ini"), "S", "k", 0); }},
    {"IniSectionDeleted",
     [](const Machine& m) { pellam::test::WriteWholeFile(m.file("a.ini"), "[T]\r\nx=0\r\n[S]\r\nk=1\r\n"); },
     [](InstallOperations& o, const Machine& m) { return o.ini().deleteSection(m.file("a.ini"), "S"); }},
    {"IniSectionAdded", [](const Machine& m) { pellam::test::WriteWholeFile(m.file("a.ini"), "[T]\r\nx=0\r\n"); },
     [](InstallOperations& o, const Machine& m) { return o.ini().addSection(m.file("a.ini"), "S"); }},
};

void PrintTo(const LogFailureCase& c, std::ostream* out) { *out << c.name; }

class LogFailure : public testing::TestWithParam<LogFailureCase> {
protected:
    void TearDown() override {
        SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
        RemoveDirectoryA(kOtherDrive);
    }

    // The change made with the log refusing record `failAt` (0: none), then
    // every record the log holds undone, newest first. What was said.
    std::vector<std::string> changeAndUndo(const Machine& machine, FailingLog& log, bool& changed, bool& latched) {
        InstallOperations operations;
        std::vector<std::string> said;
        operations.setErrorDisplay([&](const std::string& text) { said.push_back(text); });
        operations.attachWriter(log);
        changed = GetParam().change(operations, machine);
        latched = operations.logFailed();
        OpLogRecordList records = RecordsOf(log);
        NoQuestions prompts;
        for (auto record = records.rbegin(); record != records.rend(); ++record) {
            UndoActions actions(prompts);
            EXPECT_TRUE((*record)->accept(actions)) << OpLogKindName(static_cast<std::int32_t>((*record)->kind()));
        }
        return said;
    }
};

TEST_P(LogFailure, TheChangeIsTakenBackAndTheLogUndoesTheRest) {
    pellam::test::ScratchDirectory scratch;
    const Machine machine{scratch.path()};
    SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
    if (std::string(GetParam().name) == "MovedToAnotherDrive") {
        if (GetDriveTypeA("T:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "drive T: is not there";
        ASSERT_TRUE(CreateDirectoryA(kOtherDrive, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    GetParam().prepare(machine);
    const std::string before = machine.snapshot();

    // Written whole: how many records the change takes, and that undoing
    // them is the way back.
    int records = 0;
    {
        FailingLog whole(0);
        bool changed = false, latched = true;
        EXPECT_TRUE(changeAndUndo(machine, whole, changed, latched).empty());
        ASSERT_TRUE(changed);
        EXPECT_FALSE(latched);
        records = whole.offered();
        ASSERT_GT(records, 0);
        ASSERT_EQ(machine.snapshot(), before) << "undoing the whole log";
    }
    for (int failAt = 1; failAt <= records; ++failAt) {
        SCOPED_TRACE("the log refuses record " + std::to_string(failAt) + " of " + std::to_string(records));
        FailingLog log(failAt);
        bool changed = true, latched = false;
        const std::vector<std::string> said = changeAndUndo(machine, log, changed, latched);
        EXPECT_FALSE(changed);
        EXPECT_TRUE(latched) << "the installation stops";
        EXPECT_EQ(said, std::vector<std::string>{kLogWriteFailed});
        EXPECT_EQ(log.offered(), failAt) << "nothing is written after the refused record";
        EXPECT_EQ(machine.snapshot(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, LogFailure, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LogFailureCase>& info) { return info.param.name; });

TEST(LogFailureReport, ADiskFullIsSaidSoAndOnlyOnce) {
    pellam::test::ScratchDirectory scratch;
    SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
    FailingLog log(1, true);
    InstallOperations operations;
    std::vector<std::string> said;
    operations.setErrorDisplay([&](const std::string& text) { said.push_back(text); });
    operations.attachWriter(log);
    EXPECT_FALSE(operations.registry().setString({2, kTestKey}, "v", "x"));
    EXPECT_FALSE(operations.createDirectory(scratch.file("later")) == InstallOperations::kDirectoryCreated);
    EXPECT_EQ(said, std::vector<std::string>{kLogWriteFailedDiskFull});
    EXPECT_FALSE(pellam::test::PathExists(scratch.file("later")));
    HKEY key;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

// The working log's own writer on drive T:, a tmpfs of 256 KB filled up: a
// full disk refuses a record, the writer says the disk was full, and the
// file holds every record before it whole (read back as the uninstaller
// reads it).
TEST(LogFailureOnAFullDrive, TheWriterSaysTheDiskIsFullAndTheLogEndsWithItsLastWholeRecord) {
    if (GetDriveTypeA("T:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "drive T: is not there (small_drive.sh could not mount it)";
    const std::string directory = "T:\\logfull";
    CreateDirectoryA(directory.c_str(), nullptr);
    OpLogHeader header;
    header.productName = "Full Drive";
    auto writer = FileOpLogWriter::Create(directory, header);
    ASSERT_TRUE(writer != nullptr);
    // The rest of the drive taken, one page at a time.
    const std::string filler = directory + "\\filler";
    {
        HANDLE file = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const std::string page(4096, 'f');
        DWORD written = 0;
        while (WriteFile(file, page.data(), static_cast<DWORD>(page.size()), &written, nullptr) && written == page.size()) {
        }
        CloseHandle(file);
    }
    const std::string path(200, 'p');
    int logged = 0;
    while (logged < 1000 && writer->logFileCreated("C:\\" + path + std::to_string(logged))) ++logged;
    EXPECT_LT(logged, 1000) << "the drive never filled";
    EXPECT_TRUE(writer->lastFailureWasDiskFull());
    EXPECT_TRUE(writer->close());
    OpLogHeader read;
    OpLogRecordList records;
    const OpLogReadResult result = ReadOpLogFile(writer->path(), read, records);
    EXPECT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(records.size(), static_cast<std::size_t>(logged));
    DeleteFileA(filler.c_str());
    DeleteFileA(writer->path().c_str());
    RemoveDirectoryA(directory.c_str());
}

}  // namespace
}  // namespace pellam::installer
