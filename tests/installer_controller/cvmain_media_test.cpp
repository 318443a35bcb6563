// The distribution medium as the installer classifies it, through cvmain
// started from it: a floppy (drive A: on a small tmpfs the test fixture
// mounts, made removable as the test runs) where the disks are asked for one after the other and disk
// directories cannot be, and a CD-ROM (a drive letter Wine's mount manager
// defines for a directory while the test runs) or a hard disk where the
// disks are the directories disk001, disk002, ... side by side.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/installer_controller/cvmain_fixture.h"
#include "tests/installer_controller/cvmain_run.h"
#include "tests/settings/dialog_driver.h"
#include "tests/support/small_drive_choice.h"
#include "tests/support/test_files.h"
#include "tests/support/wine_drive.h"

namespace pellam::installer {
namespace {

using namespace std::chrono_literals;
using pellam::test::WineDrive;

// Drive A: as a floppy: removable, on the small tmpfs the test fixture
// mounted, with less room than a removable hard disk has. Nothing when there
// is no such mount.
std::unique_ptr<WineDrive> Floppy() {
    const std::string mounted = pellam::test::BuildDirectory() + "\\tests\\installer_controller\\floppy";
    auto drive = std::make_unique<WineDrive>(DRIVE_REMOVABLE, mounted, 'a');
    DWORD sectors = 0, bytes = 0, free = 0, total = 0;
    if (!drive->defined() || !GetDiskFreeSpaceA("A:\\", &sectors, &bytes, &free, &total) ||
        static_cast<unsigned long long>(total) * sectors * bytes >= 4ull * 1024 * 1024)
        return nullptr;
    return drive;
}

// Empties the floppy, as taking it out and putting an empty one in would.
void EmptyFloppy() {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("A:\\*", &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((std::string("A:\\") + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

class CvmainMedia : public CvmainProductTest {
protected:
    CvmainMedia() : CvmainProductTest("Pellam Media") {}

    // The product's files on two disks: README.TXT on the first, PELLAM.JAR
    // on the one of index `secondDisk` (the disks between hold nothing).
    ScriptDocument TwoDiskScript(int secondDisk = 1) {
        ScriptDocument script = InstallScript(product, false, false);
        for (int n = 2; n <= secondDisk + 1; ++n)
            script.buildSet.builds[0].disks.push_back(BuildDisk{"Pellam Disk " + std::to_string(n), ""});
        script.buildSet.builds[0].packagedFiles[1].diskIndex = secondDisk;
        return script;
    }
    void StartFrom(CvmainRun& run, const std::string& path) {
        WritePrivateProfileStringA("x", "p", path.c_str(), run.controlFile().c_str());
    }
    void ExpectInstalled(CvmainRun& run) {
        EXPECT_EQ(run.result(), 0);
        for (const auto& [name, content] : product.files) {
            EXPECT_EQ(ReadWholeFile(product.target + "\\" + name), content) << name;
        }
    }
};

TEST_F(CvmainMedia, DiskDirectoriesOnAFloppyAreRefused) {
    const auto floppy = Floppy();
    if (!floppy) {
        if (pellam::test::RunsWithoutSmallDrive()) GTEST_SKIP() << "no floppy A:, and PELLAM_WITHOUT_SMALL_DRIVE=1";
        FAIL() << "no floppy A: (small_drive.sh could not mount it; PELLAM_WITHOUT_SMALL_DRIVE=1 runs without)";
    }
    CvmainRun run(TwoDiskScript(), product);
    StartFrom(run, "A:\\DISK001\\SETUP.EXE");
    std::string message;
    const auto exit = run.run([&](DWORD pid) { message = TakeErrorBox(pid); });
    EXPECT_EQ(exit, 1);
    EXPECT_NE(message.find("Invalid packaging-media combination"), std::string::npos) << message;
    EXPECT_EQ(run.result(), -1) << "no result written";
    EXPECT_FALSE(PathExists(product.target));
}

// Disk directories on any drive that is not a floppy: the disk of index 2
// is the directory disk003 beside disk001 (disk002 is not even asked for).
struct DiskDirectoryDrive {
    const char* name;
    UINT driveType;  // DRIVE_FIXED: the scratch directory's own drive
};

void PrintTo(const DiskDirectoryDrive& c, std::ostream* os) { *os << c.name; }

class CvmainDiskDirectories : public CvmainMedia, public testing::WithParamInterface<DiskDirectoryDrive> {};

TEST_P(CvmainDiskDirectories, ADiskIsTheSiblingDirectoryOfItsNumber) {
    const std::string medium = scratch.file("medium");
    CreateDirectoryA(medium.c_str(), nullptr);
    for (const char* disk : {"\\disk001", "\\disk003"}) CreateDirectoryA((medium + disk).c_str(), nullptr);
    WriteWholeFile(medium + "\\disk001\\README.TXT", product.files[0].second);
    WriteWholeFile(medium + "\\disk003\\PELLAM.JAR", product.files[1].second);
    std::unique_ptr<WineDrive> drive;
    std::string root = medium + "\\";
    if (GetParam().driveType != DRIVE_FIXED) {
        drive = std::make_unique<WineDrive>(GetParam().driveType, medium);
        if (!drive->defined()) GTEST_SKIP() << "Wine's mount manager did not define the drive";
        root = drive->root();
    }
    CvmainRun run(TwoDiskScript(2), product);
    StartFrom(run, root + "Disk001\\SETUP.EXE");
    ASSERT_EQ(run.run([](DWORD pid) { AnswerBoxes(pid, {}); }), 0) << "no disk prompt, no box";
    ExpectInstalled(run);
}

INSTANTIATE_TEST_SUITE_P(Drives, CvmainDiskDirectories,
                         testing::Values(DiskDirectoryDrive{"CdRom", DRIVE_CDROM},
                                         DiskDirectoryDrive{"HardDisk", DRIVE_FIXED}),
                         [](const testing::TestParamInfo<DiskDirectoryDrive>& info) {
                             return std::string(info.param.name);
                         });

// A floppy: the disk that holds the next file is asked for.
struct DiskPrompt {
    const char* name;
    // "insert" (the second disk goes in, then OK), "ok" (OK without it),
    // "cancel", "no" / "abort" (to the abort query).
    std::vector<const char*> answers;
    int result;
};

void PrintTo(const DiskPrompt& c, std::ostream* os) { *os << c.name; }

class CvmainDiskPrompt : public CvmainMedia, public testing::WithParamInterface<DiskPrompt> {
protected:
    void TearDown() override {
        if (floppy) EmptyFloppy();
        floppy.reset();
        CvmainMedia::TearDown();
    }
    std::unique_ptr<WineDrive> floppy = Floppy();
};

TEST_P(CvmainDiskPrompt, AsksForTheSecondDisk) {
    if (!floppy) {
        if (pellam::test::RunsWithoutSmallDrive()) GTEST_SKIP() << "no floppy A:, and PELLAM_WITHOUT_SMALL_DRIVE=1";
        FAIL() << "no floppy A: (small_drive.sh could not mount it; PELLAM_WITHOUT_SMALL_DRIVE=1 runs without)";
    }
    EmptyFloppy();
    WriteWholeFile("A:\\README.TXT", product.files[0].second);
    CvmainRun run(TwoDiskScript(), product);
    StartFrom(run, "A:\\SETUP.EXE");
    std::vector<BoxAnswer> answers;
    for (const std::string answer : GetParam().answers) {
        if (answer == "insert") {
            answers.push_back({"Pellam Disk 2", kFirstButton, [&] {
                                   EmptyFloppy();
                                   WriteWholeFile("A:\\PELLAM.JAR", product.files[1].second);
                               }});
        } else if (answer == "ok" || answer == "cancel") {
            answers.push_back({"Pellam Disk 2", answer == "ok" ? kFirstButton : kSecondButton});
        } else {
            answers.push_back({"abort the installation", answer == "abort" ? kFirstButton : kSecondButton});
            if (answer == "abort") answers.push_back(kNotInstalledReport);
        }
    }
    ASSERT_EQ(run.run([&](DWORD pid) { AnswerBoxes(pid, answers); }), 0);
    if (GetParam().result == 0) {
        ExpectInstalled(run);
    } else {
        EXPECT_EQ(run.result(), GetParam().result);
        EXPECT_EQ(ReadWholeFile(product.target + "\\README.TXT"), product.files[0].second) << "from the first disk";
        EXPECT_FALSE(PathExists(product.target + "\\PELLAM.JAR"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CvmainDiskPrompt,
                         testing::Values(DiskPrompt{"Inserted", {"insert"}, 0},
                                         DiskPrompt{"AskedAgainUntilItIsThere", {"ok", "insert"}, 0},
                                         DiskPrompt{"CancelledAndAborted", {"cancel", "abort"}, 1},
                                         DiskPrompt{"CancelledThenInserted", {"cancel", "no", "insert"}, 0}),
                         [](const testing::TestParamInfo<DiskPrompt>& info) { return std::string(info.param.name); });

// Unattended, nobody can insert the second disk: the prompt is not shown,
// the log says which disk was wanted, and the run fails at once.
TEST_F(CvmainMedia, UnattendedTheDiskPromptFailsWithoutAWindow) {
    std::unique_ptr<WineDrive> floppy = Floppy();
    if (!floppy) GTEST_SKIP() << "no floppy A: (the fixture could not mount its tmpfs)";
    EmptyFloppy();
    WriteWholeFile("A:\\README.TXT", product.files[0].second);
    CvmainRun run(TwoDiskScript(), product);
    StartFrom(run, "A:\\SETUP.EXE");
    const std::string log = scratch.file("unattended.log");
    const std::string answers = scratch.file("answers.ini");
    WriteWholeFile(answers, "");
    ExpectUnattended(RunUnattended(run, answers, log));
    EmptyFloppy();
    EXPECT_EQ(run.result(), 1);
    EXPECT_FALSE(PathExists(product.target + "\\PELLAM.JAR"));
    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find("disk prompt \"Please insert disk: Pellam Disk 2\": nobody can insert the disk"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("result 1\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace pellam::installer
