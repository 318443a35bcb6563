// Installations that never end: Pellam's distribution installed
// unattended through setup.exe with its copy paced, and the installer
// killed in the middle of the copy (a crash, End Process), or setup.exe
// killed with it (the machine went down). The machine is taken before and
// compared after; whatever the installation changed must be gone.

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"
#include "tests/installer_e2e/machine_road.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;


std::optional<std::uint64_t> SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// True once the installed file is whole (the size of the staged one), and
// a moment more, so that its record is in the log: the kill then lands in
// the pause the paced copy makes after each file, as a crash between two
// files would.
bool Copied(const std::string& relative) {
    const auto whole = SizeOf(StageDirectory() + "\\" + relative);
    const auto now = SizeOf(std::string(kRoadTarget) + "\\" + relative);
    if (!whole || now != whole) return false;
    Sleep(50);
    return true;
}

bool HasLine(const std::string& log, const std::string& line) {
    return log.rfind(line + "\r\n", 0) == 0 || log.find("\n" + line + "\r\n") != std::string::npos;
}

// Ends the road's processes whose program file has this name; how many.
int Kill(WindowDriver& road, const char* program) {
    int killed = 0;
    const std::vector<DWORD> pids = road.runningProcesses();
    win32::OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        bool ours = false;
        for (DWORD pid : pids) ours = ours || pid == entry.th32ProcessID;
        if (!ours || lstrcmpiA(entry.szExeFile, program) != 0) continue;
        win32::OwnedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process && TerminateProcess(process.get(), 9)) {
            WaitForSingleObject(process.get(), 5000);
            ++killed;
        }
    }
    return killed;
}

// A road of processes started without standard streams, watched: a window
// that shows is a failure (nobody answers it).
struct Watched {
    explicit Watched(const std::string& commandLine, const std::string& directory)
        : road(commandLine, directory, WindowDriver::Streams::None) {}

    // True once `until` holds, false when the road ended or showed a
    // window first, or the bound passed.
    bool runUntil(const std::function<bool()>& until, std::chrono::milliseconds bound = 30s) {
        const auto end = Clock::now() + bound;
        while (Clock::now() < end) {
            if (until()) return true;
            if (!road.visibleWindows().empty()) {
                ADD_FAILURE() << "a window showed:\n" << road.describe();
                return false;
            }
            if (road.allEnded()) return false;
            Sleep(5);
        }
        return false;
    }
    std::optional<DWORD> end(std::chrono::milliseconds bound = 60s) {
        runUntil([&] { return road.allEnded(); }, bound);
        return road.exitCode(0ms);
    }

    WindowDriver road;
};

class KilledInstall : public MachineTest {
protected:
    std::string file(const std::string& name, const std::string& text = std::string()) {
        const std::string path = scratch_.file(name + "-" + std::to_string(++files_));
        if (!text.empty()) {
            EXPECT_TRUE(WriteWholeFile(path, text));
        }
        return path;
    }

    // The product's disks with the copy paced (a file every 400 ms): the
    // copy takes long enough to be caught in the middle.
    std::string pacedDisks() {
        const Variant variant = MakeVariant(scratch_.file("paced"), "product = Pellam", "copy-pacing = 400\n");
        EXPECT_FALSE(variant.disks.empty());
        return variant.disks;
    }

    std::string setupCommand(const std::string& disks, const std::string& answers, const std::string& log) {
        return "\"" + disks + "\\setup.exe\" /unattended \"/answers=" + answers + "\" \"/log=" + log + "\"";
    }

    // The installed uninstaller, unattended; its exit status.
    std::optional<DWORD> uninstall() {
        const std::string log = file("uninstall.log");
        Watched run("\"" + std::string(kRoadTarget) + "\\cvmain.exe\" /unattended \"/log=" + log + "\"", kRoadTarget);
        const auto status = run.end();
        EXPECT_EQ(status, 0u) << ReadWholeFile(log);
        return status;
    }

    void expectNothingLeft(const std::vector<LastingChange>& lasting) {
        const auto residue = Residue(changesSinceSetUp(), lasting);
        EXPECT_TRUE(residue.empty()) << "left behind:\n" << Lines(residue);
    }

    ScratchDirectory scratch_;
    int files_ = 0;
};

struct KillPoint {
    const char* name;
    const char* copied;  // the installer is killed once this file is in place
};

void PrintTo(const KillPoint& point, std::ostream* os) { *os << point.name; }

const KillPoint kKillPoints[] = {
    {"AfterTheFirstFile", "bin\\pellam.exe"},
    {"AfterTheIde", "pellam.jar"},
    {"AfterTheLastFile", "data\\trv10.ttf"},
};

class KilledInstaller : public KilledInstall, public ::testing::WithParamInterface<KillPoint> {};

// setup.exe finds no result and has the working log undone, as after a
// failure.
TEST_P(KilledInstaller, IsUndoneBySetupAndLeavesNothing) {
    const std::string disks = pacedDisks();
    const std::string log = file("setup.log");
    Watched setup(setupCommand(disks, file("answers.ini", kRoadAnswers), log), disks);
    ASSERT_TRUE(setup.runUntil([&] { return Copied(GetParam().copied); })) << ReadWholeFile(log);
    ASSERT_EQ(Kill(setup.road, "cvmain.exe"), 1);
    EXPECT_EQ(setup.end(), 1u) << ReadWholeFile(log);
    const std::string text = ReadWholeFile(log);
    EXPECT_TRUE(HasLine(text, "error: setup: The installer ended without a result (exit code 9). What it changed "
                              "has been undone."))
        << text;
    EXPECT_TRUE(HasLine(text, "unattended rollback")) << text;
    EXPECT_FALSE(PathExists(kRoadTarget));
    expectNothingLeft({});
}

INSTANTIATE_TEST_SUITE_P(Copy, KilledInstaller, ::testing::ValuesIn(kKillPoints),
                         [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

// The installer killed while a big file is half written: the file's record
// went to the log before its first byte, so the undo takes it away too.
TEST_F(KilledInstall, InTheMiddleOfAFilesWriteIsUndoneBySetupAndLeavesNothing) {
    // A stored file big enough for its write to be caught while it grows,
    // copied last, after the paced copies of the product's files.
    const std::string big = "data\\killed-big.dat";
    const std::string staged = StageDirectory() + "\\" + big;
    const std::uint64_t whole = 40ull * 1024 * 1024;
    {
        std::string bytes(static_cast<std::size_t>(whole), '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        ASSERT_TRUE(WriteWholeFile(staged, bytes));
    }
    const Variant variant = MakeVariant(scratch_.file("big"), "event = HideProgress",
                                        "event = CopyFiles\n"
                                        "files = data/killed-big.dat\n"
                                        "statusText = Copying the big file\n"
                                        "destDir = ${i}\\data\n"
                                        "[settings]\n"
                                        "copy-pacing = 400\n"
                                        "[files]\n"
                                        "file = data/killed-big.dat | stored\n"
                                        "[events]\n");
    DeleteFileA(staged.c_str());
    ASSERT_FALSE(variant.disks.empty());
    const std::string log = file("setup.log");
    Watched setup(setupCommand(variant.disks, file("answers.ini", kRoadAnswers), log), variant.disks);
    const std::string target = std::string(kRoadTarget) + "\\" + big;
    const auto halfWritten = [&] {
        const auto now = SizeOf(target);
        return now && *now > 0 && *now < whole;
    };
    ASSERT_TRUE(setup.runUntil(halfWritten, 60s)) << ReadWholeFile(log);
    ASSERT_EQ(Kill(setup.road, "cvmain.exe"), 1);
    EXPECT_EQ(setup.end(), 1u) << ReadWholeFile(log);
    EXPECT_TRUE(HasLine(ReadWholeFile(log), "unattended rollback")) << ReadWholeFile(log);
    EXPECT_FALSE(PathExists(kRoadTarget));
    expectNothingLeft({});
}

// Nobody is left to undo it: the next setup.exe does, then installs.
TEST_F(KilledInstall, WithSetupKilledTooTheNextSetupUndoesItThenInstalls) {
    const std::string disks = pacedDisks();
    const std::string answers = file("answers.ini", kRoadAnswers);
    {
        const std::string log = file("setup.log");
        Watched setup(setupCommand(disks, answers, log), disks);
        ASSERT_TRUE(setup.runUntil([&] { return Copied("pellam.jar"); }));
        ASSERT_EQ(Kill(setup.road, "setup.exe"), 1);
        ASSERT_EQ(Kill(setup.road, "cvmain.exe"), 1);
    }
    ASSERT_TRUE(PathExists(std::string(kRoadTarget) + "\\pellam.jar")) << "nothing undid it yet";

    const std::string log = file("setup.log");
    Watched next(setupCommand(DisksDirectory(), answers, log), DisksDirectory());
    EXPECT_EQ(next.end(), 0u) << ReadWholeFile(log);
    const std::string text = ReadWholeFile(log);
    const std::size_t note = text.find("setup: An earlier installation ended unfinished (its files are in ");
    const std::size_t undone = text.find("unattended rollback\r\n");
    const std::size_t installed = text.find("unattended installation\r\n");
    EXPECT_NE(note, std::string::npos) << text;
    EXPECT_TRUE(note < undone && undone < installed && installed != std::string::npos)
        << "said, undone, then installed:\n" << text;
    ExpectInstalled(kRoadTarget, "Pellam E2E");
    uninstall();
    EXPECT_FALSE(PathExists(kRoadTarget));
    expectNothingLeft({kSharedHelper});
}

// The second setup.exe finds the first one's directory held: it does not
// touch it, and the first installation ends as it would have alone.
TEST_F(KilledInstall, TwoSetupsAtOnceLeaveEachOthersDirectoryAlone) {
    const std::string disks = pacedDisks();
    const std::string firstLog = file("first.log");
    Watched first(setupCommand(disks, file("answers.ini", kRoadAnswers), firstLog), disks);
    ASSERT_TRUE(first.runUntil([&] { return PathExists(std::string(kRoadTarget) + "\\bin\\pellam.exe"); }));
    // The second fails before it changes anything (no destination).
    const std::string secondLog = file("second.log");
    Watched second(setupCommand(DisksDirectory(), file("answers.ini", "[values]\r\ni=\r\ngroup=Pellam E2E\r\n"),
                                secondLog),
                   DisksDirectory());
    EXPECT_EQ(second.end(), 1u) << ReadWholeFile(secondLog);
    EXPECT_EQ(ReadWholeFile(secondLog).find("earlier installation"), std::string::npos) << ReadWholeFile(secondLog);
    EXPECT_EQ(first.end(), 0u) << ReadWholeFile(firstLog);
    EXPECT_EQ(ReadWholeFile(firstLog).find("error:"), std::string::npos) << ReadWholeFile(firstLog);
    ExpectInstalled(kRoadTarget, "Pellam E2E");
    uninstall();
    EXPECT_FALSE(PathExists(kRoadTarget));
    expectNothingLeft({kSharedHelper});
}

}  // namespace
}  // namespace pellam::test
