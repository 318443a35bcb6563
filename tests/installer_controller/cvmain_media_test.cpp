// The distribution medium as the installer classifies it, through cvmain
// started from it: a floppy (drive A: on a small tmpfs the test fixture
// mounts, made removable as the test runs) where the disks are asked for one after the other and disk
// directories cannot be, and a CD-ROM (a drive letter Wine's mount manager
// defines for a directory while the test runs) or a hard disk where the
// disks are the directories disk001, disk002, ... side by side.

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cvmain_fixture.h"
#include "cvmain_run.h"
#include "test_files.h"
#include "../settings/dialog_driver.h"

namespace pellam::installer {
namespace {

using namespace std::chrono_literals;

// A drive letter that Wine's mount manager maps to a directory with a drive
// type of our choosing, for as long as the object lives. The request is
// Wine's own extension of the mount manager (what its configuration program
// sends); on anything else it fails and the drive is not defined.
class WineDrive {
public:
    // `letter` 0: the first free one from P: on.
    WineDrive(UINT type, const std::string& directory, char letter = 0) : letter_(letter) {
        using UnixName = char*(CDECL*)(const WCHAR*);
        auto unixName = reinterpret_cast<UnixName>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
        if (unixName == nullptr) return;
        std::wstring wide(directory.begin(), directory.end());
        char* path = unixName(wide.c_str());
        if (path == nullptr) return;
        const std::string mountPoint = path;
        HeapFree(GetProcessHeap(), 0, path);
        const DWORD used = GetLogicalDrives();
        for (char c = 'p'; letter_ == 0 && c <= 'y'; ++c) {
            if ((used & (1u << (c - 'a'))) == 0) {
                letter_ = c;
                break;
            }
        }
        if (letter_ == 0 || !define(type, mountPoint)) {
            letter_ = 0;
            return;
        }
        const std::string root = std::string(1, letter_) + ":\\";
        defined_ = GetDriveTypeA(root.c_str()) == type;
    }
    ~WineDrive() {
        if (letter_ != 0) define(DRIVE_NO_ROOT_DIR, "");
    }
    WineDrive(const WineDrive&) = delete;
    WineDrive& operator=(const WineDrive&) = delete;

    bool defined() const { return defined_; }
    std::string root() const { return std::string(1, static_cast<char>(letter_ - 'a' + 'A')) + ":\\"; }

private:
    // The request's layout, as Wine's mount manager takes it.
    struct UnixDrive {
        ULONG size;
        ULONG type;
        ULONG fsType;
        DWORD serial;
        ULONGLONG unixDevice;
        WCHAR letter;
        USHORT mountPointOffset;
        USHORT deviceOffset;
        USHORT labelOffset;
    };
    static constexpr DWORD kDefineUnixDrive = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

    bool define(UINT type, const std::string& mountPoint) {
        std::vector<char> request(sizeof(UnixDrive) + mountPoint.size() + 1, '\0');
        auto* drive = reinterpret_cast<UnixDrive*>(request.data());
        drive->size = static_cast<ULONG>(request.size());
        drive->type = type;
        drive->letter = static_cast<WCHAR>(letter_);
        if (!mountPoint.empty()) {
            drive->mountPointOffset = sizeof(UnixDrive);
            std::memcpy(request.data() + sizeof(UnixDrive), mountPoint.c_str(), mountPoint.size() + 1);
        }
        HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (manager == INVALID_HANDLE_VALUE) return false;
        DWORD returned = 0;
        const BOOL ok = DeviceIoControl(manager, kDefineUnixDrive, request.data(), static_cast<DWORD>(request.size()),
                                        nullptr, 0, &returned, nullptr);
        CloseHandle(manager);
        return ok != FALSE;
    }

    char letter_ = 0;
    bool defined_ = false;
};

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
    if (!floppy) GTEST_SKIP() << "no floppy A: (the fixture could not mount its tmpfs)";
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
    if (!floppy) GTEST_SKIP() << "no floppy A: (the fixture could not mount its tmpfs)";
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

}  // namespace
}  // namespace pellam::installer
