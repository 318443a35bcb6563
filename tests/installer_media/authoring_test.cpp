// The authoring tool: its project file, and distributions read back through
// the installer's own disk map, package reader and unpacking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "companions/authoring/packager.h"
#include "companions/authoring/project_file.h"
#include "core/installer/media/disk_map.h"
#include "core/installer/media/file_checksums.h"
#include "core/installer/media/file_source.h"
#include "core/installer/media/size_trailer.h"
#include "tests/installer_media/entry_bytes.h"
#include "tests/installer_media/media_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/refused_invocation.h"
#include "tests/support/tool_run.h"

namespace pellam::authoring {
namespace {

namespace fs = std::filesystem;
using installer::DiskMap;
using installer::DiskMapEntry;
using installer::PackageReader;
using ::testing::HasSubstr;

// Puts [files] ahead of [settings] on purpose, so that defaults set later must still reach files
// listed earlier.
TEST(ProjectFile, SettingsDisksAndFilesWithTheirFlags) {
    Project project;
    ProjectError error;
    ASSERT_TRUE(ReadProjectText("/p/pellam.cvp", R"(# a project
[files]
file = bin/pellam.exe
file = doc/read me.txt | stored auxiliary name=README.TXT
file = lib/x.dll | compressed project-path=lib\ext\x.dll

[settings]
product = Pellam 2.1
packaging = packages
bootstrap = setup.exe
disk-size = 1457664
first-disk-reserve = 400000
compress = yes
level = 9
[disks]
label = Pellam Disk 1
)", project, error)) << error.text;
    // Taken from the path given for the project, which is a mere name here; the text comes from
    // the argument.
    EXPECT_EQ(project.directory, "/p");
    EXPECT_EQ(project.settings.product, "Pellam 2.1");
    EXPECT_TRUE(project.settings.packages);
    EXPECT_EQ(project.settings.diskSize, 1457664);
    EXPECT_EQ(project.settings.firstDiskReserve, 400000);
    EXPECT_EQ(project.settings.level, 9);
    EXPECT_EQ(project.diskLabels, std::vector<std::string>{"Pellam Disk 1"});
    ASSERT_EQ(project.files.size(), 3u);
    // The default applies to files listed before the setting too.
    EXPECT_TRUE(project.files[0].compressed);
    // Without name= the file is called by the last part of its source path.
    EXPECT_EQ(project.files[0].fileName, "pellam.exe");
    // Without project-path= the source path is used, with its slashes turned into backslashes.
    EXPECT_EQ(project.files[0].projectPath, "bin\\pellam.exe");
    // The source runs up to the bar, so a blank inside the path needs no quoting.
    EXPECT_EQ(project.files[1].source, "doc/read me.txt");
    EXPECT_EQ(project.files[1].fileName, "README.TXT");
    // The file's own "stored" outweighs compress = yes.
    EXPECT_FALSE(project.files[1].compressed);
    EXPECT_TRUE(project.files[1].auxiliary);
    EXPECT_EQ(project.files[2].projectPath, "lib\\ext\\x.dll");
    EXPECT_EQ(project.files[2].line, 5);
}

// The messages are compared in full, so any change of wording in the project reader has to be
// repeated here.
TEST(ProjectFile, ABadProjectIsRefusedWithFileLineAndReason) {
    const std::string head = "[settings]\nbootstrap = setup.exe\n";
    const std::string oneFile = "[files]\nfile = a\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // A fault in one line names that line, and a clash between settings names one of them. What is
    // missing altogether has no line, so the message gives the file alone. The lone [files] case
    // also shows that packages is the default packaging. A reserve equal to the disk size is
    // refused too, since nothing would be left.
    const Case cases[] = {
        {"file = a\n", "p.cvp:1: \"file\" is outside any section"},
        {"[files\n", "p.cvp:1: a section line must end with \"]\""},
        {"[extras]\n", "p.cvp:1: unknown section [extras]"},
        {head + "[event]\n", "p.cvp:3: unknown section [event]"},
        {head + "colour = red\n", "p.cvp:3: unknown setting \"colour\""},
        {head + "bootstrap = b.exe\n", "p.cvp:3: \"bootstrap\" is already set on line 2"},
        {head + "packaging = zip\n", "p.cvp:3: packaging must be \"packages\" or \"files\", not \"zip\""},
        {head + "disk-size = 1.44M\n", "p.cvp:3: disk-size must be a whole number of bytes, not \"1.44M\""},
        {head + "disk-size = 3000000000\n", "p.cvp:3: disk-size is larger than 2147483647"},
        {head + "compress = maybe\n", "p.cvp:3: compress must be \"yes\" or \"no\", not \"maybe\""},
        {head + "level = 0\n", "p.cvp:3: level must be 1 to 9"},
        {head + "just words\n", "p.cvp:3: expected \"name = value\""},
        {head + "[disks]\nname = x\n", "p.cvp:4: unknown disk setting \"name\" (expected \"label\")"},
        {head + "[first-disk]\nfile = x\n", "p.cvp:4: unknown first-disk setting \"file\" (expected \"copy\")"},
        {head + "[first-disk]\ncopy = x | sometimes\n", "p.cvp:4: unknown copy flag \"sometimes\" (expected \"optional\")"},
        {head + "[files]\nfile = a | compresed\n", "p.cvp:4: unknown file flag \"compresed\""},
        {head + "[files]\nfile = a | stored compressed\n", "p.cvp:4: \"compressed\" and \"stored\" exclude each other"},
        {head + "[files]\nfile = a | name=x/y\n", "p.cvp:4: \"x/y\" is not a file name"},
        {head + "[files]\nfile = | stored\n", "p.cvp:4: a file line needs the file's path"},
        {"[settings]\npackaging = packages\n" + oneFile,
         "p.cvp:2: packaging = packages needs a bootstrap program (bootstrap = ...)"},
        {oneFile, "p.cvp: packaging = packages needs a bootstrap program (bootstrap = ...)"},
        {head + "disk-size = 100\nfirst-disk-reserve = 100\n" + oneFile,
         "p.cvp:4: first-disk-reserve leaves no room on the first disk"},
        {head, "p.cvp: the project has no files ([files] with file = ...)"},
    };
    // Each text is expected to fail while being read; nothing is packaged, so the files named need
    // not exist.
    for (const Case& c : cases) {
        Project project;
        ProjectError error;
        EXPECT_FALSE(ReadProjectText("p.cvp", c.text, project, error)) << c.text;
        EXPECT_EQ(error.text, c.message) << c.text;
    }
}

// The distribution's disks, as the installer moves between them.
class OutputDisks : public installer::DiskSwitcher {
public:
    // Keeps a reference, so the distribution must outlive this object.
    explicit OutputDisks(const Distribution& distribution) : distribution_(distribution) {}
    // Needs a distribution with at least one directory, since current_ starts at 0 and is used
    // without a check.
    std::string diskDirectory() override { return distribution_.diskDirectories[static_cast<std::size_t>(current_)]; }
    // Disks are counted from 0. An index outside the distribution returns false and leaves the
    // current disk as it was.
    bool switchDisk(int diskIndex) override {
        if (diskIndex < 0 || static_cast<std::size_t>(diskIndex) >= distribution_.diskDirectories.size()) return false;
        current_ = diskIndex;
        return true;
    }

private:
    const Distribution& distribution_;
    // Reading begins with the first disk in place.
    int current_ = 0;
};

// The installed bytes of one entry, read as the installer reads them.
std::string ReadEntry(const Distribution& distribution, const DiskMap& map, const DiskMapEntry& entry, bool& ok) {
    // A new switcher for each entry, so an entry on a later disk has to ask for its disk and
    // cannot profit from where the last one ended.
    OutputDisks disks(distribution);
    return test::ReadEntryBytes(disks, map, entry, "setup", ok);
}

// Gives each test a scratch directory with the same small sources, a way to package them, and a
// way to read the result back and compare it with them.
class Packaging : public ::testing::Test {
protected:
    void SetUp() override {
        // 2 + 998 = 1000 bytes. Several offsets and size messages below count on this length.
        sources["setup.exe"] = "MZ" + test::Pattern(998, 1);
        // An empty file and a file of one byte cover the smallest entries.
        sources["empty.txt"] = "";
        sources["one.bin"] = "!";
        // The long run of one letter packs well, and the pattern after it adds less regular data.
        sources["text.txt"] = std::string(20000, 'a') + test::Pattern(300, 2);
        // Larger than two of the 4000-byte disks used below, so that it has to span.
        sources["random.dat"] = test::Pattern(9000, 3);
        sources["notes"] = "plain notes";
        // Written under the same names as the map's keys, which is what lets readBack find the
        // original of each entry.
        for (const auto& [name, bytes] : sources) test::WriteWholeFile(scratch.file(name), bytes);
    }
    std::string projectText(const std::string& settings) const {
        return "[settings]\nproduct = Tiny\nbootstrap = setup.exe\n" + settings +
               "\n[files]\nfile = empty.txt\nfile = one.bin\nfile = text.txt | compressed\n"
               "file = random.dat\nfile = notes | compressed auxiliary\n";
    }
    // Returns false with the reason for a failure in either step, reading or packaging. The output
    // directory is the same on each call, so a test that packages twice has to remove it in
    // between.
    bool make(const std::string& settings, Distribution& distribution, std::string& error) {
        Project project;
        ProjectError projectError;
        // The project itself is not written to disk; its path tells the reader which directory the
        // sources are in.
        const std::string path = scratch.file("p.cvp");
        if (!ReadProjectText(path, projectText(settings), project, projectError)) {
            error = projectError.text;
            return false;
        }
        return MakeDistribution(project, scratch.file("out"), distribution, error);
    }
    // Every entry unpacks to its source, and the checksums hold the CRC-32
    // of its installed and its stored bytes; returns the map.
    DiskMap readBack(const Distribution& distribution) {
        DiskMap map;
        // The checks here are EXPECT and not ASSERT because GoogleTest allows ASSERT only in
        // functions returning void, and this one returns the map.
        EXPECT_TRUE(installer::BuildDiskMap(distribution.build, distribution.projectFiles, map));
        const installer::FileChecksums& written = distribution.checksums;
        std::string error;
        // Compares the list of checksums with the map before the single entries are looked at.
        EXPECT_TRUE(installer::ChecksumsMatchDiskMap(written, map, error)) << error;
        for (std::size_t i = 0; i < map.entries.size(); ++i) {
            const DiskMapEntry& entry = map.entries[i];
            bool ok = false;
            const std::string back = ReadEntry(distribution, map, entry, ok);
            EXPECT_TRUE(ok) << entry.fileName;
            // The entry's name must be a key of sources, as operator[] would otherwise supply an
            // empty string. The contents are compared with == so that a failure does not print
            // thousands of bytes.
            EXPECT_TRUE(back == sources[entry.fileName]) << entry.fileName;
            EXPECT_EQ(entry.unpackedSize, static_cast<std::int32_t>(sources[entry.fileName].size()));
            // A failed EXPECT does not end the function, so a list of checksums that is too short
            // must not be indexed past its end.
            if (i >= written.files.size()) continue;
            EXPECT_TRUE(Tally(back).matches(written.files[i].installedCrc, written.files[i].installedSize))
                << entry.fileName;
            // Unlike back, these are the packed bytes, joined across the disks where the entry has
            // several parts.
            const std::string stored = ReadStored(distribution, map, entry);
            EXPECT_TRUE(Tally(stored).matches(written.files[i].storedCrc, written.files[i].storedSize))
                << entry.fileName;
            // An entry that is not packed is stored as it is installed, so its two checksums must
            // be equal.
            if (!entry.compressed) {
                EXPECT_EQ(written.files[i].storedCrc, written.files[i].installedCrc);
            }
        }
        return map;
    }
    // Sums up the bytes in one go, giving a checksum and a length to compare with the recorded
    // ones.
    static installer::ChecksumTally Tally(const std::string& bytes) {
        installer::ChecksumTally tally;
        tally.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return tally;
    }
    // The entry's bytes as they lie on the disks.
    static std::string ReadStored(const Distribution& distribution, const DiskMap& map, const DiskMapEntry& entry) {
        OutputDisks disks(distribution);
        // Works one step below ReadEntry: the reader hands out the entry's bytes with no
        // unpacking. It has to be opened before it is read.
        PackageReader reader = installer::EntryPackageReader(disks, map, entry, "setup");
        EXPECT_TRUE(reader.open()) << entry.fileName;
        return test::ReadAllBytes(reader);
    }
    // Adds up the files directly in the directory. It does not descend, so it suits a disk's
    // directory and not one that holds other directories.
    std::int64_t diskBytes(const std::string& directory) const {
        std::int64_t total = 0;
        for (const auto& file : fs::directory_iterator(directory)) total += static_cast<std::int64_t>(file.file_size());
        return total;
    }

    test::ScratchDirectory scratch;
    std::map<std::string, std::string> sources;
};

// Covers the default packaging, where the entries follow each other in one package that continues
// from disk to disk.
TEST_F(Packaging, SpannedPackagesReadBackAndNoDiskHoldsMoreThanItsSize) {
    Distribution distribution;
    std::string error;
    // The reserve leaves 3500 bytes of the first disk, and the two copied files, 1 and 11 bytes,
    // count towards them.
    ASSERT_TRUE(make("disk-size = 4000\nfirst-disk-reserve = 500\n[disks]\nlabel = First\n"
                     "[first-disk]\ncopy = one.bin\ncopy = notes",
                     distribution, error))
        << error;
    EXPECT_EQ(distribution.build.packagingMode, 1);
    const DiskMap map = readBack(distribution);
    const std::size_t disks = distribution.diskDirectories.size();
    // random.dat with its 9000 bytes cannot fit on two disks of 4000.
    ASSERT_GE(disks, 3u);
    EXPECT_EQ(map.diskLabels.front(), "First");
    // One label is given, so the later disks are named by number, counting from 1.
    EXPECT_EQ(map.diskLabels.back(), "Disk " + std::to_string(disks));
    for (std::size_t disk = 0; disk < disks; ++disk) {
        EXPECT_EQ(fs::path(distribution.diskDirectories[disk]),
                  fs::path(scratch.file("out")) / installer::DiskDirectoryName(static_cast<int>(disk)));
        // The sum takes in the copied files as well as the package: 4000 - 500 = 3500 on the first
        // disk, the full size on the others.
        EXPECT_LE(diskBytes(distribution.diskDirectories[disk]), disk == 0 ? 3500 : 4000);
    }
    // Files copied as they are lie beside the first package.
    EXPECT_EQ(test::ReadWholeFile(scratch.file("out/disk001/notes")), sources["notes"]);
    EXPECT_EQ(test::ReadWholeFile(scratch.file("out/disk001/one.bin")), sources["one.bin"]);
    // The first package begins with the bootstrap program's bytes.
    const std::string first = test::ReadWholeFile(scratch.file("out/disk001/setup.exe"));
    EXPECT_EQ(first.substr(0, 1000), sources["setup.exe"]);
    // empty.txt is the first entry and begins right behind the 1000 bytes of the bootstrap
    // program, even though it has no bytes itself.
    EXPECT_EQ(map.entries[0].dataOffset, 1000);
    // random.dat (9000 bytes, stored) runs over three disks.
    EXPECT_EQ(map.entries[3].fileName, "random.dat");
    // A disk holds at most 4000 bytes of it, so 9000 bytes need three parts or more.
    EXPECT_GE(map.entries[3].partCount, 3);
    EXPECT_TRUE(map.entries[4].auxiliary);
}

// With packaging = files each entry is a file by itself. A packed one has the last letter of its
// extension replaced, text.txt becoming text.tx_, and one without an extension gets "._". A
// further part takes its number as extension.
TEST_F(Packaging, SpannedStandAloneFilesTakeTheirDiskNamesAndPartNumbers) {
    Distribution distribution;
    std::string error;
    ASSERT_TRUE(make("packaging = files\ndisk-size = 4000", distribution, error)) << error;
    EXPECT_EQ(distribution.build.packagingMode, 0);
    const DiskMap map = readBack(distribution);
    // No entry shares its file with another, so each starts at the beginning.
    for (const DiskMapEntry& entry : map.entries) EXPECT_EQ(entry.dataOffset, 0) << entry.fileName;
    EXPECT_TRUE(fs::exists(scratch.file("out/disk001/setup.exe")));
    EXPECT_TRUE(fs::exists(scratch.file("out/disk001/text.tx_")));
    const DiskMapEntry& random = map.entries[3];
    // Part numbers count from 0, so 001 is the second part, on the disk after the one where the
    // file starts.
    EXPECT_TRUE(fs::exists(scratch.file("out/" + installer::DiskDirectoryName(random.diskIndex + 1) + "/random.001")));
    // A stand-alone compressed file carries its unpacked size at its end.
    const std::string notes = scratch.file("out/" + installer::DiskDirectoryName(map.entries[4].diskIndex) + "/notes._");
    // The size stands at the end of the whole packed file, so reading it from this one file
    // requires that the entry was not split.
    ASSERT_EQ(map.entries[4].partCount, 1);
    std::uint32_t size = 0;
    ASSERT_TRUE(installer::ReadSizeTrailer(notes, size));
    // The length of "plain notes", 11 bytes, and not that of the packed data.
    EXPECT_EQ(size, sources["notes"].size());
}

// Without a disk size the output directory itself is the only disk, and no numbered directories
// are made.
TEST_F(Packaging, OneDirectoryHoldsEverythingInOnePackageOrAsFiles) {
    for (const char* mode : {"packaging = packages", "packaging = files"}) {
        SCOPED_TRACE(mode);
        // The second round would be refused if the first round's files were still there.
        fs::remove_all(scratch.file("out"));
        Distribution distribution;
        std::string error;
        ASSERT_TRUE(make(mode, distribution, error)) << error;
        ASSERT_EQ(distribution.diskDirectories, std::vector<std::string>{scratch.file("out")});
        const DiskMap map = readBack(distribution);
        for (const DiskMapEntry& entry : map.entries) {
            EXPECT_EQ(entry.diskIndex, 0);
            EXPECT_EQ(entry.partCount, 1);
        }
        // Even a single disk without a label gets one made from its number.
        EXPECT_EQ(map.diskLabels, std::vector<std::string>{"Disk 1"});
    }
    // The files left after the loop are those of the second mode, hence the stand-alone name.
    EXPECT_TRUE(fs::exists(scratch.file("out/text.tx_")));
}

// The sum is exact: 1000 + 1 + 9000 = 10001, so the first disk is full to the last byte with
// random.dat whole on it.
TEST_F(Packaging, AnEntryEndingAtTheDisksEndLeavesTheNextEntryToTheNextDisk) {
    // Bootstrap 1000 bytes + one.bin + the rest of random.dat exactly fill 10001 bytes.
    sources["random.dat"] = test::Pattern(9000, 3);
    Distribution distribution;
    std::string error;
    Project project;
    ProjectError projectError;
    ASSERT_TRUE(ReadProjectText(scratch.file("p.cvp"),
                                "[settings]\nbootstrap = setup.exe\ndisk-size = 10001\n[files]\n"
                                "file = one.bin\nfile = random.dat\nfile = empty.txt\nfile = notes\n",
                                project, projectError));
    ASSERT_TRUE(MakeDistribution(project, scratch.file("out"), distribution, error)) << error;
    const DiskMap map = readBack(distribution);
    // An exact fit is not split: no second part without bytes is begun on the next disk.
    EXPECT_EQ(map.entries[1].partCount, 1);
    EXPECT_EQ(map.entries[2].diskIndex, 1);  // the empty file starts the second disk
    // The bootstrap program leads the first package alone, so an entry that starts a later disk
    // has offset 0.
    EXPECT_EQ(map.entries[2].dataOffset, 0);
    EXPECT_EQ(map.entries[3].diskIndex, 1);
    EXPECT_EQ(distribution.diskDirectories.size(), 2u);
}

// One optional copy is missing and one is present, to show that the flag excuses an absent file
// without skipping one that exists.
TEST_F(Packaging, AnOptionalFirstDiskCopyThatIsNotThereIsLeftOutAndNamed) {
    Distribution distribution;
    std::string error;
    ASSERT_TRUE(make("[first-disk]\ncopy = later.exe | optional\ncopy = notes | optional", distribution, error))
        << error;
    EXPECT_EQ(distribution.leftOut, std::vector<std::string>{"later.exe"});
    EXPECT_EQ(test::ReadWholeFile(scratch.file("out/notes")), sources["notes"]);
}

TEST_F(Packaging, MoreLabelsThanDisksAreNamedInAWarning) {
    Distribution distribution;
    std::string error;
    ASSERT_TRUE(make("[disks]\nlabel = First\nlabel = Second\nlabel = Third", distribution, error)) << error;
    // Only as many labels are kept as there are disks.
    EXPECT_EQ(distribution.build.diskLabels, std::vector<std::string>{"First"});
    EXPECT_EQ(distribution.warnings,
              std::vector<std::string>{scratch.file("p.cvp") +
                                       ":6: 3 disk labels for 1 disk; the labels from this line on are not used"});
    // Clears the place for the second call, which expects an empty or absent directory.
    fs::remove_all(scratch.file("out"));
    ASSERT_TRUE(make("[disks]\nlabel = First", distribution, error)) << error;
    // The same Distribution was passed in again, so this also shows that the earlier warning does
    // not stay behind.
    EXPECT_TRUE(distribution.warnings.empty());
}

// These projects are well formed; what fails is the packaging, because of files that are missing,
// too large or of the same name.
TEST_F(Packaging, ProblemsWithTheFilesAreReportedAndNamed) {
    struct Case {
        const char* what;
        std::string project;
        const char* message;
    };
    // Given the name NOTES in one case below, it clashes with "notes": names that differ in case
    // alone count as the same.
    test::WriteWholeFile(scratch.file("sub-notes"), "x");
    // The two size cases differ in what is left: 900 of 900 bytes with no reserve, 800 of 900 once
    // 100 are reserved. A copy called setup.exe clashes because the first package bears the
    // bootstrap program's name.
    const Case cases[] = {
        {"missing source", "[settings]\npackaging = files\n[files]\nfile = one.bin\nfile = gone.txt\n",
         "p.cvp:5: gone.txt is not a readable file"},
        {"two names on one disk", "[settings]\npackaging = files\n[files]\nfile = notes\nfile = sub-notes | name=NOTES\n",
         "two files would be named NOTES on disk 1"},
        {"bootstrap too large", "[settings]\nbootstrap = setup.exe\ndisk-size = 900\n[files]\nfile = notes\n",
         "the bootstrap program does not fit on the first disk (1000 bytes; the disk holds 900 bytes, 900 of them "
         "left)"},
        {"copy too large",
         "[settings]\npackaging = files\ndisk-size = 900\nfirst-disk-reserve = 100\n[first-disk]\ncopy = setup.exe\n"
         "[files]\nfile = notes\n",
         "setup.exe: does not fit on the first disk (1000 bytes; the disk holds 900 bytes, 800 of them left)"},
        {"copy named like the first package",
         "[settings]\nbootstrap = setup.exe\n[first-disk]\ncopy = sub-notes\ncopy = setup.exe\n[files]\nfile = notes\n",
         "two files would be named setup.exe on disk 1"},
        {"copy missing", "[settings]\nbootstrap = setup.exe\n[first-disk]\ncopy = cvmain.exe\n[files]\nfile = notes\n",
         "p.cvp:4: cvmain.exe is not a readable file"},
        {"bootstrap missing", "[settings]\nbootstrap = nothing.exe\n[files]\nfile = notes\n",
         "cannot read the bootstrap program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A directory left by an earlier case would bring the wrong refusal and spoil the check
        // that none remains.
        fs::remove_all(scratch.file("out"));
        Project project;
        ProjectError projectError;
        // Reading has to succeed here, otherwise the message would come from the reader and the
        // packaging would go untested.
        ASSERT_TRUE(ReadProjectText(scratch.file("p.cvp"), c.project, project, projectError)) << projectError.text;
        Distribution distribution;
        std::string error;
        EXPECT_FALSE(MakeDistribution(project, scratch.file("out"), distribution, error));
        EXPECT_THAT(error, HasSubstr(c.message));
        // Nothing half-written is left to be taken for a distribution.
        EXPECT_FALSE(fs::exists(scratch.file("out")));
    }
    // A directory holding something already is left alone.
    fs::create_directories(scratch.file("out"));
    // The file must still be there with its content after the refusal, so cleaning up after a
    // failure may not reach a directory that was in use before.
    ASSERT_TRUE(test::WriteWholeFile(scratch.file("out/keep.txt"), "mine"));
    Distribution distribution;
    std::string error;
    EXPECT_FALSE(make("", distribution, error));
    EXPECT_THAT(error, HasSubstr("the output directory is not empty"));
    EXPECT_EQ(test::ReadWholeFile(scratch.file("out/keep.txt")), "mine");
}

// Runs the program itself, once on a sound project, once on a faulty one and once without
// arguments, and checks exit status, printed text and files.
TEST_F(Packaging, TheToolPrintsTheLayoutOrRefusesTheProjectWithFileLineAndReason) {
    const std::string cvauthor = test::BuildProgram("companions/authoring", CVAUTHOR_NAME);
    // Written to disk this time, because a separate process reads it.
    test::WriteWholeFile(scratch.file("p.cvp"), projectText("disk-size = 6000\nfirst-disk-reserve = 1500"));
    test::ToolRun good = test::RunTool(cvauthor, {scratch.file("p.cvp"), scratch.file("out")});
    EXPECT_EQ(good.status, 0);
    EXPECT_TRUE(good.output("random.dat: disk ")) << good.child->output();
    // The package goes on under the bootstrap program's name with the part number as extension.
    EXPECT_TRUE(fs::exists(scratch.file("out/disk002/setup.001")));
    // The script takes the first disk's reserve.
    EXPECT_TRUE(good.output("install script: ")) << good.child->output();
    EXPECT_TRUE(fs::exists(scratch.file("out/disk001/install.inf")));
    // The limit is the full disk size: packages stay within 4500 bytes, and the script and the
    // checksums use the 1500 reserved.
    EXPECT_LE(diskBytes(scratch.file("out/disk001")), 6000);
    // Beside it the checksums of the files the script packages, in its order.
    EXPECT_TRUE(good.output("checksums: ")) << good.child->output();
    installer::FileChecksums checksums;
    std::string error;
    ASSERT_TRUE(installer::ParseFileChecksums(test::ReadWholeFile(scratch.file("out/disk001/install.crc")), checksums,
                                              error))
        << error;
    // The five [files] entries; the bootstrap program is not in the list.
    ASSERT_EQ(checksums.files.size(), 5u);
    EXPECT_EQ(checksums.files[3].fileName, "random.dat");
    // random.dat is item 3, as in the project, and its installed size is the 9000 bytes of the
    // source.
    EXPECT_TRUE(Tally(sources["random.dat"]).matches(checksums.files[3].installedCrc, 9000));
    EXPECT_TRUE(Tally(sources["text.txt"]).matches(checksums.files[2].installedCrc, checksums.files[2].installedSize));
    // text.txt is stored packed, so its bytes on the disk differ from those installed.
    EXPECT_NE(checksums.files[2].storedCrc, checksums.files[2].installedCrc);

    test::WriteWholeFile(scratch.file("bad.cvp"), "[settings]\nbootstrap = setup.exe\nlevel = 12\n");
    test::ToolRun bad = test::RunTool(cvauthor, {scratch.file("bad.cvp"), scratch.file("out2")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.errors("cvauthor: " + scratch.file("bad.cvp") + ":3: level is larger than 9")) << bad.child->errors();
    EXPECT_FALSE(fs::exists(scratch.file("out2")));

    test::ToolRun usage = test::RunTool(cvauthor, {});
    // Status 2 stands for a wrong call, as opposed to 1 for a project that is refused.
    EXPECT_EQ(usage.status, 2);
}

// Takes one faulty command line at a time, with the status and the message it must produce.
class CvauthorRefusal : public ::testing::TestWithParam<test::RefusedInvocation> {};

TEST_P(CvauthorRefusal, SaysWhyOnStandardErrorAndPrintsNothing) {
    test::ExpectRefused(test::BuildProgram("companions/authoring", CVAUTHOR_NAME), GetParam());
}

// The complete text with its line end, shared by the three cases with a wrong number of arguments.
const char kCvauthorUsage[] = "usage: cvauthor <project file> <output directory>\n";

// Any number of arguments but two ends with the usage and status 2. With two, the call is well
// formed, so a directory in the project's place gives status 1 and a message about it.
INSTANTIATE_TEST_SUITE_P(
    Cvauthor, CvauthorRefusal,
    ::testing::Values(
        test::RefusedInvocation{"NoArguments", {}, 2, kCvauthorUsage},
        test::RefusedInvocation{"OneArgument", {"$DIR/p.cvp"}, 2, kCvauthorUsage},
        test::RefusedInvocation{"ThreeArguments", {"$DIR/p.cvp", "$DIR/out", "x"}, 2, kCvauthorUsage},
        // Linux reads nothing from a directory, which passed for an empty project.
        test::RefusedInvocation{"ProjectIsADirectory", {"$DIR", "$DIR/out"}, 1,
                                "cvauthor: $DIR: this is a directory, not a project file\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Help that was asked for is a success: the usage goes to standard output with status 0, while the
// same text after a wrong call goes to standard error.
TEST(Cvauthor, HelpPrintsTheUsageOnStandardOutput) {
    test::ToolRun run = test::RunTool(test::BuildProgram("companions/authoring", CVAUTHOR_NAME), {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output("usage: cvauthor <project file> <output directory>")) << run.child->output();
    // Nothing may appear on standard error, which sets this apart from the usage refusals above.
    EXPECT_EQ(run.child->errors(), "");
}

}  // namespace
}  // namespace pellam::authoring
