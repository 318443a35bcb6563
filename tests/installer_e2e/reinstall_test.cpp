// An installation of Pellam over an earlier one, unattended, under Wine:
// whatever the second one replaced comes back when it is undone (its own
// uninstallation, or the bootstrap's rollback of a failed run), byte for
// byte as the machine snapshot sees it, and the first one's uninstaller then
// still removes everything. A user's directory keeps the user's files.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"
#include "tests/installer_e2e/machine_road.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;


std::string Installed(const char* name) { return std::string(kRoadTarget) + "\\" + name; }

class Reinstall : public Unattended {
protected:
    // The first installation, and the machine as it left it.
    void installFirst() {
        std::string log;
        ASSERT_EQ(install(answersFile(kRoadAnswers), log).status, 0u) << log;
        first_ = SnapshotNow();
    }

    // The second installation undone: the machine is as the first left it,
    // its program items included, which its own uninstaller then removes
    // completely.
    void expectFirstWholeThenGone(const std::string& what) {
        const std::vector<std::string> changed = ChangesSince(first_);
        EXPECT_TRUE(changed.empty()) << what << ": the first installation is not whole:\n" << Lines(changed);
        std::string log;
        EXPECT_EQ(uninstall(kRoadTarget, log).status, 0u) << log;
        EXPECT_FALSE(PathExists(kRoadTarget));
        expectNothingLeft({kSharedHelper});
    }

    // Wine's restart: the moves waiting for it are done.
    static void Restart() {
        ChildOptions options;
        options.argv = {"C:\\windows\\system32\\wineboot.exe", "-r"};
        auto restart = ChildProcess::Start(options);
        ASSERT_TRUE(restart);
        EXPECT_TRUE(restart->waitForExit(60s));
    }

    MachineSnapshot first_;
};

// The second installation's items replace the first's of the same names:
// undone, it gives back the first's very link files. A link made again from
// its fields would differ: the ID list a link holds stamps each folder on
// the way to the program with its time of last change, which the second
// installation moved on.
TEST_F(Reinstall, TheSecondUndoneLeavesTheFirstWhole) {
    installFirst();
    std::string log;
    ASSERT_EQ(install(answersFile(kRoadAnswers), log).status, 0u) << log;
    ExpectInstalled(kRoadTarget, kRoadGroup);
    EXPECT_TRUE(PathExists(Installed("bin\\pellam.exe.cvbak"))) << "the first one's program, set aside";
    const std::string link = ProgramsFolder() + "\\" + kRoadGroup + "\\Pellam.lnk.cvbak";
    EXPECT_TRUE(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_HIDDEN) << "the first one's link, set aside";
    EXPECT_EQ(uninstall(kRoadTarget, log).status, 0u) << log;
    EXPECT_FALSE(PathExists(Installed("cvlog3.001")));
    expectFirstWholeThenGone("after the second's uninstallation");
}

// A later event of the second installation fails (a question nobody
// answers, after the copies): the bootstrap rolls its working log back.
TEST_F(Reinstall, ASecondThatFailsAfterItsCopiesIsRolledBackToTheFirst) {
    installFirst();
    const Variant variant =
        MakeVariant(scratch_.file("disks"), "event = SetRegistryValue",
                    "event = AskYesNo\nquestionText = Associate .java files with Pellam?\nanswerVariable = found\n");
    ASSERT_FALSE(variant.disks.empty());
    std::string log;
    EXPECT_EQ(install(answersFile(kRoadAnswers), log, variant.disks).status, 1u) << log;
    EXPECT_TRUE(HasLine(log, "result 1")) << log;
    expectFirstWholeThenGone("after the rollback");
}

// A directory of the user's that already holds files named like the
// product's, and others: afterwards exactly the user's files, each with its
// own bytes.
TEST_F(Reinstall, AUsersDirectoryKeepsTheUsersFiles) {
    const std::vector<std::pair<std::string, std::string>> mine = {
        {"bin\\pellam.exe", "the user's own pellam.exe"},
        {"bin\\configure.exe", "another of the user's"},
        {"notes.txt", "nothing of the product's"},
    };
    ASSERT_TRUE(CreateDirectoryA(kRoadTarget, nullptr));
    ASSERT_TRUE(CreateDirectoryA(Installed("bin").c_str(), nullptr));
    for (const auto& [name, bytes] : mine) ASSERT_TRUE(WriteWholeFile(Installed(name.c_str()), bytes)) << name;
    const MachineSnapshot users = SnapshotNow();
    std::string log;
    ASSERT_EQ(install(answersFile(kRoadAnswers), log).status, 0u) << log;
    ExpectInstalled(kRoadTarget, kRoadGroup);
    EXPECT_EQ(uninstall(kRoadTarget, log).status, 0u) << log;
    for (const auto& [name, bytes] : mine) EXPECT_EQ(ReadWholeFile(Installed(name.c_str())), bytes) << name;
    const auto changed = ChangesSince(users, {kSharedHelper});
    EXPECT_TRUE(changed.empty()) << "the user's directory is not as it was:\n" << Lines(changed);
    for (const auto& [name, bytes] : mine) DeleteFileA(Installed(name.c_str()).c_str());
    RemoveDirectoryA(Installed("bin").c_str());
    RemoveDirectoryA(kRoadTarget);
}

// The first installation's program in use during the second, held as a
// program that may not be renamed holds it: its replacement waits for the
// restart, the first one's content kept beside it.
class InUseReinstall : public Reinstall {
protected:
    void installSecondWhileHeld() {
        const std::string program = Installed("bin\\pellam.exe");
        win32::OwnedHandle held(CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held.valid());
        std::string log;
        const std::string deferring = answersFile(std::string(kRoadAnswers) + "[files]\r\nin use=defer\r\n");
        ASSERT_EQ(install(deferring, log).status, 2u) << log;
        EXPECT_TRUE(HasLine(log, "event 16 CopyFiles: " + program + " in use: deferred to the restart; done")) << log;
    }
};

TEST_F(InUseReinstall, UninstalledBeforeTheRestart) {
    installFirst();
    installSecondWhileHeld();
    std::string log;
    EXPECT_EQ(uninstall(kRoadTarget, log).status, 0u) << log;
    Restart();
    expectFirstWholeThenGone("uninstalled before the restart");
}

TEST_F(InUseReinstall, UninstalledAfterTheRestart) {
    installFirst();
    installSecondWhileHeld();
    Restart();
    EXPECT_FALSE(PathExists(Installed("bin\\tmp000.000"))) << "moved into place by the restart";
    std::string log;
    EXPECT_EQ(uninstall(kRoadTarget, log).status, 0u) << log;
    expectFirstWholeThenGone("uninstalled after the restart");
}

}  // namespace
}  // namespace pellam::test
