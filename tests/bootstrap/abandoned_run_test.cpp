// setup.exe finding the temporary directories of earlier runs: one whose
// setup.exe was killed (or went with the machine), its installation's
// working log still there, is undone by the installer in it before this run
// installs; one that a running setup.exe holds is never touched.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "core/cmdline/split_command_line.h"
#include "platform/win32/owned_handle.h"
#include "tests/bootstrap/bootstrap_fixture.h"

namespace pellam::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class AbandonedRun : public Bootstrap {
protected:
    // An earlier run's directory as setup.exe leaves it when it is killed
    // while its installer runs: the installer (the stand-in, told by `cmdl`
    // how to answer the undo), the control file, the lock file nobody holds,
    // and the working log when `withLog`.
    std::string earlierRun(const std::string& name, const std::string& cmdl, bool withLog = true) {
        const std::string directory = temp + "\\" + name;
        fs::create_directories(directory);
        EXPECT_TRUE(CopyWholeFile(StandInCvmain(), directory + "\\cvmain.exe"));
        WritePrivateProfileStringA("x", "cmdl", cmdl.c_str(), (directory + "\\cvmain.ini").c_str());
        EXPECT_TRUE(WriteWholeFile(directory + "\\cvsetup.lck", ""));
        if (withLog) {
            EXPECT_TRUE(WriteWholeFile(directory + "\\cvlog3.nnn", "working log"));
        }
        return directory;
    }

    static FILETIME Written(const std::string& path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
        return data.ftLastWriteTime;
    }
};

TEST_F(AbandonedRun, IsUndoneByItsOwnInstallerBeforeThisRunInstalls) {
    const std::string undo = scratch.file("undo.txt");
    const std::string earlier = earlierRun("cvs00001.tmp", "undo-report=" + undo);
    SetupRun setup = run("r=0 report=" + report);
    EXPECT_EQ(setup.status, 0) << setup.errors();
    EXPECT_EQ(setup.errors(), "Setup: An earlier installation ended unfinished (its files are in " + earlier +
                                  "). What it changed is undone now, before this installation begins.\r\n");
    auto undone = ReadReport(undo);
    EXPECT_EQ(undone["args"], "/rollback " + QuoteCommandLineArgument("/log=" + earlier + "\\cvundo.log"));
    EXPECT_EQ(undone["dir"], earlier) << "the earlier run's own installer undoes its log";
    EXPECT_EQ(undone["cwd"], earlier);
    ASSERT_TRUE(fs::exists(report)) << "this run installs afterwards";
    const FILETIME undoneAt = Written(undo), installedAt = Written(report);
    EXPECT_LE(CompareFileTime(&undoneAt, &installedAt), 0) << "undone first";
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_TRUE(Empty(temp));
}

TEST_F(AbandonedRun, UnattendedItIsAlwaysUndoneAndTheLogSaysSo) {
    const std::string undo = scratch.file("undo.txt");
    const std::string log = scratch.file("setup.log");
    const std::string earlier = earlierRun("cvs00002.tmp", "undo-report=" + undo);
    SilentRun setup = runSilently("/unattended /log=" + log + " r=0");
    EXPECT_TRUE(setup.shownWindows.empty()) << setup.shownWindows.front();
    EXPECT_EQ(setup.status, 0);
    EXPECT_EQ(ReadWholeFile(log), "setup: An earlier installation ended unfinished (its files are in " + earlier +
                                      "). What it changed is undone now, before this installation begins.\r\n");
    EXPECT_EQ(ReadReport(undo)["args"], "/rollback /unattended " + QuoteCommandLineArgument("/log=" + log));
    EXPECT_FALSE(fs::exists(earlier));
}

TEST_F(AbandonedRun, OneThatCannotBeUndoneStaysForALaterTryAndOneWithoutALogJustGoes) {
    const std::string failing = earlierRun("cvs00003.tmp", "undo-exit=1");
    const std::string finished = earlierRun("cvs00004.tmp", "undo-report=" + scratch.file("never.txt"), false);
    SetupRun setup = run("r=0");
    EXPECT_EQ(setup.status, 0) << "this installation is not the one that failed";
    EXPECT_THAT(setup.errors(),
                HasSubstr("Setup: What the earlier installation changed cannot be undone completely: Undoing it "
                          "(cvmain.exe /rollback " +
                          QuoteCommandLineArgument("/log=" + failing + "\\cvundo.log") +
                          ") ended with exit status 1. Its files stay in " + failing +
                          ", for the next setup program to try again.\r\n"));
    EXPECT_TRUE(fs::exists(failing + "\\cvlog3.nnn"));
    EXPECT_FALSE(fs::exists(scratch.file("never.txt"))) << "nothing to undo without a working log";
    EXPECT_FALSE(fs::exists(finished));
}

TEST_F(AbandonedRun, ARunThatIsAliveOrADirectoryThatIsNotOursIsNeverTouched) {
    const std::string undo = scratch.file("undo.txt");
    // Alive: its setup.exe holds the lock (here the test does).
    const std::string alive = earlierRun("cvs00005.tmp", "undo-report=" + undo);
    win32::OwnedHandle lock(CreateFileA((alive + "\\cvsetup.lck").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lock.valid());
    // Without a lock file: not made by this setup.exe, or being made now.
    const std::string foreign = earlierRun("cvs00006.tmp", "undo-report=" + undo);
    ASSERT_TRUE(DeleteFileA((foreign + "\\cvsetup.lck").c_str()));
    SetupRun setup = run("r=0");
    EXPECT_EQ(setup.status, 0) << setup.errors();
    EXPECT_EQ(setup.errors(), "");
    EXPECT_FALSE(fs::exists(undo));
    for (const std::string& directory : {alive, foreign}) {
        EXPECT_TRUE(fs::exists(directory + "\\cvlog3.nnn")) << directory;
        EXPECT_TRUE(fs::exists(directory + "\\cvmain.exe")) << directory;
    }
}

}  // namespace
}  // namespace pellam::test
