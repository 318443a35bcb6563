// The uninstaller's undo actions that fail, run in this process: each
// reports its failure in the operations' own words and fails the record.

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "core/installer/oplog/oplog.h"
#include "installer/uninstaller/questions.h"
#include "installer/uninstaller/undo_actions.h"
#include "platform/win32/owned_handle.h"
#include "tests/support/test_files.h"

namespace pellam::installer::test {
namespace {

using pellam::test::ScratchDirectory;
using pellam::test::ReadWholeFile;
using pellam::test::WriteWholeFile;

// Every question answered "remove"; the failures kept.
class RecordingPrompts : public UndoPrompts {
public:
    // The constant yes takes the undo past any question it asks, so a case fails at the step it
    // has prepared and not at a refusal.
    bool ask(UninstallQuestion, const std::string&) override { return true; }
    void reportFailure(const std::string& text) override { failures.push_back(text); }
    std::vector<std::string> failures;
};

// Held open without sharing the deletion, as a running program holds it.
win32::OwnedHandle Hold(const std::string& path) {
    // Sharing only reads means a deletion is refused with a sharing violation for as long as the
    // returned handle is open. The caller must therefore keep it until the undo has run.
    return win32::OwnedHandle(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The record's type selects the undo: accept() on the base pointer calls the action for the type
// named here, with nothing but the path filled in by this helper.
template <class Record>
std::unique_ptr<OpLogRecord> WithPath(const std::string& path) {
    auto record = std::make_unique<Record>();
    // strncpy writes no terminating zero when it has to cut, so the last byte of the array is left
    // out of the copy.
    std::strncpy(record->path, path.c_str(), sizeof record->path - 1);
    return record;
}

// The same text serves as the key to open and as the end of the message expected when a count
// cannot be written.
constexpr char kSharedDlls[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// The file's shared count as a REG_DWORD; 0 removes it.
void SetSharedCount(const std::string& path, DWORD count) {
    // A failed assertion leaves only this function, and the calling lambda goes on.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The value is named by the file's full path, so the path given here must be spelled as in the
    // record.
    if (count == 0) {
        RegDeleteValueA(key, path.c_str());
    } else {
        RegSetValueExA(key, path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    }
    RegCloseKey(key);
}

// The key's access while counts may not be set, and how it was before.
std::vector<std::uint8_t> g_sharedDllsAccess;

// Must run before AllowSettingSharedCounts, which puts back the access list saved here. The change
// affects the whole machine and outlives the process, so the two calls belong together.
void DenySettingSharedCounts() {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, READ_CONTROL | WRITE_DAC, &key), ERROR_SUCCESS);
    DWORD size = 0;
    // With no buffer the call fails but stores the size needed; the second call then fills a
    // buffer of that size.
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    g_sharedDllsAccess.resize(size);
    ASSERT_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, g_sharedDllsAccess.data(), &size), ERROR_SUCCESS);
    // Everything but setting and deleting values (KEY_SET_VALUE, 2).
    PSECURITY_DESCRIPTOR denied = nullptr;
    // 0xF003D is KEY_ALL_ACCESS (0xF003F) less 2. WRITE_DAC (0x40000) stays in the mask, without
    // which the key could not be opened to restore it. The P keeps out inherited entries that
    // might grant the missing right again.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;0xF003D;;;WD)", SDDL_REVISION_1, &denied,
                                                                     nullptr));
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, denied), ERROR_SUCCESS);
    // The conversion allocates the descriptor with LocalAlloc, and the key keeps its own copy once
    // it is set.
    LocalFree(denied);
    RegCloseKey(key);
}

void AllowSettingSharedCounts() {
    HKEY key = nullptr;
    // Only WRITE_DAC is asked for, a right that the restricted list still grants.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, WRITE_DAC, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, g_sharedDllsAccess.data()), ERROR_SUCCESS);
    RegCloseKey(key);
}

struct UndoFailure {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // Makes the undo fail; the record to undo and the message expected.
    std::function<std::unique_ptr<OpLogRecord>(ScratchDirectory&, win32::OwnedHandle&, std::string&)> prepare;
    // What is left afterwards, and putting the machine back.
    std::function<void(ScratchDirectory&)> after = [](ScratchDirectory&) {};
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const UndoFailure& c, std::ostream* os) { *os << c.name; }

class UndoFailures : public testing::TestWithParam<UndoFailure> {};

TEST_P(UndoFailures, AreReportedInTheOperationsWords) {
    ScratchDirectory scratch;
    // Owned by the test and not by prepare, so the file is still open when the undo runs. Being
    // declared after scratch, it is also destroyed first on an early return.
    win32::OwnedHandle held;
    std::string expected;
    std::unique_ptr<OpLogRecord> record = GetParam().prepare(scratch, held, expected);
    RecordingPrompts prompts;
    UndoActions actions(prompts);
    EXPECT_FALSE(record->accept(actions));
    // The operations' words on the first line; a tree's removal adds what
    // stayed on the lines after it.
    ASSERT_EQ(prompts.failures.size(), 1u);
    // A message of one line has no line break: find() gives npos, and substr() then takes the
    // whole text.
    EXPECT_EQ(prompts.failures[0].substr(0, prompts.failures[0].find('\n')), expected);
    // The file has to be closed before the case looks at what is left.
    held.reset();
    GetParam().after(scratch);
}

INSTANTIATE_TEST_SUITE_P(
    Records, UndoFailures,
    testing::Values(
        UndoFailure{"AFileInUse",
                    [](ScratchDirectory& scratch, win32::OwnedHandle& held, std::string& expected) {
                        const std::string path = scratch.file("held.dll");
                        WriteWholeFile(path, "in use");
                        held = Hold(path);
                        expected = "Unable to delete file " + path;
                        return WithPath<FileCreatedRecord>(path);
                    }},
        UndoFailure{"ADirectoryHoldingAFileInUse",
                    [](ScratchDirectory& scratch, win32::OwnedHandle& held, std::string& expected) {
                        const std::string directory = scratch.file("made");
                        CreateDirectoryA(directory.c_str(), nullptr);
                        WriteWholeFile(directory + "\\held.dat", "in use");
                        held = Hold(directory + "\\held.dat");
                        // The first line names the directory that was to be removed, although the
                        // file inside is what blocks it.
                        expected = "Unable to delete file " + directory;
                        return WithPath<DirCreatedRecord>(directory);
                    }},
        UndoFailure{"ASharedCountThatCannotBeWritten",
                    [](ScratchDirectory& scratch, win32::OwnedHandle&, std::string& expected) {
                        const std::string path = scratch.file("shared.dll");
                        WriteWholeFile(path, "shared");
                        // The count must be written before the key is closed to writing. A count
                        // of 1 means this is the last user, so the undo asks, gets its yes, and
                        // then fails at storing the lower count.
                        SetSharedCount(path, 1);
                        DenySettingSharedCounts();
                        expected = "Unable to set or create registration key " + std::string(kSharedDlls);
                        return WithPath<FileCreatedRecord>(path);
                    },
                    [](ScratchDirectory& scratch) {
                        // Access comes back first, since removing the count below needs the right
                        // that was taken away.
                        AllowSettingSharedCounts();
                        const std::string path = scratch.file("shared.dll");
                        EXPECT_EQ(ReadWholeFile(path), "shared") << "the file stays with its count";
                        SetSharedCount(path, 0);
                    }},
        UndoFailure{"AServerThatIsGone",
                    [](ScratchDirectory& scratch, win32::OwnedHandle&, std::string& expected) {
                        // The file is never created, so there is no server to load and unregister.
                        const std::string path = scratch.file("gone.dll");
                        expected = "Unable to unregister OLE2 server " + path;
                        return WithPath<OleServerRegisteredRecord>(path);
                    }}),
    [](const testing::TestParamInfo<UndoFailure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellam::installer::test
