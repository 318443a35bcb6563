// A small product on two disk directories, made by cvauthor from the
// redistributable installer, installed through setup.exe from a damaged,
// cut or incomplete copy of its disks, attended and unattended: each fault
// is named with the disk's label, and the failed installation is undone
// (the machine as it was before). A copy without the checksum file, and one
// whose missing disk is put back at the prompt, install and are uninstalled.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/installer/script/script_events.h"
#include "core/installer/script/script_reader.h"
#include "tests/installer_e2e/machine_road.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/window_driver.h"

namespace pellam::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds a small product's disks once with cvauthor, then gives each test its own copy to spoil
// and runs the real setup.exe from it. TinyMediaDisks keeps the pristine disks and their loaded
// script, from which DamageEntry learns where a file's data lies. MediaRoad makes the copy, runs
// programs with their windows answered or with none allowed, and compares the machine afterwards.
// SpoiledMedia takes the rows of kCases through a failing run, while the two plain tests install
// and uninstall. The target is a fixed path, so it must not exist when a test begins.
constexpr char kTarget[] = "C:\\TinyMedia";
// The installer's Retry/Cancel and Yes/No boxes: the first button and the second.
constexpr int kRetryButton = kFirstButton, kCancelButton = kSecondButton;
// setup.exe's exit statuses.
constexpr DWORD kInstalled = 0, kFailedAndUndone = 1;

// The product's files: a stored readme, compressed data, and a stored file
// large enough to run from the first disk onto the second.
struct ProductFile {
    const char* name;
    std::string bytes;
};

// The lines differ in their number alone, so the text packs well, which suits the one product file
// stored compressed.
std::string DataLines(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of the TinyMedia data\r\n";
    return text;
}

// A linear congruential generator with a fixed seed: the bytes look random but are the same in
// every run. The unsigned state wraps modulo 2^32. Bits 16 to 23 are taken because the low bits of
// such a generator repeat after short periods. The first state is 3554416254, which gives the byte
// 0xDC.
std::string Noise(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

// The sizes carry the expected messages: big.bin must reach from disk 1 onto disk 2, as
// kBigDamaged names both, while data.bin must lie on disk 1 alone. Check both after changing a
// size here, or the disk size and reserve in the project.
const std::vector<ProductFile>& Files() {
    static const std::vector<ProductFile> files = {
        {"readme.txt", "TinyMedia, a product of a first day.\r\n"},
        {"data.bin", DataLines(8000)},
        {"big.bin", Noise(2500000)},
    };
    return files;
}

std::string Redist(const char* name) { return BuildDirectory() + "\\redist\\" + name; }

// Made once for the test program: the pristine disks every case copies.
class TinyMediaDisks {
public:
    // The static is built on first use. The constructor keeps a failure in error_ instead of
    // throwing, so that MediaRoad::SetUp can report it in each test.
    static TinyMediaDisks& Get() {
        static TinyMediaDisks disks;
        return disks;
    }
    const std::string& error() const { return error_; }
    const std::string& root() const { return root_; }
    // Where an entry's data begins: the disk (0-based), its package offset,
    // the bytes it has there, its parts.
    installer::PackagedFileEntry entry(const std::string& fileName, std::int32_t& storedSize) const {
        for (const auto& packaged : script_.buildSet.current()->packagedFiles) {
            // The packaged entry holds an index into projectFiles, and the name and stored size
            // are found there. That is why the size goes back through the out parameter beside the
            // entry; at() throws on an index out of range.
            const auto& file = script_.buildSet.projectFiles.at(static_cast<std::size_t>(packaged.file));
            if (file.fileName != fileName) continue;
            storedSize = file.storedSize;
            return packaged;
        }
        // The failure is recorded but does not end the call: the caller goes on with a
        // value-initialized entry and the storedSize it passed in.
        ADD_FAILURE() << "the script packages no " << fileName;
        return {};
    }

private:
    TinyMediaDisks() {
        const std::string source = scratch_.file("source");
        CreateDirectoryA(source.c_str(), nullptr);
        for (const ProductFile& file : Files()) WriteWholeFile(source + "\\" + file.name, file.bytes);
        // SetString puts the target into the variable i, which the two following events read as
        // ${i}. The order of the events counts beyond that: the expected log lines call CopyFiles
        // "event 1", so one event stands before it, counted from 0.
        const std::string project =
            "[settings]\n"
            "product = TinyMedia\n"
            "bootstrap = " + Redist("setup.exe") + "\n"
            "disk-size = 4000000\n"
            "first-disk-reserve = 100000\n"
            "[disks]\n"
            "label = TinyMedia Disk 1\n"
            "label = TinyMedia Disk 2\n"
            "[first-disk]\n"
            "copy = " + Redist("cvmain.exe") + "\n"
            "copy = " + Redist("cvunpack.dll") + "\n"
            "copy = " + Redist("cvmove.exe") + "\n"
            "copy = " + Redist("cvenu.dll") + "\n"
            "[files]\n"
            "file = readme.txt\n"
            "file = data.bin | compressed\n"
            "file = big.bin\n"
            "file = " + Redist("cvmove.exe") + " | compressed\n"
            "[events]\n"
            "event = SetString\nvariable = i\nvalue = " + std::string(kTarget) + "\n"
            "event = CopyFiles\nfiles = readme.txt\nfiles = data.bin\nfiles = big.bin\ndestDir = ${i}\n"
            "event = InstallUninstaller\ntargetDir = ${i}\nuninstallerFiles = cvmove.exe\nappendExpression = 0\n"
            "event = Complete\ncompletionMode = 1\nshowMessage = no\n";
        WriteWholeFile(source + "\\tiny.cvp", project);
        root_ = scratch_.file("disks");
        ChildOptions options;
        options.argv = {BuildDirectory() + "\\companions\\authoring\\cvauthor.exe", source + "\\tiny.cvp", root_};
        auto author = ChildProcess::Start(options);
        std::optional<int> status;
        if (author) {
            author->closeInput();
            status = author->waitForExit(120s);
        }
        // One comparison with the optional covers three cases: a program that did not start or did
        // not end in time leaves it empty, which differs from 0 just as a nonzero exit status
        // does.
        if (status != 0) {
            error_ = "cvauthor failed: " + (author ? author->errors() : std::string("not started"));
            return;
        }
        // The standard event kinds are registered before the script is loaded, since the loader is
        // handed this registry for the events it reads. The loaded script is kept for entry().
        installer::EventFactoryRegistry factories;
        factories.addStandardKinds();
        const auto loaded = installer::LoadScriptFile(root_ + "\\disk001\\install.inf", factories, script_);
        if (!loaded.ok()) error_ = loaded.describe();
    }

    ScratchDirectory scratch_;
    std::string root_;
    std::string error_;
    installer::ScriptDocument script_;
};

// `count` bytes of `path` from `offset` on, inverted bit by bit.
void Damage(const std::string& path, std::size_t offset, std::size_t count) {
    std::string bytes = ReadWholeFile(path);
    // A failed ASSERT ends this function but not its callers, which is why the test looks at
    // HasFailure() after spoiling the disks.
    ASSERT_LE(offset + count, bytes.size()) << path;
    // Inverting changes a byte whatever its value; writing a fixed value could leave some bytes as
    // they were.
    for (std::size_t i = offset; i < offset + count; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    ASSERT_TRUE(WriteWholeFile(path, bytes));
}

// 64 bytes inside an entry's data on its first disk.
void DamageEntry(const std::string& disks, const std::string& fileName) {
    std::int32_t stored = 0;
    const auto entry = TinyMediaDisks::Get().entry(fileName, stored);
    // diskIndex counts from 0 and the directories from 1: index 0 gives disk001\setup.exe, index 1
    // gives disk002\setup.001. With "00" pasted before one digit, the names hold for up to nine
    // disks.
    const std::string package = disks + "\\disk00" + std::to_string(entry.diskIndex + 1) +
                                (entry.diskIndex == 0 ? "\\setup.exe" : "\\setup.00" + std::to_string(entry.diskIndex));
    // The damage begins at half the stored size or 1000 bytes in, whichever is less: 1000 for a
    // stored size of 2500000, 300 for one of 600. The cap keeps it near the start of a large
    // entry, on the disk where that entry begins.
    Damage(package, static_cast<std::size_t>(entry.dataOffset) + std::min<std::size_t>(stored / 2, 1000), 64);
}

std::string Disk2(const std::string& disks) { return disks + "\\disk002"; }

// One way to spoil the disks and what must be said about it. In an attended row the last piece of
// `says` is what finds the box, and the others are then sought in that same box, so the list must
// not be empty and its last piece must single out the box.
struct MediaCase {
    const char* name;
    // What is done to the copy of the disks before the run.
    std::function<void(const std::string& disks)> spoil;
    bool unattended;
    // What the failure box (attended) or the log (unattended) says, every
    // piece; "%d" stands for the disks' directory.
    std::vector<std::string> says;
};

void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.name; }

// Both disks are named although DamageEntry touches the first alone: the file's contents are
// judged as a whole, and its data lies on the two.
const char kBigDamaged[] =
    "The file big.bin on disk \"TinyMedia Disk 1\", \"TinyMedia Disk 2\" is damaged: its contents differ from "
    "those the distribution was made with.";
const char kDataDamaged[] =
    "The file data.bin on disk \"TinyMedia Disk 1\" is damaged: its compressed data cannot be unpacked.";
const char kPartShort[] = "Disk \"TinyMedia Disk 2\" is incomplete: %d\\disk002\\setup.001 ends before the data of big.bin.";
const char kDiskMissing[] = "Disk \"TinyMedia Disk 2\" is missing: the directory %d\\disk002 was not found.";

void StoredPartDamaged(const std::string& disks) { DamageEntry(disks, "big.bin"); }
void CompressedPartDamaged(const std::string& disks) { DamageEntry(disks, "data.bin"); }
void PartCutShort(const std::string& disks) {
    const std::string part = Disk2(disks) + "\\setup.001";
    const std::string bytes = ReadWholeFile(part);
    // Half of the part stays, so the file is still there to be opened but ends before the data of
    // big.bin does.
    ASSERT_TRUE(WriteWholeFile(part, bytes.substr(0, bytes.size() / 2)));
}
// The directory is renamed and not deleted, so that the Retry test can move it back from "away".
void DiskTwoMissing(const std::string& disks) { ASSERT_TRUE(MoveFileA(Disk2(disks).c_str(), (disks + "\\away").c_str())); }

// In the unattended rows "\\n\\n" stands for a backslash and an n, written twice: the log is
// expected to spell out a message's line breaks. The pieces of the attended rows are matched
// apart, with no break between them.
const MediaCase kCases[] = {
    {"StoredPartDamaged", StoredPartDamaged, false, {"big.bin could not be copied.", kBigDamaged}},
    {"CompressedPartDamaged", CompressedPartDamaged, false, {"data.bin could not be copied.", kDataDamaged}},
    {"PartCutShort", PartCutShort, false, {"big.bin could not be copied.", kPartShort}},
    {"DiskTwoMissing", DiskTwoMissing, false,
     {kDiskMissing, "choose Retry, or choose Cancel to stop the installation."}},
    {"StoredPartDamagedUnattended", StoredPartDamaged, true, {"error: event 1 CopyFiles: The file C:\\TinyMedia\\big.bin could not be copied.\\n\\n" +
      std::string(kBigDamaged)}},
    {"CompressedPartDamagedUnattended", CompressedPartDamaged, true, {"\\n\\n" + std::string(kDataDamaged)}},
    {"PartCutShortUnattended", PartCutShort, true, {"\\n\\n" + std::string(kPartShort)}},
    {"DiskTwoMissingUnattended", DiskTwoMissing, true, {"error: event 1 CopyFiles: " + std::string(kDiskMissing)}},
};

std::string WithDisks(std::string text, const std::string& disks) {
    // Each search begins again at the start of the text, so `disks` must not contain "%d" itself,
    // or the loop would not end. With C:\t\disks, "%d\disk002" becomes C:\t\disks\disk002.
    for (std::size_t at; (at = text.find("%d")) != std::string::npos;) text.replace(at, 2, disks);
    return text;
}

class MediaRoad : public MachineTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so no setup.exe is started
        // without its disks.
        ASSERT_TRUE(TinyMediaDisks::Get().error().empty()) << TinyMediaDisks::Get().error();
        ASSERT_FALSE(PathExists(kTarget)) << "left from an earlier run: remove " << kTarget;
        disks_ = scratch_.file("disks");
        // The iterator comes to a directory before its contents, so the directory for each file
        // has been made when the file is copied.
        for (const auto& entry : fs::recursive_directory_iterator(TinyMediaDisks::Get().root())) {
            const fs::path relative = fs::relative(entry.path(), TinyMediaDisks::Get().root());
            if (entry.is_directory()) fs::create_directories(fs::path(disks_) / relative);
            else ASSERT_TRUE(CopyWholeFile(entry.path().string(), (fs::path(disks_) / relative).string()));
        }
        // The base's SetUp comes last, when the copy is already in place; expectNothingLeft asks
        // for the changes since that point.
        MachineTest::SetUp();
    }

    // setup.exe from the copy, attended; `road` answers its windows.
    DWORD installAttended(const std::function<void(WindowDriver&)>& road) {
        WindowDriver driver("\"" + disks_ + "\\disk001\\setup.exe\"", disks_ + "\\disk001");
        EXPECT_TRUE(driver.started());
        road(driver);
        const auto status = driver.exitCode(60s);
        EXPECT_TRUE(status) << "setup.exe did not end; the road shows:\n" << driver.describe();
        // The end of setup.exe need not be the end of what it started. The other processes must
        // have ended too before the machine is compared, or their files could still be there.
        EXPECT_TRUE(WaitUntil([&] { return driver.allEnded(); }, 20s)) << driver.describe();
        // 99 is neither kInstalled nor kFailedAndUndone, so a run that did not end in time also
        // fails the caller's comparison.
        return status.value_or(99);
    }

    // A program of the road without standard streams and without anyone
    // at the screen: no window of it may show.
    DWORD runUnseen(const std::string& commandLine, const std::string& directory) {
        WindowDriver driver(commandLine, directory, WindowDriver::Streams::None);
        EXPECT_TRUE(driver.started());
        WindowMatch any;
        // With no class name to match, a window of whatever class counts, not just a dialog.
        any.className.clear();
        std::optional<DWORD> status;
        const auto end = Clock::now() + 60s;
        // The 10 ms wait for the exit paces the loop, so windows are looked for all through the
        // run. A window would wait for an answer that nobody gives; reporting its texts at once
        // says more than a timeout after 60 s.
        while (!(status = driver.exitCode(10ms)) && Clock::now() < end) {
            if (HWND shown = driver.waitFor(any, 0ms)) {
                ADD_FAILURE() << "a window showed: " << WindowDriver::texts(shown);
                return 99;
            }
        }
        EXPECT_TRUE(WaitUntil([&] { return driver.allEnded(); }, 30s)) << driver.describe();
        return status.value_or(99);
    }

    DWORD installUnattended(std::string& log) {
        const std::string logPath = scratch_.file("setup.log");
        // The quotes enclose the whole /log= argument, so a path with blanks in it stays one
        // argument.
        const DWORD status = runUnseen("\"" + disks_ + "\\disk001\\setup.exe\" /unattended \"/log=" + logPath + "\"",
                                       disks_ + "\\disk001");
        log = ReadWholeFile(logPath);
        return status;
    }

    // The installation checked and taken away by its unattended uninstaller.
    void expectInstalledThenUninstall() {
        for (const ProductFile& file : Files())
            EXPECT_TRUE(ReadWholeFile(std::string(kTarget) + "\\" + file.name) == file.bytes) << file.name;
        const std::string logPath = scratch_.file("uninstall.log");
        EXPECT_EQ(runUnseen("\"" + std::string(kTarget) + "\\cvmain.exe\" /unattended \"/log=" + logPath + "\"", kTarget),
                  0u)
            << ReadWholeFile(logPath);
        EXPECT_FALSE(PathExists(kTarget));
        expectNothingLeft({kSharedHelper});
    }

    // `lasting` lists the changes that may stay. A finished installation leaves kSharedHelper
    // behind even after its uninstall; an undone one passes an empty list.
    void expectNothingLeft(const std::vector<LastingChange>& lasting) {
        const auto residue = Residue(changesSinceSetUp(), lasting);
        EXPECT_TRUE(residue.empty()) << "left behind:\n" << Lines(residue);
    }

    ScratchDirectory scratch_;
    std::string disks_;
};

// MediaRoad already derives from gtest's Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class SpoiledMedia : public MediaRoad, public ::testing::WithParamInterface<MediaCase> {};

TEST_P(SpoiledMedia, NamesTheDiskAndIsUndone) {
    const MediaCase& c = GetParam();
    c.spoil(disks_);
    // Stops when the spoiling itself failed, as setup.exe would then run from disks that are not
    // in the state the row describes.
    if (HasFailure()) return;
    const auto started = Clock::now();
    if (c.unattended) {
        std::string log;
        EXPECT_EQ(installUnattended(log), kFailedAndUndone) << log;
        for (const std::string& piece : c.says)
            EXPECT_NE(log.find(WithDisks(piece, disks_)), std::string::npos) << WithDisks(piece, disks_) << "\nin:\n" << log;
    } else {
        const DWORD status = installAttended([&](WindowDriver& driver) {
            WindowMatch failure;
            failure.containsText = WithDisks(c.says.back(), disks_);
            HWND box = Expect(driver, failure, "the box naming the disk");
            // Expect has already reported the failure. Returning leaves the window unanswered, and
            // installAttended then waits for the exit status in vain.
            if (box == nullptr) return;
            for (const std::string& piece : c.says)
                EXPECT_NE(WindowDriver::texts(box).find(WithDisks(piece, disks_)), std::string::npos)
                    << WithDisks(piece, disks_) << "\nin:\n" << WindowDriver::texts(box);
            // Cancel alone does not end the run: an abort query follows, whose first button
            // confirms it, and then the message that the product has not been installed. Each box
            // is waited out before the next is sought, and the last must be answered too for
            // setup.exe to end.
            WindowDriver::press(box, kCancelButton);
            WindowDriver::gone(box, 10s);
            WindowMatch abort;
            abort.containsText = "Are you sure you want to abort the installation?";
            HWND query = Expect(driver, abort, "the abort query");
            if (query == nullptr) return;
            WindowDriver::press(query, kFirstButton);
            WindowDriver::gone(query, 10s);
            // The run's own word that it failed and is being undone.
            WindowMatch failed;
            failed.containsText = "TinyMedia has not been installed.";
            if (HWND notInstalled = Expect(driver, failed, "the run's failure"))
                WindowDriver::press(notInstalled, kFirstButton);
        });
        EXPECT_EQ(status, kFailedAndUndone);
    }
    std::printf("%s: failed and undone in %s\n", c.name, Since(started).c_str());
    EXPECT_FALSE(PathExists(kTarget));
    expectNothingLeft({});
}

INSTANTIATE_TEST_SUITE_P(Faults, SpoiledMedia, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without its checksum file a distribution installs as it always did.
TEST_F(MediaRoad, WithoutTheChecksumFileTheDisksInstallAsBefore) {
    ASSERT_TRUE(DeleteFileA((disks_ + "\\disk001\\install.crc").c_str()));
    std::string log;
    ASSERT_EQ(installUnattended(log), kInstalled) << log;
    // The lack of the checksum file must not be logged as an error either.
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    expectInstalledThenUninstall();
}

// The missing disk put in place while its prompt stands: Retry goes on
// with it, and every file is checked and installed.
TEST_F(MediaRoad, AMissingDiskPutBackAtThePromptIsTakenOnRetry) {
    DiskTwoMissing(disks_);
    const DWORD status = installAttended([&](WindowDriver& driver) {
        WindowMatch missing;
        missing.containsText = WithDisks(kDiskMissing, disks_);
        HWND box = Expect(driver, missing, "the missing disk's prompt");
        if (box == nullptr) return;
        // The directory must be back before Retry is pressed, since the press sends the installer
        // to look for it again.
        EXPECT_TRUE(MoveFileA((disks_ + "\\away").c_str(), Disk2(disks_).c_str()));
        WindowDriver::press(box, kRetryButton);
    });
    EXPECT_EQ(status, kInstalled);
    expectInstalledThenUninstall();
}

}  // namespace
}  // namespace pellam::test
