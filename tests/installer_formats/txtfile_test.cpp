// The INI file engine on real files: duplicate keys by index, the section
// walk, exact copies, and failures that must leave the file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "core/installer/txtfile/txtfile.h"
#include "tests/support/test_files.h"

#ifdef _WIN32
#include <direct.h>

#include "installer/txtfile/ini_file_access_win32.h"
#endif

namespace pellam::installer {
namespace {

using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::WriteWholeFile;

// The engine writes text files: the platform's line end on disk.
#ifdef _WIN32
const std::string kNewline = "\r\n";
#else
const std::string kNewline = "\n";
#endif

// Each element gets a line end, the last one too, and an empty string stands for a blank line. The
// result is the file's full text as it should be on disk, so it can be compared directly with
// Read().
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + kNewline;
    return text;
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// True means that this call created the directory; one that already exists gives false.
bool MakeDirectory(const std::string& path) {
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0;
#else
    return ::mkdir(path.c_str(), 0755) == 0;
#endif
}

// The file access the program installs on this platform.
const IniFileAccess* PlatformAccess() {
#ifdef _WIN32
    return &Win32IniFileAccess();
#else
    return nullptr;  // the engine's default
#endif
}

// Each test gets its own scratch directory with the path of a system.ini in it. The file does not
// exist until the test calls Write, and the tests of missing files rely on a similar state for
// their other names.
class IniEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ini_ = dir_.file("system.ini");
        // The file access is a setting shared by the whole process, so the one in force before the
        // test is kept here and put back in TearDown. Otherwise one test's choice would carry over
        // into the next.
        previous_ = SetIniFileAccess(PlatformAccess());
    }
    void TearDown() override { SetIniFileAccess(previous_); }
    // A failed assertion here leaves only this helper: the test is marked as failed but runs on,
    // so later mismatches in the same test may be mere consequences.
    void Write(const std::string& text) { ASSERT_TRUE(WriteWholeFile(ini_, text)); }
    std::string Read() const { return ReadWholeFile(ini_); }
    // Temporary files ("ini%03d.%03d") left in the scratch directory.
    int OtherFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            std::string name = entry.path().filename().string();
            // A name such as ini012.345 has ten characters with the dot at index 6. So has
            // system.ini, which makes the check of the first three letters the one that keeps the
            // INI file itself out of the count.
            if (name.size() == 10 && name.compare(0, 3, "ini") == 0 && name[6] == '.') ++count;
        }
        return count;
    }

    ScratchDirectory dir_;
    std::string ini_;
    const IniFileAccess* previous_ = nullptr;
};

// Section 386Enh holds the key device three times, at indexes 0, 1 and 2, each with different case
// or spacing, and then one other key. The sections around it show whether an edit strays outside
// its own section.
const std::string kDevices = Lines({"[boot]", "shell=progman.exe", "", "[386Enh]", "device=a", "Device = b",
                                    "  DEVICE=c  ", "other=1", "", "[last]", "x=1"});

TEST_F(IniEngine, DuplicateKeysAreAddressedByIndex) {
    Write(kDevices);
    EXPECT_EQ(IniCountEntries(ini_, "386enh", "device"), 3);
    // A null key counts the entries of the section whatever their key: three devices and other
    // make 4.
    EXPECT_EQ(IniCountEntries(ini_, "386Enh", nullptr), 4);
    std::string value;
    ASSERT_TRUE(IniGetEntryValue(ini_, "386Enh", "DeViCe", 2, value));
    EXPECT_EQ(value, "c");
    // Indexes start at 0, so with three occurrences index 3 is the first one that finds nothing.
    EXPECT_FALSE(IniGetEntryValue(ini_, "386Enh", "device", 3, value));

    // The new entry goes in front of the occurrence that had index 1. Device = b thereby moves to
    // index 2 and c to index 3, which is the index deleted below.
    ASSERT_TRUE(IniInsertEntry(ini_, "386Enh", "device", "new", 1));
    EXPECT_EQ(Read(), Lines({"[boot]", "shell=progman.exe", "", "[386Enh]", "device=a", "device=new", "Device = b",
                             "  DEVICE=c  ", "other=1", "", "[last]", "x=1"}));
    ASSERT_TRUE(IniDeleteEntry(ini_, "386Enh", "device", 3));  // c, now the fourth
    EXPECT_EQ(Read(), Lines({"[boot]", "shell=progman.exe", "", "[386Enh]", "device=a", "device=new", "Device = b",
                             "other=1", "", "[last]", "x=1"}));
    EXPECT_EQ(IniCountEntries(ini_, "386Enh", "device"), 3);
}

TEST_F(IniEngine, DeleteEntryTwoRemovesTheThirdOccurrence) {
    Write(kDevices);
    ASSERT_TRUE(IniDeleteEntry(ini_, "386Enh", "device", 2));
    EXPECT_EQ(Read(), Lines({"[boot]", "shell=progman.exe", "", "[386Enh]", "device=a", "Device = b", "other=1", "",
                             "[last]", "x=1"}));
}

TEST_F(IniEngine, IndexBeyondTheOccurrencesAppendsOrChangesNothing) {
    Write(kDevices);
    // An index past the last occurrence is not a failure when deleting: the call returns true, and
    // neither a changed file nor a temporary copy may remain.
    ASSERT_TRUE(IniDeleteEntry(ini_, "386Enh", "device", 5));
    EXPECT_EQ(Read(), kDevices);
    EXPECT_EQ(OtherFiles(), 0);

    // The appended entry belongs directly after the section's last entry, before the blank line
    // that separates it from [last].
    const std::string appended = Lines({"[boot]", "shell=progman.exe", "", "[386Enh]", "device=a", "Device = b",
                                        "  DEVICE=c  ", "other=1", "device=z", "", "[last]", "x=1"});
    ASSERT_TRUE(IniInsertEntry(ini_, "386Enh", "device", "z", 5));
    EXPECT_EQ(Read(), appended);
    Write(kDevices);
    // With three occurrences, index 5 names nothing to replace, so setting must give the same file
    // as inserting. The file is written afresh first because the insertion above has already
    // changed it.
    ASSERT_TRUE(IniSetEntry(ini_, "386Enh", "device", "z", 5));
    EXPECT_EQ(Read(), appended);
}

TEST_F(IniEngine, SetReplacesTheOccurrenceAndDropsBlankLinesOfTheSection) {
    Write(Lines({"[a]", "k=1", "", "k=2", "", "", "[b]", "k=3"}));
    ASSERT_TRUE(IniSetEntry(ini_, "A", "K", "two", 1));
    // K=two takes the place of k=2 and is spelled as the caller wrote it. The blank line between
    // the two entries is gone, and of the two blank lines before [b] one is left as the separator.
    EXPECT_EQ(Read(), Lines({"[a]", "k=1", "K=two", "", "[b]", "k=3"}));
    // In the last section nothing follows the new entry.
    ASSERT_TRUE(IniSetEntry(ini_, "b", "new", "v", 0));
    EXPECT_EQ(Read(), Lines({"[a]", "k=1", "K=two", "", "[b]", "k=3", "new=v"}));
}

TEST_F(IniEngine, MissingSectionOrFileIsCreated) {
    Write(Lines({"[a]", "k=1"}));
    ASSERT_TRUE(IniSetEntry(ini_, "New", "key", "value", 0));
    // A section added behind existing text is set off by one blank line, and its header keeps the
    // caller's spelling.
    EXPECT_EQ(Read(), Lines({"[a]", "k=1", "", "[New]", "key=value"}));
    ASSERT_TRUE(IniAddSection(ini_, "Other"));
    EXPECT_EQ(Read(), Lines({"[a]", "k=1", "", "[New]", "key=value", "", "[Other]"}));

    std::string fresh = dir_.file("fresh.ini");
    // Index 3 cannot exist in a file that is not there, so the entry is simply the section's
    // first. At the start of a new file no blank line precedes the header.
    ASSERT_TRUE(IniInsertEntry(fresh, "S", "k", "v", 3));
    EXPECT_EQ(ReadWholeFile(fresh), Lines({"[S]", "k=v"}));
    std::string section = dir_.file("section.ini");
    ASSERT_TRUE(IniAddSection(section, "Only"));
    EXPECT_EQ(ReadWholeFile(section), Lines({"[Only]"}));
    // Deleting from a file that is not there has nothing to do and creates nothing.
    std::string absent = dir_.file("absent.ini");
    EXPECT_TRUE(IniDeleteEntry(absent, "S", "k", 0));
    EXPECT_TRUE(IniDeleteSection(absent, "S"));
    EXPECT_FALSE(Exists(absent));
    // A missing file and a missing section both count as -1, which keeps them apart from 0 for a
    // section that is there but has no match.
    EXPECT_EQ(IniCountEntries(absent, "S", nullptr), -1);
    EXPECT_EQ(IniCountLines(absent, "S"), -1);
    EXPECT_EQ(IniCountEntries(ini_, "nowhere", nullptr), -1);
}

TEST_F(IniEngine, OnlyABracketedNameWithNothingButSpacesAroundIsAHeader) {
    Write(Lines({"[dev] ; not a header", "k=outside", "   [dev]   ", "k=inside", "[dev]", "k=second section"}));
    // The text after the first bracketed name makes that line ordinary, so k=outside lies in no
    // section. The indented [dev] opens the section, and the later [dev] closes it without adding
    // to it, leaving one k.
    EXPECT_EQ(IniCountEntries(ini_, "dev", "k"), 1);
    std::string value;
    ASSERT_TRUE(IniGetEntryValue(ini_, "dev", "k", 0, value));
    EXPECT_EQ(value, "inside");  // only the first section of the name counts
    EXPECT_EQ(ClassifyIniLine("[dev] ; c").kind, IniLineKind::Other);
    // Tabs count as spaces around a header and are not part of the name.
    EXPECT_EQ(ClassifyIniLine("\t[dev]\t").kind, IniLineKind::SectionHeader);
    EXPECT_EQ(ClassifyIniLine("\t[dev]\t").name, "dev");
}

TEST_F(IniEngine, CommentsAreNeverEntriesButAreLines) {
    Write(Lines({"[s]", "; key=value", "   ;k=v", "k = v ", "plain text", "", "[t]"}));
    // The one entry is the line k = v: the two commented lines contain an equals sign but do not
    // count, and plain text has none.
    EXPECT_EQ(IniCountEntries(ini_, "s", nullptr), 1);
    EXPECT_EQ(IniCountEntries(ini_, "s", "; key"), 0);
    // The four lines are the two comments, the entry and the plain text; the blank line before [t]
    // is not counted. Valid line positions are therefore 0 to 3.
    EXPECT_EQ(IniCountLines(ini_, "s"), 4);
    std::string key, value, line;
    ASSERT_TRUE(IniGetEntryByPosition(ini_, "s", 0, key, value));
    EXPECT_EQ(key, "k");
    // The spaces around the equals sign and at the end of the line belong to neither the key nor
    // the value.
    EXPECT_EQ(value, "v");
    EXPECT_FALSE(IniGetEntryByPosition(ini_, "s", 1, key, value));
    ASSERT_TRUE(IniGetLineByPosition(ini_, "s", 3, line));
    EXPECT_EQ(line, "plain text");
    EXPECT_FALSE(IniGetLineByPosition(ini_, "s", 4, line));
}

TEST_F(IniEngine, DeleteSectionAndDeleteKey) {
    Write(Lines({"[a]", "k=1", "[b]", "K=2", "j=3", "k=4", "", "[c]", "k=5"}));
    ASSERT_TRUE(IniDeleteKey(ini_, "b", "k"));
    // Both K=2 and k=4 go, since the key is matched regardless of case and all its occurrences are
    // removed. The same key in [a] and [c] stays, and so does the blank line.
    EXPECT_EQ(Read(), Lines({"[a]", "k=1", "[b]", "j=3", "", "[c]", "k=5"}));
    ASSERT_TRUE(IniDeleteSection(ini_, "B"));
    // The section goes from its header up to the next header, including the blank line in front of
    // [c].
    EXPECT_EQ(Read(), Lines({"[a]", "k=1", "[c]", "k=5"}));
}

TEST_F(IniEngine, AddingAnExistingSectionKeepsTheFileByteForByte) {
    const std::string text = Lines({"; header comment", "[Fonts]", "Arial (TrueType)=ARIAL.TTF", "  spaced = yes  ",
                                    "", "", "[Other]", "weird line without equals"});
    Write(text);
    // The name matches [Fonts] in spite of its case, so nothing is added. Comments, indented
    // entries, double blank lines and lines without an equals sign have to come through unchanged.
    ASSERT_TRUE(IniAddSection(ini_, "fonts"));
    EXPECT_EQ(Read(), text);
    EXPECT_EQ(OtherFiles(), 0);
}

TEST_F(IniEngine, LongLinesAreSplitAndTheLastLineGetsANewline) {
    std::string exact(1023, 'e');
    std::string longer(1500, 'l');
    // The final entry is written without a line end, and the two long lines lie on either side of
    // the limit: 1023 characters still fit in one line, 1500 do not.
    Write("[s]" + kNewline + exact + kNewline + longer + kNewline + "last=1");
    ASSERT_TRUE(IniAddSection(ini_, "s"));
    // The 1500 characters come back as lines of 1023 and 477, and last=1 has gained a line end.
    // Since [s] was already there, these changes come from copying the file, not from adding
    // anything to it.
    EXPECT_EQ(Read(), "[s]" + kNewline + exact + kNewline + longer.substr(0, 1023) + kNewline + longer.substr(1023) +
                          kNewline + "last=1" + kNewline);
}

TEST_F(IniEngine, UnreadableFileFailsEverythingAndStaysAsItWas) {
    // A directory under the file's name exists but cannot be opened for
    // reading and writing (permissions would not stop a test run as root).
    std::string blocked = dir_.file("blocked.ini");
    ASSERT_TRUE(MakeDirectory(blocked));
    // A file that exists but cannot be read counts as 0, not as the -1 of a missing one, so a
    // caller can tell the two apart.
    EXPECT_EQ(IniCountEntries(blocked, "s", nullptr), 0);
    EXPECT_EQ(IniCountLines(blocked, "s"), 0);
    std::string value;
    EXPECT_FALSE(IniGetEntryValue(blocked, "s", "k", 0, value));
    EXPECT_FALSE(IniSetEntry(blocked, "s", "k", "v", 0));
    EXPECT_FALSE(IniAddSection(blocked, "s"));
    EXPECT_FALSE(IniDeleteSection(blocked, "s"));
    struct stat info;
    ASSERT_EQ(::stat(blocked.c_str(), &info), 0);
    // The path must still be a directory: a failed edit may not have put a new file in its place.
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(OtherFiles(), 0);
}

// File access whose failures a test switches on, over the platform's.
struct Faults {
    static inline const IniFileAccess* platform = nullptr;
    static inline bool failTemporaryOpen = false;
    static inline bool readOnlyTemporary = false;
    static inline bool readOnlyNewFile = false;
    static inline bool failRemove = false;
    static inline bool failReplace = false;
    // What the INI file held when its copy was put in its place: a program
    // stopped at that moment leaves this behind.
    static inline std::string targetAtReplace;

    static bool IsTemporary(const char* path) {
        std::string p = path;
        std::size_t slash = p.find_last_of("/\\");
        return p.compare(slash == std::string::npos ? 0 : slash + 1, 3, "ini") == 0;
    }
    static std::FILE* Open(const char* path, const char* mode) {
        if (mode[0] == 'w') {
            if (IsTemporary(path) && failTemporaryOpen) return nullptr;
            // A stream that takes no writes stands for a full disk.
            if (IsTemporary(path) ? readOnlyTemporary : readOnlyNewFile) {
                std::FILE* f = platform->open(path, mode);
                if (f) std::fclose(f);
                return platform->open(path, "r");
            }
        }
        return platform->open(path, mode);
    }
    static int Remove(const char* path) { return failRemove && !IsTemporary(path) ? -1 : platform->remove(path); }
    static int Replace(const char* from, const char* to) {
        targetAtReplace = Exists(to) ? ReadWholeFile(to) : "(no file)";
        return failReplace ? -1 : platform->replace(from, to);
    }
    static void Reset() {
        failTemporaryOpen = readOnlyTemporary = readOnlyNewFile = failRemove = failReplace = false;
        targetAtReplace.clear();
    }
};

const IniFileAccess kFaultyAccess = {Faults::Open, Faults::Remove, Faults::Replace};

// Runs the tests of IniEngine's fixture with kFaultyAccess laid over the platform's file access.
// The base class still restores the access that was in force before the test, skipping over both
// layers.
class IniEngineFaults : public IniEngine {
protected:
    void SetUp() override {
        IniEngine::SetUp();
        Faults::Reset();
        // This has to follow the base SetUp: the call returns the access installed there, and the
        // faulty functions forward to it. Installed earlier, they would be replaced by the
        // platform's again.
        Faults::platform = SetIniFileAccess(&kFaultyAccess);
    }
    void TearDown() override {
        Faults::Reset();
        IniEngine::TearDown();
    }
};

TEST_F(IniEngineFaults, TemporaryFileThatCannotBeCreatedOrWrittenLeavesTheFileUntouched) {
    Write(kDevices);
    Faults::failTemporaryOpen = true;
    EXPECT_FALSE(IniSetEntry(ini_, "386Enh", "device", "x", 0));
    EXPECT_FALSE(IniDeleteSection(ini_, "386Enh"));
    EXPECT_EQ(Read(), kDevices);
    EXPECT_EQ(OtherFiles(), 0);

    Faults::failTemporaryOpen = false;
    // Now the copy can be created but not filled, so the engine has to notice the failed writes,
    // give up the edit and remove the copy it has already made.
    Faults::readOnlyTemporary = true;
    EXPECT_FALSE(IniInsertEntry(ini_, "386Enh", "device", "x", 0));
    EXPECT_EQ(Read(), kDevices);
    EXPECT_EQ(OtherFiles(), 0);
}

TEST_F(IniEngineFaults, NewFileThatCannotBeWrittenWholeIsNotLeftBehind) {
    Faults::readOnlyNewFile = true;
    const std::string fresh = dir_.file("fresh.ini");
    EXPECT_FALSE(IniSetEntry(fresh, "S", "k", "v", 0));
    EXPECT_FALSE(IniAddSection(fresh, "S"));
    EXPECT_FALSE(Exists(fresh));
}

TEST_F(IniEngineFaults, TheCopyReplacesTheFileInOneStepAndAFailedReplaceKeepsTheFile) {
    Write(kDevices);
    // The file is never deleted: up to the replace it holds its old lines.
    Faults::failRemove = true;
    // The edit succeeds although removing the INI file would fail, so it cannot depend on deleting
    // it first. The content seen at the replace must be the unedited text.
    ASSERT_TRUE(IniDeleteKey(ini_, "386Enh", "other"));
    EXPECT_EQ(Faults::targetAtReplace, kDevices);
    const std::string edited = Lines({"[boot]", "shell=progman.exe", "", "[386Enh]", "device=a", "Device = b",
                                      "  DEVICE=c  ", "", "[last]", "x=1"});
    EXPECT_EQ(Read(), edited);
    EXPECT_EQ(OtherFiles(), 0);

    Faults::failRemove = false;
    Faults::failReplace = true;
    EXPECT_FALSE(IniDeleteKey(ini_, "386Enh", "device"));
    EXPECT_EQ(Read(), edited);
    EXPECT_EQ(OtherFiles(), 0);  // the copy is gone with the failed edit
}

#ifdef _WIN32
// The Windows 9x family has no MoveFileExA: the old file steps aside first.
TEST_F(IniEngine, ReplacingByRenamingAsideKeepsOneOfTheTwoFiles) {
    const std::string from = dir_.file("ini900.000");
    struct Case {
        const char* name;
        bool targetExists;
        bool sourceExists;
        bool replaced;
    };
    const Case cases[] = {
        {"over an existing file", true, true, true},
        {"to a missing file", false, true, true},
        {"from a missing copy", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one path, so what the previous row left is removed; the row with a
        // missing target depends on it.
        std::remove(ini_.c_str());
        if (c.targetExists) Write("old");
        if (c.sourceExists) {
            ASSERT_TRUE(WriteWholeFile(from, "new"));
        }
        EXPECT_EQ(ReplaceFileByRenamingAside(from.c_str(), ini_.c_str()), c.replaced ? 0 : -1);
        // When the copy is missing, the rename fails after the old file may have been moved, so
        // the old content must be found under its own name again.
        EXPECT_EQ(Read(), c.replaced ? "new" : "old");
        EXPECT_FALSE(Exists(from));
        // The source's own name, ini900.000, fits the counted pattern, as would any leftover named
        // in the same way.
        EXPECT_EQ(OtherFiles(), 0);
    }
}
#endif

TEST_F(IniEngine, TemporaryNamesSkipTakenNamesAndKeepCounting) {
    std::string first = NextIniTemporaryName(ini_);
    ASSERT_FALSE(first.empty());
    // The temporary file is placed in the INI file's own directory.
    EXPECT_EQ(first.substr(0, dir_.path().size()), dir_.path());
    std::string name = first.substr(first.find_last_of("/\\") + 1);
    ASSERT_EQ(name.size(), 10u);
    EXPECT_EQ(name.substr(0, 3), "ini");
    EXPECT_EQ(name[6], '.');
    // The next name is taken: it is skipped.
    unsigned n = std::stoul(name.substr(3, 3)) * 1000 + std::stoul(name.substr(7)) + 1;
    char taken[32];
    std::snprintf(taken, sizeof taken, "ini%03u.%03u", n / 1000, n % 1000);
    ASSERT_TRUE(WriteWholeFile(dir_.file(taken), "x"));
    std::string second = NextIniTemporaryName(ini_);
    // The first name was never used to create a file, so it is still free; a different second name
    // shows that the numbering moves on by itself and does not just look for a gap.
    EXPECT_NE(second, first);
    EXPECT_NE(second, dir_.file(taken));
    EXPECT_FALSE(Exists(second));
}

}  // namespace
}  // namespace pellam::installer
