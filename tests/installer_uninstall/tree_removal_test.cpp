// Removing a directory tree, as the DeleteFile event (removeTree) and the
// uninstaller's undo of a created directory do it, under Wine: a link
// inside (a junction, a symbolic link) goes as itself and what it points at
// stays; a drive's root and the system's folders are refused, whatever the
// script or the log says, before anything goes.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/installer/oplog/oplog_records.h"
#include "installer/operations/file_events.h"
#include "installer/operations/install_operations.h"
#include "installer/uninstaller/questions.h"
#include "installer/uninstaller/undo_actions.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

using pellam::test::PathExists;
using pellam::test::ReadWholeFile;
using pellam::test::WriteWholeFile;

// The links directory_links.sh made before the test program started.
std::string LinkCase(const char* name) { return std::string("C:\\pellam-links\\") + name; }

// Answers every question Yes (the "delete this non-empty directory" of the
// dialogs answered Yes) and keeps the reports.
struct YesPrompts : UndoPrompts {
    bool ask(UninstallQuestion, const std::string& value) override {
        asked.push_back(value);
        return true;
    }
    void reportFailure(const std::string& text) override { reports.push_back(text); }
    std::vector<std::string> asked, reports;
};

bool UndoDirCreated(UndoPrompts& prompts, const std::string& path) {
    DirCreatedRecord record;
    std::strncpy(record.path, path.c_str(), sizeof record.path - 1);
    UndoActions actions(prompts);
    return actions.visit(record);
}

// Quiet operations that keep what they would have shown.
struct ReportingOperations {
    ReportingOperations() {
        operations.setErrorDisplay([this](const std::string& text) { reports.push_back(text); });
    }
    InstallOperations operations;
    std::vector<std::string> reports;
};

// What stays of the other files a link pointed at, and whether the link
// went. Wine cannot remove a Unix link through the system's calls
// (RemoveDirectory answers 145, "directory not empty", for the target's
// entries): there the link stays and its failure is reported, which is
// what the run then says instead of claiming it removed it.
void ExpectOthersKeptAndLinkGoneOrReported(const std::string& base, const std::vector<std::string>& reports) {
    EXPECT_EQ(ReadWholeFile(base + "\\others\\keep.txt"), "the user's own");
    EXPECT_EQ(ReadWholeFile(base + "\\others\\sub\\deep.txt"), "deep inside");
    const std::string link = base + "\\installed\\shared";
    if (PathExists(link)) {
        ASSERT_EQ(reports.size(), 1u) << "the link stays, and the run says so";
        // The undo reports in the operations' words first, then what stayed.
        const std::string& report = reports[0];
        const std::size_t stayed = report.rfind('\n') == std::string::npos ? 0 : report.rfind('\n') + 1;
        EXPECT_EQ(report.rfind("Unable to remove directory " + link + ": error 145, ", stayed), stayed) << report;
        EXPECT_TRUE(PathExists(base + "\\installed")) << "what holds the link stays with it";
    } else {
        EXPECT_TRUE(reports.empty()) << reports[0];
        EXPECT_FALSE(PathExists(base + "\\installed"));
    }
}

TEST(TreeRemoval, TheUndoOfACreatedDirectoryRemovesALinkInItButNotWhatItPointsAt) {
    const std::string base = LinkCase("undo");
    ASSERT_TRUE(PathExists(base + "\\installed\\shared\\keep.txt")) << "directory_links.sh made the link";
    ASSERT_TRUE(WriteWholeFile(base + "\\installed\\product.txt", "the product's"));
    YesPrompts prompts;
    UndoDirCreated(prompts, base + "\\installed");
    EXPECT_EQ(prompts.asked, std::vector<std::string>{base + "\\installed"}) << "asked, and answered Yes";
    EXPECT_FALSE(PathExists(base + "\\installed\\product.txt"));
    ExpectOthersKeptAndLinkGoneOrReported(base, prompts.reports);
}

TEST(TreeRemoval, TheDeleteFileEventRemovesALinkInTheTreeButNotWhatItPointsAt) {
    const std::string base = LinkCase("event");
    ASSERT_TRUE(PathExists(base + "\\installed\\shared\\keep.txt")) << "directory_links.sh made the link";
    ASSERT_TRUE(WriteWholeFile(base + "\\installed\\product.txt", "the product's"));
    ReportingOperations ops;
    RunDeleteFileEvent(ops.operations, base + "\\installed");
    EXPECT_FALSE(PathExists(base + "\\installed\\product.txt"));
    if (PathExists(base + "\\installed\\shared")) {
        // The operations' own text, as the script's authors know it.
        ASSERT_EQ(ops.reports.size(), 1u);
        EXPECT_EQ(ops.reports[0], "Unable to delete file " + base + "\\installed\\shared");
    }
    EXPECT_EQ(ReadWholeFile(base + "\\others\\keep.txt"), "the user's own");
    EXPECT_EQ(ReadWholeFile(base + "\\others\\sub\\deep.txt"), "deep inside");
}

std::string ShellFolder(int id) {
    char path[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, path, id, FALSE);
    return path;
}

std::string SystemFolder() {
    char path[MAX_PATH] = {};
    GetSystemDirectoryA(path, sizeof path);
    return path;
}

std::string WindowsFolder() {
    char path[MAX_PATH] = {};
    GetWindowsDirectoryA(path, sizeof path);
    return path;
}

struct ProtectedCase {
    const char* name;
    std::function<std::string()> path;
    const char* what;  // the refusal's words after the path
};

void PrintTo(const ProtectedCase& c, std::ostream* os) { *os << c.name; }

const ProtectedCase kProtected[] = {
    {"DriveRoot", [] { return std::string("C:\\"); }, " is the root of a drive"},
    {"WindowsDirectory", WindowsFolder, " is the Windows directory"},
    {"SystemDirectory", SystemFolder, " is the system directory"},
    {"Profile", [] { return ShellFolder(CSIDL_PROFILE); }, " is your profile"},
    {"Documents", [] { return ShellFolder(CSIDL_PERSONAL); }, " is your documents folder"},
    {"ProgramFiles", [] { return ShellFolder(CSIDL_PROGRAM_FILES); }, " is the Program Files folder"},
    {"TheProfilesDirectory", [] { return ShellFolder(CSIDL_PROFILE) + "\\.."; }, " is the profiles directory"},
};

// A file of the test's in each place: a removal that went ahead would
// take it (and everything beside it) first.
class ProtectedFolders : public ::testing::TestWithParam<ProtectedCase> {
protected:
    void SetUp() override {
        folder_ = GetParam().path();
        ASSERT_FALSE(folder_.empty());
        marker_ = folder_ + (folder_.back() == '\\' ? "" : "\\") + "pellam-removal-marker.txt";
        ASSERT_TRUE(WriteWholeFile(marker_, "stays"));
    }
    void TearDown() override { DeleteFileA(marker_.c_str()); }

    // The refusal as the system's folders give the path, and as given.
    std::string refusal() const {
        char full[MAX_PATH] = {};
        GetFullPathNameA(folder_.c_str(), sizeof full, full, nullptr);
        char longer[MAX_PATH] = {};
        if (GetLongPathNameA(full, longer, sizeof longer) == 0) std::strcpy(longer, full);
        const std::string given = folder_ == longer ? "" : " (given as " + folder_ + ")";
        return longer + std::string(GetParam().what) + given + ": it is never removed or emptied.";
    }

    std::string folder_, marker_;
};

TEST_P(ProtectedFolders, TheDeleteFileEventIsRefusedAndRemovesNothing) {
    ReportingOperations ops;
    EXPECT_FALSE(RunDeleteFileEvent(ops.operations, folder_));
    EXPECT_EQ(ops.reports, std::vector<std::string>{refusal()});
    EXPECT_EQ(ReadWholeFile(marker_), "stays");
}

TEST_P(ProtectedFolders, ALogsCreatedDirectoryIsRefusedWithoutAQuestionAndRemovesNothing) {
    YesPrompts prompts;
    EXPECT_FALSE(UndoDirCreated(prompts, folder_));
    EXPECT_TRUE(prompts.asked.empty()) << "no answer makes it go";
    EXPECT_EQ(prompts.reports, std::vector<std::string>{refusal()});
    EXPECT_EQ(ReadWholeFile(marker_), "stays");
}

INSTANTIATE_TEST_SUITE_P(Places, ProtectedFolders, ::testing::ValuesIn(kProtected),
                         [](const ::testing::TestParamInfo<ProtectedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellam::installer
