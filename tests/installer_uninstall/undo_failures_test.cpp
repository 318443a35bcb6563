// The uninstaller's undo actions that fail, run in this process: each
// reports its failure in the operations' own words and fails the record.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/oplog/oplog.h"
#include "test_files.h"
#include "uninstaller/questions.h"
#include "uninstaller/undo_actions.h"
#include "win32/owned_handle.h"

namespace pellam::installer::test {
namespace {

using pellam::test::ScratchDirectory;
using pellam::test::WriteWholeFile;

// Every question answered "remove"; the failures kept.
class RecordingPrompts : public UndoPrompts {
public:
    bool ask(UninstallQuestion, const std::string&) override { return true; }
    void reportFailure(const std::string& text) override { failures.push_back(text); }
    std::vector<std::string> failures;
};

// Held open without sharing the deletion, as a running program holds it.
win32::OwnedHandle Hold(const std::string& path) {
    return win32::OwnedHandle(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

template <class Record>
std::unique_ptr<OpLogRecord> WithPath(const std::string& path) {
    auto record = std::make_unique<Record>();
    std::strncpy(record->path, path.c_str(), sizeof record->path - 1);
    return record;
}

struct UndoFailure {
    const char* name;
    // Makes the undo fail; the record to undo and the message expected.
    std::function<std::unique_ptr<OpLogRecord>(ScratchDirectory&, win32::OwnedHandle&, std::string&)> prepare;
};

void PrintTo(const UndoFailure& c, std::ostream* os) { *os << c.name; }

class UndoFailures : public testing::TestWithParam<UndoFailure> {};

TEST_P(UndoFailures, AreReportedInTheOperationsWords) {
    ScratchDirectory scratch;
    win32::OwnedHandle held;
    std::string expected;
    std::unique_ptr<OpLogRecord> record = GetParam().prepare(scratch, held, expected);
    RecordingPrompts prompts;
    UndoActions actions(prompts);
    EXPECT_FALSE(record->accept(actions));
    EXPECT_EQ(prompts.failures, std::vector<std::string>{expected});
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
                        expected = "Unable to delete file " + directory;
                        return WithPath<DirCreatedRecord>(directory);
                    }},
        UndoFailure{"AServerThatIsGone",
                    [](ScratchDirectory& scratch, win32::OwnedHandle&, std::string& expected) {
                        const std::string path = scratch.file("gone.dll");
                        expected = "Unable to unregister OLE2 server " + path;
                        return WithPath<OleServerRegisteredRecord>(path);
                    }}),
    [](const testing::TestParamInfo<UndoFailure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellam::installer::test
