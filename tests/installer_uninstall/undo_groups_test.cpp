// The uninstaller's undo actions for program-group records, run in this
// process over a log of real changes made through the operations object:
// against shell links in a Programs folder (the Windows 98 run, where no
// Program Manager answers). A box the undo shows fails the test and is
// answered.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/installer/oplog/oplog.h"
#include "installer/groups/group_service_holder.h"
#include "installer/operations/install_operations.h"
#include "installer/uninstaller/questions.h"
#include "installer/uninstaller/undo_actions.h"
#include "platform/win32/path_exists.h"
#include "tests/installer_groups/groups_test_support.h"
#include "tests/settings/dialog_driver.h"
#include "tests/support/refusing_op_log.h"

namespace pellam::installer::test {
namespace {

using namespace std::chrono_literals;
using pellam::test::ScratchDirectory;

// Presses the first button of every box this process shows, keeping its
// text, until finished.
class BoxAnswerer {
public:
    BoxAnswerer() : thread_(CreateThread(nullptr, 0, &BoxAnswerer::Watch, this, 0, nullptr)) {}
    ~BoxAnswerer() { finish(); }
    // Stops watching; the texts of the boxes answered.
    std::vector<std::string> finish() {
        if (thread_ != nullptr) {
            InterlockedExchange(&stop_, 1);
            WaitForSingleObject(thread_, 10000);
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        return texts_;
    }

private:
    static BOOL CALLBACK Find(HWND window, LPARAM data) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        if (owner != GetCurrentProcessId() || !IsWindowVisible(window) || std::string(className) != "#32770")
            return TRUE;
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    static DWORD WINAPI Watch(void* self) {
        auto* answerer = static_cast<BoxAnswerer*>(self);
        while (InterlockedCompareExchange(&answerer->stop_, 0, 0) == 0) {
            HWND box = nullptr;
            EnumWindows(&BoxAnswerer::Find, reinterpret_cast<LPARAM>(&box));
            if (box != nullptr) {
                answerer->texts_.push_back(pellam::test::MessageBoxText(box));
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                PostMessageA(box, WM_COMMAND, 103, 0);
                pellam::test::WindowGone(box, 2s);
            }
            pellam::test::SleepMilliseconds(50);
        }
        return 0;
    }

    volatile LONG stop_ = 0;
    std::vector<std::string> texts_;
    HANDLE thread_;
};

class UndoGroups : public GroupLogTest {
protected:
    // Every record undone, newest first, as an uninstallation does; false
    // for a record whose undo failed.
    std::vector<bool> undoAll() { return undo(closeAndRead()); }
    static std::vector<bool> undo(const OpLogRecordList& records) {
        std::vector<bool> results(records.size());
        BoxAnswerer boxes;
        BoxPrompts prompts;
        for (std::size_t n = records.size(); n-- > 0;) {
            UndoActions actions(prompts);
            results[n] = records[n]->accept(actions);
        }
        const auto shown = boxes.finish();
        for (const std::string& text : shown) ADD_FAILURE() << "shown: " << text;
        return results;
    }

    InstallOperations operations;
};

TEST_F(UndoGroups, Win98RoadShellLinksAreAsBeforeTheInstallation) {
    if (!RunsAsWindows95Family()) GTEST_SKIP() << "run as Windows 98 (wine-run --version win98)";
    ScratchDirectory programs;
    SetGroupServiceSettings(NoProgramManager(programs.path()));
    ScratchDirectory tools;
    const std::string tool = tools.file("tool.exe");
    ASSERT_TRUE(pellam::test::WriteWholeFile(tool, "MZ"));
    GroupOperations& groups = operations.groups();
    ASSERT_TRUE(groups.createGroupItem({"Old", "Keep", "C:\\windows\\notepad.exe", "", 0, "", false}));
    ASSERT_TRUE(groups.createGroupItem({"Old", "Replace", tool, "C:\\windows\\regedit.exe", 4, "", false}));
    ASSERT_TRUE(groups.createGroupItem({"Gone", "Inside", "C:\\windows\\notepad.exe -x", "", 0, "", true}));
    const std::string replaced = programs.file("Old\\Replace.lnk");
    const std::string replacedBytes = pellam::test::ReadWholeFile(replaced);
    const DWORD replacedAttributes = GetFileAttributesA(replaced.c_str());
    // The link holds its folders' times of last change (two-second steps),
    // which the installation that replaces it moves on.
    pellam::test::SleepMilliseconds(2100);
    ASSERT_TRUE(pellam::test::WriteWholeFile(tools.file("later.txt"), "later"));
    operations.attachWriter(*log);
    ASSERT_TRUE(groups.createGroupItem({"Pellam", "Pellam", "C:\\windows\\winhelp.exe", "", 0, "", false}));
    ASSERT_TRUE(groups.createGroupItem({"Old", "Replace", "C:\\windows\\winhelp.exe", "", 0, "", false}));
    ASSERT_TRUE(groups.deleteGroupItem("Old", "Keep"));
    ASSERT_TRUE(groups.deleteGroup("Gone"));
    operations.restoreWriter();
    ASSERT_FALSE(operations.errorOccurred());
    const std::string folder = programs.path();
    ASSERT_TRUE(win32::IsFile(folder + "\\Pellam\\Pellam.lnk"));
    ASSERT_FALSE(win32::IsDirectory(folder + "\\Gone"));
    const std::string backup = replaced + ".cvbak";
    EXPECT_EQ(pellam::test::ReadWholeFile(backup), replacedBytes) << "the replaced link, set aside";
    EXPECT_TRUE(GetFileAttributesA(backup.c_str()) & FILE_ATTRIBUTE_HIDDEN) << "no menu entry of its own";

    for (const bool undone : undoAll()) EXPECT_TRUE(undone);

    EXPECT_FALSE(win32::IsDirectory(folder + "\\Pellam"));
    const LinkOnDisk keep = ReadLinkOnDisk(folder + "\\Old\\Keep.lnk");
    EXPECT_TRUE(keep.loaded) << "the deleted item back";
    EXPECT_EQ(pellam::test::ReadWholeFile(replaced), replacedBytes) << "the replaced item, the very file";
    EXPECT_EQ(GetFileAttributesA(replaced.c_str()), replacedAttributes);
    EXPECT_FALSE(pellam::test::PathExists(backup));
    const LinkOnDisk inside = ReadLinkOnDisk(folder + "\\Gone\\Inside.lnk");
    ASSERT_TRUE(inside.loaded) << "the deleted group back with its item";
    EXPECT_EQ(inside.arguments, "-x");
    EXPECT_EQ(inside.showCommand, SW_SHOWMINNOACTIVE);
}

// A link replaced while the log refuses its records from each one in turn
// (a disk that fills up): the operation fails, and undoing what the log
// holds gives back the very file, with nothing beside it.
TEST_F(UndoGroups, Win98RoadAReplacedLinkComesBackWhicheverRecordTheLogRefuses) {
    if (!RunsAsWindows95Family()) GTEST_SKIP() << "run as Windows 98 (wine-run --version win98)";
    ScratchDirectory programs;
    SetGroupServiceSettings(NoProgramManager(programs.path()));
    ASSERT_TRUE(operations.groups().createGroupItem({"Old", "Replace", "C:\\windows\\regedit.exe", "", 0, "", false}));
    const std::string replaced = programs.file("Old\\Replace.lnk");
    const std::string bytes = pellam::test::ReadWholeFile(replaced);
    const DWORD attributes = GetFileAttributesA(replaced.c_str());
    // The set-aside move, the backup hidden, the new item.
    for (int refused = 1; refused <= 3; ++refused) {
        SCOPED_TRACE("the log refusing from record " + std::to_string(refused));
        pellam::test::RefusingOpLog log(refused);
        GroupOperations refusing(log, [](const std::string&) {});
        int reported = 0;
        refusing.setLogFailureReporter([&] { ++reported; });
        EXPECT_FALSE(refusing.createGroupItem({"Old", "Replace", "C:\\windows\\winhelp.exe", "", 0, "", false}));
        EXPECT_EQ(reported, 1);
        OpLogRecordList records;
        ASSERT_TRUE(log.read(records));
        for (const bool undone : undo(records)) EXPECT_TRUE(undone);
        EXPECT_EQ(pellam::test::ReadWholeFile(replaced), bytes);
        EXPECT_EQ(GetFileAttributesA(replaced.c_str()), attributes);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(programs.file("Old")))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"Replace.lnk"});
    }
}

// A Program Manager that took the group but fell silent at the item (as
// Wine's own does): the installer put the item as a link into the group's
// folder of the Programs folder. Uninstalling later, with Program Manager
// answering again and holding the group it took, removes the link and its
// folder as well as the group.
TEST_F(UndoGroups, AnItemThatBecameALinkIsUndoneAsALink) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    ScratchDirectory programs;
    const std::string service = UniqueName("PELLAMPM");
    const std::string folder = programs.path() + "\\Pellam";
    {
        ProgmanPeer silent({"--silent-after-additem", "--hidden"}, service);
        ASSERT_TRUE(silent.started());
        GroupServiceSettings settings = silent.settings(500);
        settings.programsFolder = programs.path();
        SetGroupServiceSettings(settings);
        operations.attachWriter(*log);
        ASSERT_TRUE(operations.groups().createGroupItem({"Pellam", "Pellam", "C:\\windows\\notepad.exe", "", 0, "", false}));
        operations.restoreWriter();
        ASSERT_TRUE(win32::IsFile(folder + "\\Pellam.lnk"));
    }
    ProgmanPeer later({"--hidden"}, service);
    ASSERT_TRUE(later.started());
    GroupServiceSettings settings = later.settings();
    settings.programsFolder = programs.path();
    SetGroupServiceSettings(settings);
    {
        GroupServiceUse use;
        ASSERT_TRUE(use.service() && use.service()->CreateGroup("Pellam")) << "the group it kept";
    }

    for (const bool undone : undoAll()) EXPECT_TRUE(undone);

    EXPECT_FALSE(win32::IsFile(folder + "\\Pellam.lnk"));
    EXPECT_FALSE(win32::IsDirectory(folder));
    GroupServiceUse use;
    ASSERT_NE(use.service(), nullptr);
    EXPECT_FALSE(use.service()->GroupExists("Pellam")) << later.journal();
}

}  // namespace
}  // namespace pellam::installer::test
