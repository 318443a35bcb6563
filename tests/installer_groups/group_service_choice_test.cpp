// Which group service the process gets and how it is shared: a Program
// Manager that answers, Program Manager started when none answers (NT), and
// shell links on the Windows 95 family (run as Windows 98).

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <functional>
#include <set>

#include "installer/groups/group_service_holder.h"
#include "platform/win32/owned_handle.h"
#include "tests/installer_groups/groups_test_support.h"

namespace pellam::installer::test {
namespace {

using namespace std::chrono_literals;

// Polls a condition another process brings about in its own time, such as a window being
// minimized. It tries 100 times with 30 ms between, about 3 seconds, and once more after the last
// wait. A condition that already holds costs no delay.
bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 100; ++i) {
        if (condition()) return true;
        Sleep(30);
    }
    return condition();
}

class GroupServiceChoice : public ::testing::Test {
protected:
    // The service and its use count are shared by the whole process, and a fatal assertion leaves
    // a test before its releases. The remaining uses are given back here, and the settings return
    // to their defaults only after that, so the next test starts clean.
    void TearDown() override {
        while (GroupServiceUsers() > 0) ReleaseGroupService(false);
        SetGroupServiceSettings(GroupServiceSettings());
    }

    // Settings under which nothing answers and "progman.exe" is `command`.
    static GroupServiceSettings Unanswered(const std::string& command) {
        GroupServiceSettings settings;
        // Service and window class get unique names, so neither a real Program Manager nor the
        // desktop shell can answer in place of the program named by `command`.
        settings.ddeService = UniqueName("PELLAMNOBODY");
        settings.progmanWindowClass = UniqueName("PellamNoWindow");
        settings.progmanCommand = command;
        settings.ddeTimeoutMs = 5000;
        return settings;
    }
};

TEST_F(GroupServiceChoice, AnsweringProgramManagerIsSharedAndNotClosed) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    ProgmanPeer peer;
    ASSERT_TRUE(peer.started());
    SetGroupServiceSettings(peer.settings());
    ASSERT_TRUE(AcquireGroupService());
    ASSERT_NE(CurrentGroupService(), nullptr);
    EXPECT_STREQ(CurrentGroupService()->implementationName(), "Program Manager");
    EXPECT_FALSE(GroupServiceStartedProgman());
    // Acquiring the service minimizes the Program Manager's window. That happens in the other
    // process, hence the polling.
    EXPECT_TRUE(Eventually([&] { return IsIconic(peer.window()) != 0; }));

    ProgramGroupService* first = CurrentGroupService();
    ASSERT_TRUE(AcquireGroupService());
    // A second acquire hands out the same object and only raises the count, so pointers taken by
    // the first user stay good.
    EXPECT_EQ(CurrentGroupService(), first);
    EXPECT_EQ(GroupServiceUsers(), 2);
    // The close flag has no effect while another user remains. The call on the service two lines
    // on shows that the connection is still working.
    ReleaseGroupService(true);
    EXPECT_EQ(GroupServiceUsers(), 1);
    EXPECT_FALSE(CurrentGroupService()->GroupExists("nothing"));
    ReleaseGroupService(true);
    EXPECT_EQ(GroupServiceUsers(), 0);
    EXPECT_EQ(CurrentGroupService(), nullptr);
    // One release too many must do nothing; a count that went below zero would upset the next
    // acquire.
    ReleaseGroupService(true);
    EXPECT_EQ(GroupServiceUsers(), 0);
    // Not started by us, so not closed; restored.
    EXPECT_TRUE(Eventually([&] { return IsIconic(peer.window()) == 0; }));
    EXPECT_TRUE(peer.running());
    EXPECT_EQ(peer.journal().find("closed"), std::string::npos);
}

TEST_F(GroupServiceChoice, NoServerOnNtStartsProgramManagerAndTheFlagClosesIt) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    for (bool closeFlag : {true, false}) {
        SCOPED_TRACE(closeFlag);
        pellam::test::ScratchDirectory scratch;
        GroupServiceSettings settings = Unanswered("");
        settings.progmanCommand =
            ProgmanPeer::CommandLine(settings.ddeService, settings.progmanWindowClass, scratch.file("journal.txt"));
        SetGroupServiceSettings(settings);
        ASSERT_TRUE(AcquireGroupService());
        EXPECT_STREQ(CurrentGroupService()->implementationName(), "Program Manager");
        EXPECT_TRUE(GroupServiceStartedProgman());
        EXPECT_TRUE(CurrentGroupService()->CreateGroup("Started"));
        HWND window = FindWindowA(settings.progmanWindowClass.c_str(), nullptr);
        ASSERT_NE(window, nullptr);
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        // The handle is opened while the process is certainly running. After the release its
        // window may be gone, but the handle can still be waited on.
        win32::OwnedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId));
        ASSERT_TRUE(process);

        ReleaseGroupService(closeFlag);
        EXPECT_FALSE(GroupServiceStartedProgman());
        // The two waits differ in purpose: up to 5 seconds to let the process exit when asked to,
        // but only 300 ms to see that it stays when not. In the second case the wait times out, so
        // the comparison is false, equal to the flag.
        DWORD waited = WaitForSingleObject(process.get(), closeFlag ? 5000 : 300);
        EXPECT_EQ(waited == WAIT_OBJECT_0, closeFlag);
        if (!closeFlag) {
            // The process left running on purpose is closed by the test itself, so that it does
            // not outlive the round.
            PostMessageA(window, WM_CLOSE, 0, 0);
            EXPECT_EQ(WaitForSingleObject(process.get(), 5000), WAIT_OBJECT_0);
        }
    }
}

TEST_F(GroupServiceChoice, NothingAnswersAndNothingStartsOnNt) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    SetGroupServiceSettings(Unanswered("pellam-no-such-progman.exe"));
    // A failed acquire must not count as a use: the count stays at zero, there is no service, and
    // no release is due.
    EXPECT_FALSE(AcquireGroupService());
    EXPECT_EQ(GroupServiceUsers(), 0);
    EXPECT_EQ(CurrentGroupService(), nullptr);
    EXPECT_FALSE(GroupServiceStartedProgman());
}

// The shell's windows on screen: the folder windows Wine's shell opens for
// a group it is asked to create or show are among them. Only the shell's
// processes count, so that other programs of the session may open theirs.
std::set<DWORD> ShellProcesses() {
    std::set<DWORD> shell;
    win32::OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry{};
    // Process32First fails unless the structure's size has been set beforehand.
    entry.dwSize = sizeof entry;
    // When the processes cannot be listed the set stays empty, and the window count built on it is
    // then zero.
    if (!snapshot.valid() || !Process32First(snapshot.get(), &entry)) return shell;
    do {
        if (_stricmp(entry.szExeFile, "explorer.exe") == 0) shell.insert(entry.th32ProcessID);
    } while (Process32Next(snapshot.get(), &entry));
    return shell;
}

struct ShellWindowCount {
    // Filled whenever a count is constructed, so a shell process started between two counts is
    // included in the later one.
    std::set<DWORD> shell = ShellProcesses();
    int visible = 0;
};

BOOL CALLBACK CountShellWindow(HWND window, LPARAM data) {
    // EnumWindows passes only one integer through to its callback, so the address of the caller's
    // count travels in it.
    auto& count = *reinterpret_cast<ShellWindowCount*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (IsWindowVisible(window) && count.shell.count(process) != 0) ++count.visible;
    // Returning FALSE would end the enumeration at this window.
    return TRUE;
}

int VisibleShellWindows() {
    ShellWindowCount count;
    EnumWindows(CountShellWindow, reinterpret_cast<LPARAM>(&count));
    return count.visible;
}

// Wine's desktop answers as "PROGMAN" and opens a folder window for every
// group it creates or shows: its groups and items are written as the folders
// and links they are, and no window appears.
TEST_F(GroupServiceChoice, WinesShellAnsweringAsProgramManagerGivesShellLinks) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    GroupServiceSettings settings;
    settings.ddeTimeoutMs = 3000;
    SetGroupServiceSettings(settings);
    // The shell may have windows open already, so the test compares counts before and after and
    // does not expect zero.
    const int visibleBefore = VisibleShellWindows();
    ASSERT_TRUE(AcquireGroupService());
    // The shell does answer the default service name, so the choice has to rest on who is
    // answering, not on whether anyone does.
    EXPECT_STREQ(CurrentGroupService()->implementationName(), "shell links");
    EXPECT_FALSE(GroupServiceStartedProgman());
    const std::string group = UniqueName("Pellam Shell Road ");
    EXPECT_TRUE(CurrentGroupService()->CreateGroup(group));
    EXPECT_TRUE(CurrentGroupService()->ShowGroup(group, 9));
    EXPECT_TRUE(CurrentGroupService()->DeleteGroup(group));
    ReleaseGroupService(true);
    // A folder window would be opened by the shell's own process and could appear a little later,
    // so the second count waits a moment.
    Sleep(300);
    EXPECT_EQ(VisibleShellWindows(), visibleBefore) << "a window appeared";
    // If the check above failed, this closes the group's window, so that it does not stay on the
    // desktop for later tests.
    CloseWindowsTitled(group);
}

// A Program Manager of its own answers beside the shell: it is the one
// talked to, whichever answers first.
TEST_F(GroupServiceChoice, AProgramManagerBesideTheShellIsPreferred) {
    if (RunsAsWindows95Family()) GTEST_SKIP() << "the NT run covers this";
    ProgmanPeer peer({"--hidden"}, "PROGMAN");
    ASSERT_TRUE(peer.started());
    GroupServiceSettings settings = peer.settings(3000);
    SetGroupServiceSettings(settings);
    ASSERT_TRUE(AcquireGroupService());
    EXPECT_STREQ(CurrentGroupService()->implementationName(), "Program Manager");
    EXPECT_TRUE(CurrentGroupService()->CreateGroup("Beside the shell"));
    ReleaseGroupService(false);
    EXPECT_NE(peer.journal().find("execute [CreateGroup(\"Beside the shell\")] -> ok"), std::string::npos)
        << peer.journal();
}

TEST_F(GroupServiceChoice, Win98RoadShellLinksWhenNoServerAnswers) {
    if (!RunsAsWindows95Family()) GTEST_SKIP() << "run as Windows 98 (wine-run --version win98)";
    SetGroupServiceSettings(Unanswered("pellam-no-such-progman.exe"));
    ASSERT_TRUE(AcquireGroupService());
    EXPECT_STREQ(CurrentGroupService()->implementationName(), "shell links");
    EXPECT_FALSE(GroupServiceStartedProgman());
    // Only success is asked for, as a Programs folder without groups is a valid answer too. The
    // test creates nothing, so the user's folder is left as it was.
    EXPECT_TRUE(CurrentGroupService()->ListGroups().has_value());
    ReleaseGroupService(true);
    EXPECT_EQ(CurrentGroupService(), nullptr);
}

}  // namespace
}  // namespace pellam::installer::test
