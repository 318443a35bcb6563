// The copy engine under Wine: the comparison rules deciding over real
// destinations, the writers and their records (read back by the log
// reader), destinations in use held open by another process, and the
// faults a copy must survive without losing or half-writing a file.

#include "installer/operations/copy_engine.h"
#include "installer/operations/file_events.h"

#include "companions/cvunpack/cvpack.h"
#include "platform/win32/owned_handle.h"
#include "tests/installer_ops/operations_fixture.h"
#include "tests/installer_ops/pending_renames.h"
#include "tests/support/child_process.h"
#include "tests/support/small_drive_choice.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <memory>

namespace pellam::installer {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// A writer whose disk fills after `capacity` bytes.
class FillingWriter : public CreateWriter {
public:
    // The capacity counts over the life of the object, across files and attempts, so a second copy
    // that should start with room needs a new writer.
    explicit FillingWriter(DWORD capacity) : capacity_(capacity) {}
    bool write(const unsigned char* data, DWORD size) override {
        // The write that crosses the limit is done in part, as on a real disk. With a capacity of
        // 100000 and pieces of 30000, three pass whole and the fourth puts down 10000 bytes before
        // it fails.
        if (written_ + size > capacity_) {
            CreateWriter::write(data, capacity_ - written_);
            written_ = capacity_;
            // Set after the partial write, which could otherwise replace the error code.
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        written_ += size;
        return CreateWriter::write(data, size);
    }
    void refill() { capacity_ = 0xFFFFFFFF; }

private:
    DWORD capacity_;
    DWORD written_ = 0;
};

// Answering false to a progress report asks for a cancel, so the copy stops at its first report.
class CancellingNotifier : public CopyNotifier {
public:
    bool progress(int) override { return false; }
};

// The bytes of a source that fails after a part of its data.
class FailingSource : public CopySource {
public:
    bool open() override { return true; }
    int read(unsigned char* buffer, int size) override {
        // The first read fills the whole buffer and the next one fails, so data has already
        // reached the writer when the error comes. Opening does not reset this, so one object
        // serves one copy.
        if (given_) return -1;
        given_ = true;
        std::memset(buffer, 'x', static_cast<std::size_t>(size));
        return size;
    }
    void close() override {}
    std::string name() const override { return "failing"; }

private:
    bool given_ = false;
};

class CopyEngine : public testing::Test, protected QuietOperations {
protected:
    void TearDown() override {
        // Read-only leftovers would stay in the scratch directory.
        for (const auto& name : {"dest", "dest.txt", "sub\\dest", "dest.cvbak"})
            SetFileAttributesA(file(name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::string file(const std::string& name) { return dir.file(name); }
    // The record a replacement's temporary file gets before it is written.
    std::string tempRecord() { return "FileCreated " + file("tmp000.000"); }

    // A copy job over a plain source with the given rule and selector.
    int Copy(const std::string& from, const std::string& to, int rule = 0, int selector = 2,
             DestinationWriter* writer = nullptr, int inUseMode = CopyJob::kAskOrDefer) {
        PlainFileSource source(from);
        ComparisonRule comparison(rule, selector);
        comparison.productHigh = productHigh;
        comparison.productLow = productLow;
        CreateWriter create;
        CopyJob job(source, comparison, writer ? *writer : create, messages, noStep);
        job.destPath = to;
        job.inUseMode = inUseMode;
        job.showErrors = showErrors;
        job.fileTime = packagedTime;
        const auto size = GetCompressedFileSizeA(from.c_str(), nullptr);
        job.sourceSize = static_cast<std::int32_t>(size);
        RunCopyReported(operations, job);
        deferred = job.deferredToRestart;
        tempPath = job.tempPath;
        return job.result;
    }

    // A job over `source` by `rule` to `to`, with a plain writer of its own
    // (a writer remembers what it logged ahead), the message notifier, and
    // `step` (none unless given) after the copy.
    CopyJob Job(CopySource& source, ComparisonRule& rule, const std::string& to, PostCopyStep& step) {
        CopyJob job(source, rule, writers.emplace_back(), messages, step);
        job.destPath = to;
        return job;
    }
    CopyJob Job(CopySource& source, ComparisonRule& rule, const std::string& to) {
        return Job(source, rule, to, noStep);
    }

    pellam::test::ScratchDirectory dir;
    std::list<CreateWriter> writers;
    MessageNotifier messages;
    NoPostStep noStep;
    std::uint32_t productHigh = 0, productLow = 0;
    // The third field is the day of the week and the fourth the day of the month. The time lies
    // before that of a destination a test has just written, so the time rule sees the source as
    // the older file.
    SYSTEMTIME packagedTime = {2020, 6, 0, 15, 12, 0, 0, 0};
    // While this is false a failed copy ends without a question. Tests that expect the failure
    // message turn it on.
    bool showErrors = false;
    bool deferred = false;
    std::string tempPath;
};

TEST_F(CopyEngine, NewDestinationInANewDirectory) {
    WriteFile(file("src"), std::string(70000, 'a'));
    EXPECT_EQ(Copy(file("src"), file("sub\\dest")), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("sub\\dest")), std::string(70000, 'a'));
    // The directory is recorded before the file in it, in the order they were made. take() also
    // empties the log, so a later check sees just what came after this one.
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("sub"), "FileCreated " + file("sub\\dest")}));
    EXPECT_FALSE(operations.errorOccurred());
}

// The last-write time of a file, as the file system keeps it.
FILETIME LastWrite(const std::string& path) {
    FILETIME time = {};
    win32::OwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    GetFileTime(file.get(), nullptr, nullptr, &time);
    return time;
}

void SetLastWrite(const std::string& path, const FILETIME& time) {
    win32::OwnedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    SetFileTime(file.get(), nullptr, nullptr, &time);
}

bool SameTime(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) == 0; }

TEST_F(CopyEngine, AReplacedFileIsSetAsideAndComesBackWhole) {
    const FILETIME oldTime = {0x12345600u, 0x01D00000u};
    struct Case {
        const char* name;
        DWORD attributes;
    };
    const Case cases[] = {
        {"normal", FILE_ATTRIBUTE_NORMAL},
        {"read-only", FILE_ATTRIBUTE_READONLY},
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM},
        {"read-only, hidden and system", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    for (const auto& c : cases) {
        DecodedLog caseLog;
        operations.attachWriter(caseLog);
        WriteFile(file("src"), "new");
        WriteFile(file("dest"), "old");
        SetLastWrite(file("dest"), oldTime);
        SetFileAttributesA(file("dest").c_str(), c.attributes);
        EXPECT_EQ(Copy(file("src"), file("dest")), CopyJob::kCopied) << c.name;
        EXPECT_EQ(ReadFile(file("dest")), "new") << c.name;
        EXPECT_EQ(Attributes(file("dest")) & 7, 0u) << c.name;
        EXPECT_EQ(ReadFile(file("dest.cvbak")), "old") << c.name;
        EXPECT_EQ(caseLog.take(), (Lines{tempRecord(), "FileMoved " + file("dest") + " " + file("dest.cvbak"),
                                         "FileCreated " + file("dest")}))
            << c.name;
        EXPECT_FALSE(PathExists(tempPath)) << c.name;

        // Undone newest first: the new file goes, the original comes back.
        EXPECT_EQ(caseLog.undoAll(), Lines{}) << c.name;
        EXPECT_EQ(ReadFile(file("dest")), "old") << c.name;
        EXPECT_EQ(Attributes(file("dest")) & 7, c.attributes & 7) << c.name;
        EXPECT_TRUE(SameTime(LastWrite(file("dest")), oldTime)) << c.name;
        EXPECT_FALSE(PathExists(file("dest.cvbak"))) << c.name;
        SetFileAttributesA(file("dest").c_str(), FILE_ATTRIBUTE_NORMAL);
        operations.restoreWriter();
    }
    EXPECT_FALSE(operations.errorOccurred());
}

TEST_F(CopyEngine, ABackupTakesAFreeNameOfItsOwn) {
    WriteFile(file("dest.cvbak"), "a file of the user's");
    WriteFile(file("dest"), "first");
    WriteFile(file("src"), "second");
    EXPECT_EQ(Copy(file("src"), file("dest")), CopyJob::kCopied);
    WriteFile(file("src"), "third");
    EXPECT_EQ(Copy(file("src"), file("dest")), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("dest.cvbak")), "a file of the user's");
    EXPECT_EQ(ReadFile(file("dest.cvbak1")), "first");
    EXPECT_EQ(ReadFile(file("dest.cvbak2")), "second");
    EXPECT_EQ(log.undoAll(), Lines{});
    EXPECT_EQ(ReadFile(file("dest")), "first");
    EXPECT_EQ(ReadFile(file("dest.cvbak")), "a file of the user's");
    EXPECT_FALSE(PathExists(file("dest.cvbak1")));
    EXPECT_FALSE(PathExists(file("dest.cvbak2")));
}

TEST_F(CopyEngine, ARecordThatDoesNotReachTheLogTakesTheChangeBack) {
    struct Case {
        const char* name;
        bool destinationExists;
        int failAt;
        Lines records;  // those that did reach the log
    };
    const Case cases[] = {
        {"new file, its record", false, 1, {}},
        {"replacement, the temporary file's record", true, 1, {}},
        {"replacement, the backup's record", true, 2, {tempRecord()}},
        {"replacement, the new file's record", true, 3,
         {tempRecord(), "FileMoved " + file("dest") + " " + file("dest.cvbak")}},
    };
    for (const auto& c : cases) {
        FailingLog failing(c.failAt);
        operations.attachWriter(failing);
        operations.clearError();
        DeleteFileA(file("dest").c_str());
        WriteFile(file("src"), "new");
        if (c.destinationExists) WriteFile(file("dest"), "old");
        EXPECT_EQ(Copy(file("src"), file("dest")), CopyJob::kFailed) << c.name;
        EXPECT_TRUE(operations.errorOccurred()) << c.name;
        EXPECT_EQ(PathExists(file("dest")) ? ReadFile(file("dest")) : "", c.destinationExists ? "old" : "") << c.name;
        EXPECT_FALSE(PathExists(file("dest.cvbak"))) << c.name;
        EXPECT_FALSE(PathExists(file("tmp000.000"))) << c.name;
        EXPECT_EQ(failing.take(), c.records) << c.name;
        operations.restoreWriter();
    }
}

TEST_F(CopyEngine, StoppedBetweenTheBackupAndTheNewFilesRecordItIsStillUndone) {
    // The process ends after the first record: the log knows the backup
    // only, whether or not the new file had taken the name.
    WriteFile(file("src"), "new");
    WriteFile(file("dest"), "old");
    FailingLog cut(3);
    operations.attachWriter(cut);
    PlainFileSource source(file("src"));
    ComparisonRule rule(0, 2);
    // The new file's record is never written: stands for the process ending.
    class NoRecord : public CreateWriter {
        bool complete(InstallOperations&, const std::string&) override { return true; }
    } writer;
    CopyJob job(source, rule, writer, messages, noStep);
    job.destPath = file("dest");
    RunCopy(operations, job);
    EXPECT_EQ(ReadFile(file("dest")), "new");
    EXPECT_EQ(cut.take(), (Lines{tempRecord(), "FileMoved " + file("dest") + " " + file("dest.cvbak")}));
    EXPECT_EQ(cut.undoAll(), Lines{});
    EXPECT_EQ(ReadFile(file("dest")), "old");
    EXPECT_FALSE(PathExists(file("dest.cvbak")));
    operations.restoreWriter();
}

// The process ending at one moment of a copy: every moment the log or the
// file system changes counts one, and the moment `killAt` ends the copy
// where it is, as a kill would (handles close, no code of the copy runs on).
struct Killed {};
class Moments {
public:
    explicit Moments(int killAt) : killAt_(killAt) {}
    void tick() {
        if (++count_ != killAt_) return;
        throw Killed{};
    }
    int count() const { return count_; }

private:
    int killAt_;
    int count_ = 0;
};

// A log whose every record is a moment before and after it is on disk.
class KilledLog : public DecodedLog {
public:
    explicit KilledLog(Moments& moments) : moments_(moments) {}

protected:
    bool logRecord(OpLogKind kind, Values values) override {
        moments_.tick();
        const bool logged = DecodedLog::logRecord(kind, values);
        moments_.tick();
        return logged;
    }

private:
    Moments& moments_;
};

// A writer whose file's creation and every piece of it on disk is a moment.
template <class Writer>
class KilledWriter : public Writer {
public:
    explicit KilledWriter(Moments& moments) : moments_(moments) {}
    bool open(const std::string& path) override {
        const bool opened = Writer::open(path);
        moments_.tick();
        return opened;
    }
    bool write(const unsigned char* data, DWORD size) override {
        // Small pieces, each flushed: the file grows on disk between them.
        for (DWORD at = 0; at < size; at += kPiece) {
            if (!Writer::write(data + at, std::min(kPiece, size - at)) || !Writer::flush()) return false;
            moments_.tick();
        }
        return true;
    }

private:
    static constexpr DWORD kPiece = 16 * 1024;
    Moments& moments_;
};

// The files of a directory, their sizes and first bytes, one a line.
Lines Contents(const std::string& directory) {
    Lines lines;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string bytes = ReadFile(directory + "\\" + name);
        lines.push_back(name + ": " + std::to_string(bytes.size()) + " bytes, " + bytes.substr(0, 12));
    }
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct KillCase {
    const char* name;
    const char* existing;  // the destination's content before, nullptr: none
    bool append;
    bool inUse;  // held open without sharing its deletion: deferred
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledCopy : public CopyEngine, public testing::WithParamInterface<KillCase> {
protected:
    // The copy of 100 KB over the case's destination, ended at `killAt`
    // (0: never); whether it was ended, and how many moments it had.
    bool CopyKilledAt(int killAt, int& moments) {
        const KillCase& c = GetParam();
        Moments clock(killAt);
        KilledLog killed(clock);
        operations.attachWriter(killed);
        bool ended = false;
        {
            // Gone with their handles before the undo, as with the process.
            KilledWriter<CreateWriter> create(clock);
            KilledWriter<AppendWriter> append(clock);
            win32::OwnedHandle held;
            if (c.inUse)
                held = win32::OwnedHandle(CreateFileA(file("dest").c_str(), GENERIC_READ,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                      0, nullptr));
            try {
                Copy(file("src"), file("dest"), 0, 2, c.append ? static_cast<DestinationWriter*>(&append) : &create,
                     CopyJob::kDefer);
            } catch (const Killed&) {
                ended = true;
            }
        }
        moments = clock.count();
        // What reached the log is undone, as setup.exe has it undone. A
        // backup's record whose rename never came finds the original where
        // it was, which is the move undone.
        const Lines failures = killed.undoAll();
        EXPECT_EQ(failures, Lines{}) << "killed at " << killAt;
        operations.restoreWriter();
        ForgetPendingRenames(dir.path().substr(dir.path().find_last_of('\\') + 1));
        return ended;
    }
};

TEST_P(KilledCopy, WhatReachedTheLogUndoesEverythingTheCopyDid) {
    const KillCase& c = GetParam();
    WriteFile(file("src"), std::string(100 * 1024, 'n'));
    const auto prepare = [&] {
        for (const char* name : {"dest", "dest.cvbak", "tmp000.000"}) DeleteFileA(file(name).c_str());
        if (c.existing) WriteFile(file("dest"), c.existing);
    };
    prepare();
    const Lines before = Contents(dir.path());
    int moments = 0;
    EXPECT_FALSE(CopyKilledAt(0, moments)) << "the whole copy";
    EXPECT_EQ(Contents(dir.path()), before) << "the whole copy, undone";
    ASSERT_GT(moments, 8) << "the copy's moments are counted";
    for (int killAt = 1; killAt <= moments; ++killAt) {
        prepare();
        int seen = 0;
        EXPECT_TRUE(CopyKilledAt(killAt, seen)) << killAt;
        EXPECT_EQ(Contents(dir.path()), before) << "killed at moment " << killAt << " of " << moments;
    }
}

const KillCase kKillCases[] = {
    {"NewFile", nullptr, false, false},
    {"ReplacedFile", "old content", false, false},
    {"AppendedFile", "old content", true, false},
    {"AppendedNewFile", nullptr, true, false},
    {"FileInUse", "old content", false, true},
};

INSTANTIATE_TEST_SUITE_P(EachMoment, KilledCopy, testing::ValuesIn(kKillCases),
                         [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// A scanner that opens each new file as soon as the copy has closed it,
// and keeps it: the new file cannot be renamed into place.
class ScannedWriter : public CreateWriter {
public:
    bool open(const std::string& path) override {
        path_ = path;
        return CreateWriter::open(path);
    }
    bool close() override {
        const bool closed = CreateWriter::close();
        scanner_ = win32::OwnedHandle(
            CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        return closed;
    }
    bool discard(const std::string& path) override {
        scanner_.close();
        return CreateWriter::discard(path);
    }
    void letGo() { scanner_.close(); }

private:
    std::string path_;
    win32::OwnedHandle scanner_;
};

TEST_F(CopyEngine, ANewFileThatCannotTakeTheNamePutsTheOriginalBack) {
    WriteFile(file("src"), "new");
    WriteFile(file("dest"), "old");
    ScannedWriter scanned;
    // The scanner is done with the file once the failure is shown.
    std::vector<std::string> shown;
    operations.setQuiet(false);
    operations.setErrorDisplay([&](const std::string& message) {
        shown.push_back(message);
        scanned.letGo();
    });
    showErrors = true;
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &scanned), CopyJob::kFailed);
    EXPECT_EQ(ReadFile(file("dest")), "old");
    EXPECT_FALSE(PathExists(file("dest.cvbak")));
    EXPECT_FALSE(PathExists(file("tmp000.000")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Unable to move " + file("tmp000.000") + " to " + file("dest") + ": ", 0), 0u) << shown[0];
    EXPECT_EQ(shown[0].find("in use"), std::string::npos) << shown[0];
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0], "The file " + file("dest") + " could not be copied.");
    // The log says the file went aside and came back: undone, it stays.
    EXPECT_EQ(log.take(), (Lines{tempRecord(), "FileMoved " + file("dest") + " " + file("dest.cvbak"),
                                 "FileMoved " + file("dest.cvbak") + " " + file("dest")}));
    EXPECT_EQ(log.undoAll(), Lines{});
    EXPECT_EQ(ReadFile(file("dest")), "old");
    EXPECT_FALSE(PathExists(file("dest.cvbak")));
}

// One row of the table below. `versionRule` is turned into the selector the rule takes, and
// `copies` false means the rule declines, which is a result of its own and not a failure.
struct RuleCase {
    const char* name;
    int rule;
    int versionRule;
    bool destinationExists;
    bool copies;
};

TEST_F(CopyEngine, ExistenceTimeAndSizeRules) {
    // The destination, when there, holds 5 bytes written now; the source 3
    // bytes packaged in 2020.
    const RuleCase cases[] = {
        {"always", 0, 0, true, true},
        {"exists, copy when it does (versionRule 0)", 1, 0, true, true},
        {"exists, copy when it does, missing", 1, 0, false, false},
        {"exists, copy when missing (versionRule 4)", 1, 4, false, true},
        {"exists, copy when missing, there", 1, 4, true, false},
        {"missing rule, missing", 2, 0, false, true},
        {"missing rule, there", 2, 0, true, false},
        {"time, packaged earlier, newer only", 5, 0, true, false},
        {"time, packaged earlier, older only (versionRule 4)", 5, 4, true, true},
        {"time, destination missing", 5, 0, false, true},
        {"size, destination larger, newer only", 6, 0, true, false},
        {"size, destination larger, not newer (versionRule 4)", 6, 4, true, true},
        {"size, destination missing", 6, 0, false, true},
    };
    for (const auto& c : cases) {
        WriteFile(file("src"), "new");
        DeleteFileA(file("dest").c_str());
        if (c.destinationExists) WriteFile(file("dest"), "older");
        const int result = Copy(file("src"), file("dest"), c.rule, *SelectorOfVersionRule(c.versionRule));
        EXPECT_EQ(result, c.copies ? CopyJob::kCopied : CopyJob::kNotCopied) << c.name;
        EXPECT_EQ(PathExists(file("dest")) ? ReadFile(file("dest")) : "", c.copies ? "new" : (c.destinationExists ? "older" : ""))
            << c.name;
        Lines records;
        if (c.copies && c.destinationExists) records = {tempRecord(), "FileMoved " + file("dest") + " " + file("dest.cvbak")};
        if (c.copies) records.push_back("FileCreated " + file("dest"));
        EXPECT_EQ(log.take(), records) << c.name;
        DeleteFileA(file("dest.cvbak").c_str());
    }
    EXPECT_FALSE(operations.errorOccurred());
}

TEST_F(CopyEngine, RecordedVersionCopiesTheNewerProductAndRecordsIt) {
    WriteFile(file("src"), "new");
    WriteFile(file("dest"), "old");
    const std::string record = file("cvver.ini");
    WritePrivateProfileStringA("iniversion", file("dest").c_str(), "1.2.3.4", record.c_str());
    productHigh = (1u << 16) | 2;
    productLow = (3u << 16) | 5;

    PlainFileSource source(file("src"));
    ComparisonRule rule(4, *SelectorOfVersionRule(0));
    rule.productHigh = productHigh;
    rule.productLow = productLow;
    VersionRecordStep step(productHigh, productLow);
    CopyJob job = Job(source, rule, file("dest"), step);
    EXPECT_TRUE(RunCopyReported(operations, job));
    EXPECT_EQ(job.result, CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("dest")), "new");
    char text[32] = {};
    GetPrivateProfileStringA("iniversion", file("dest").c_str(), "", text, sizeof text, record.c_str());
    EXPECT_STREQ(text, "1.2.3.5");

    // The same product again: recorded equal, not copied under "newer only".
    WriteFile(file("src"), "again");
    EXPECT_TRUE(RunCopyReported(operations, job));
    EXPECT_EQ(job.result, CopyJob::kNotCopied);
    EXPECT_EQ(ReadFile(file("dest")), "new");
}

TEST_F(CopyEngine, TheVersionRecordGoesWithTheProduct) {
    WriteFile(file("src"), "new");
    PlainFileSource source(file("src"));
    ComparisonRule rule(4, *SelectorOfVersionRule(0));
    rule.productHigh = (1u << 16) | 2;
    rule.productLow = (3u << 16) | 4;
    VersionRecordStep step(rule.productHigh, rule.productLow);
    CopyJob job = Job(source, rule, file("dest"), step);
    EXPECT_TRUE(RunCopyReported(operations, job));
    EXPECT_EQ(ReadVersionRecord(file("dest")), "1.2.3.4");
    const Lines records = log.take();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], "FileCreated " + file("dest"));
    EXPECT_EQ(records[1], "FileCreated " + file("cvver.ini"));
    EXPECT_EQ(records[2].rfind("IniSectionAdded " + file("cvver.ini") + " iniversion", 0), 0u) << records[2];
    EXPECT_EQ(records[3].rfind("IniEntryInserted " + file("cvver.ini") + " iniversion", 0), 0u) << records[3];
    EXPECT_EQ(log.undoAll(), Lines{});
    EXPECT_FALSE(PathExists(file("cvver.ini")));
    EXPECT_FALSE(PathExists(file("dest")));
}

// A shared file in the system directory that another product counts: the
// count decides, so the file neither gets a backup that would one day put
// an older version back, nor a record of its creation.
TEST_F(CopyEngine, ASharedFileOthersCountIsReplacedWithoutABackup) {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    const std::string shared = std::string(system) + "\\pellam-copy-test-shared.dll";
    const char* const key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    win32::OwnedKey counts;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, counts.receive(), nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(counts.get(), shared.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
              ERROR_SUCCESS);
    WriteFile(shared, "the other product's");
    WriteFile(file("src"), "new");
    PlainFileSource source(file("src"));
    ComparisonRule rule(0, 2);
    SharedCountStep step;
    CopyJob job = Job(source, rule, shared, step);
    EXPECT_TRUE(RunCopyReported(operations, job));
    EXPECT_EQ(ReadFile(shared), "new");
    EXPECT_FALSE(PathExists(shared + ".cvbak"));
    const Lines records = log.take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], "FileCreated " + std::string(shared, 0, shared.rfind('\\') + 1) + "tmp000.000");
    EXPECT_EQ(records[1].rfind("RegValueChanged", 0), 0u) << records[1];

    // Undone: the count is the other product's again, the file stays.
    EXPECT_EQ(log.undoAll(), Lines{});
    EXPECT_EQ(ReadFile(shared), "new");
    DWORD count = 0, size = sizeof count;
    EXPECT_EQ(RegQueryValueExA(counts.get(), shared.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(count, 1u);
    RegDeleteValueA(counts.get(), shared.c_str());
    DeleteFileA(shared.c_str());
}

TEST_F(CopyEngine, VersionResourcesOfPlainFiles) {
    const std::string v1 = BesideTest("ver_app_1_0.dll"), v2 = BesideTest("ver_app_2_0.dll");
    const int newer = *SelectorOfVersionRule(0);
    ASSERT_TRUE(CopyFileA(v1.c_str(), file("dest").c_str(), FALSE));
    // Version 2.0 replaces 1.0 here, and the next copy offers 1.0 over 2.0, which "newer only" has
    // to decline.
    EXPECT_EQ(Copy(v2, file("dest"), 3, newer), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v2));
    EXPECT_EQ(Copy(v1, file("dest"), 3, newer), CopyJob::kNotCopied);
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v2));
    // An unversioned destination gives way to a versioned file.
    WriteFile(file("dest.txt"), "plain");
    EXPECT_EQ(Copy(v1, file("dest.txt"), 3, newer), CopyJob::kCopied);
    // Files of one language, or without a version on one side, are decided by the rule alone.
    EXPECT_TRUE(questions.conflicts.empty());
}

TEST_F(CopyEngine, VersionsOfDifferentLanguagesAskTheUser) {
    const std::string deu = BesideTest("ver_app_2_0_deu.dll"), v1 = BesideTest("ver_app_1_0.dll");
    ASSERT_TRUE(CopyFileA(v1.c_str(), file("dest").c_str(), FALSE));
    const int newer = *SelectorOfVersionRule(0);

    questions.versionAnswer = kAnswerLower;
    EXPECT_EQ(Copy(deu, file("dest"), 3, newer), CopyJob::kNotCopied);
    ASSERT_EQ(questions.conflicts.size(), 1u);
    EXPECT_EQ(questions.conflicts[0].newFacts.language, 0x407);
    EXPECT_EQ(questions.conflicts[0].destinationFacts.language, 0x409);
    EXPECT_EQ(questions.conflicts[0].destination, file("dest"));
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v1));

    // OK with another name in the field: the copy goes there.
    questions.versionAnswer = kAnswerHigher;
    questions.versionDestination = file("sub\\chosen.dll");
    EXPECT_EQ(Copy(deu, file("dest"), 3, newer), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("sub\\chosen.dll")), ReadFile(deu));
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v1));
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("sub"), "FileCreated " + file("sub\\chosen.dll")}));

    // The name chosen holds a file: it is set aside as any other.
    WriteFile(file("sub\\chosen.dll"), "the user's");
    EXPECT_EQ(Copy(deu, file("dest"), 3, newer), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("sub\\chosen.dll")), ReadFile(deu));
    EXPECT_EQ(ReadFile(file("sub\\chosen.dll.cvbak")), "the user's");
    EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("sub\\tmp000.000"), "FileMoved " + file("sub\\chosen.dll") + " " + file("sub\\chosen.dll.cvbak"),
                                 "FileCreated " + file("sub\\chosen.dll")}));
    questions.versionDestination.clear();

    // The dialog could not be shown: the files cannot be compared.
    questions.versionAnswer = kAnswerError;
    EXPECT_EQ(Copy(deu, file("dest"), 3, newer), CopyJob::kFailed);
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{});
}

TEST_F(CopyEngine, VersionOfAnUnpackedStreamIsJudgedFromItsTemporaryFile) {
    const std::string v1 = BesideTest("ver_app_1_0.dll"), v2 = BesideTest("ver_app_2_0.dll");
    const auto pack = [&](const std::string& module, const std::string& name) {
        const std::string bytes = ReadFile(module);
        const auto packed = cvunpack::PackBytes(bytes.data(), bytes.size());
        WriteFile(file(name), std::string(packed.begin(), packed.end()));
    };
    pack(v1, "v1.dl_");
    pack(v2, "v2.dl_");
    ASSERT_TRUE(CopyFileA(v2.c_str(), file("dest").c_str(), FALSE));
    const auto copy = [&](const std::string& packed) {
        UnpackingFileSource source(file(packed), BesideTest("cvunpack.dll"));
        ComparisonRule rule(3, *SelectorOfVersionRule(0));
        CopyJob job = Job(source, rule, file("dest"));
        RunCopyReported(operations, job);
        EXPECT_FALSE(PathExists(job.tempPath)) << packed;
        return job.result;
    };
    EXPECT_EQ(copy("v1.dl_"), CopyJob::kNotCopied);
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v2));
    ASSERT_TRUE(CopyFileA(v1.c_str(), file("dest").c_str(), FALSE));
    EXPECT_EQ(copy("v2.dl_"), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v2));
    // The skipped copy's temporary file had its record too.
    EXPECT_EQ(log.take(), (Lines{tempRecord(), tempRecord(), "FileMoved " + file("dest") + " " + file("dest.cvbak"), "FileCreated " + file("dest")}));
}

TEST_F(CopyEngine, AComparisonErrorAfterTheStreamWasWrittenFailsTheCopy) {
    // Versions of two languages: the user decides, and the question cannot
    // be shown.
    const std::string deu = BesideTest("ver_app_2_0_deu.dll"), v1 = BesideTest("ver_app_1_0.dll");
    const std::string bytes = ReadFile(deu);
    const auto packed = cvunpack::PackBytes(bytes.data(), bytes.size());
    WriteFile(file("deu.dl_"), std::string(packed.begin(), packed.end()));
    ASSERT_TRUE(CopyFileA(v1.c_str(), file("dest").c_str(), FALSE));
    questions.versionAnswer = kAnswerError;
    UnpackingFileSource source(file("deu.dl_"), BesideTest("cvunpack.dll"));
    ComparisonRule rule(3, *SelectorOfVersionRule(0));
    CopyJob job = Job(source, rule, file("dest"));
    EXPECT_FALSE(RunCopyReported(operations, job));
    EXPECT_EQ(job.result, CopyJob::kFailed);
    EXPECT_EQ(questions.conflicts.size(), 1u);
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_FALSE(PathExists(job.tempPath));
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v1));
    EXPECT_EQ(log.take(), Lines{tempRecord()});
    EXPECT_EQ(log.undoAll(), Lines{});
}

TEST_F(CopyEngine, AppendLogsTheOldSizeOrTheCreation) {
    WriteFile(file("src"), "tail");
    WriteFile(file("dest"), std::string(100, 'h'));
    AppendWriter append;
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &append), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("dest")), std::string(100, 'h') + "tail");
    EXPECT_EQ(Copy(file("src"), file("sub\\dest"), 0, 2, &append), CopyJob::kCopied);
    // The size kept is the one before appending: 100 bytes grow to 104, and the 100 is what an
    // undo would need to cut the file back. A destination that was not there gets a creation
    // record instead.
    EXPECT_EQ(log.take(), (Lines{"FileSizeSaved " + file("dest") + " 100", "DirCreated " + file("sub"),
                                 "FileCreated " + file("sub\\dest")}));
}

TEST_F(CopyEngine, AFullDiskLeavesNothingBehindAndKeepsTheOldFile) {
    WriteFile(file("src"), std::string(200000, 'n'));
    FillingWriter full(100000);
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &full), CopyJob::kFailed);
    EXPECT_FALSE(PathExists(file("dest")));
    EXPECT_TRUE(operations.errorOccurred());
    // Its record went ahead; undone, it finds nothing to delete.
    EXPECT_EQ(log.take(), Lines{"FileCreated " + file("dest")});

    // Over an existing file the old content stays until the new one is whole.
    WriteFile(file("dest"), "old");
    FillingWriter fullAgain(100000);
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &fullAgain), CopyJob::kFailed);
    EXPECT_EQ(ReadFile(file("dest")), "old");
    EXPECT_FALSE(PathExists(tempPath));
    EXPECT_EQ(log.take(), Lines{tempRecord()});

    // An append that fills the disk is cut back to the old size.
    class FullAppend : public AppendWriter {
    public:
        bool write(const unsigned char* data, DWORD size) override {
            AppendWriter::write(data, size / 2);
            return false;
        }
    } fullAppend;
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &fullAppend), CopyJob::kFailed);
    EXPECT_EQ(ReadFile(file("dest")), "old");
    EXPECT_EQ(log.take(), Lines{"FileSizeSaved " + file("dest") + " 3"});
    EXPECT_EQ(log.undoAll(), Lines{});
    EXPECT_FALSE(PathExists(file("dest")));
    EXPECT_FALSE(PathExists(file("tmp000.000")));
}

// Drive T: is a 256 KB drive of its own (small_drive.sh).
TEST_F(CopyEngine, ARealDriveThatFillsUp) {
    DWORD sectors = 0, bytes = 0, free = 0, total = 0;
    if (!GetDiskFreeSpaceA("T:\\", &sectors, &bytes, &free, &total)) {
        if (pellam::test::RunsWithoutSmallDrive()) GTEST_SKIP() << "no small drive T:, and PELLAM_WITHOUT_SMALL_DRIVE=1";
        FAIL() << "no small drive T: (small_drive.sh could not mount it; PELLAM_WITHOUT_SMALL_DRIVE=1 runs without)";
    }
    const std::string target = "T:\\copy-test\\big.dat";
    WriteFile(file("src"), std::string(1024 * 1024, 'b'));
    showErrors = true;  // the message, then Cancel
    EXPECT_EQ(Copy(file("src"), target), CopyJob::kFailed);
    EXPECT_FALSE(PathExists(target));
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0], "The file " + target + " could not be copied.");
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_EQ(log.take(), (Lines{"DirCreated T:\\copy-test", "FileCreated " + target}));
    // The room the partial file took is free again.
    DWORD freeAfter = 0;
    GetDiskFreeSpaceA("T:\\", &sectors, &bytes, &freeAfter, &total);
    EXPECT_EQ(freeAfter, free);
    RemoveDirectoryA("T:\\copy-test");
}

TEST_F(CopyEngine, AFailedCopyIsOfferedAgainWithRetry) {
    WriteFile(file("src"), std::string(50000, 'n'));
    showErrors = true;
    // One Retry is scripted. A second failure would use up the answers and show as another
    // question.
    questions.failureAnswers = {true};
    // The first attempt fills the disk; the second finds room.
    class FullOnce : public CreateWriter {
    public:
        bool write(const unsigned char* data, DWORD size) override {
            // The counter is of writes, not of copies: the first write fails without putting
            // anything down, which ends the first attempt, and later ones pass through.
            return attempts_++ > 0 && CreateWriter::write(data, size);
        }
        int attempts_ = 0;
    } fullOnce;
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &fullOnce), CopyJob::kCopied);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(questions.asked[0].find(file("dest")), std::string::npos) << questions.asked[0];
    EXPECT_EQ(ReadFile(file("dest")), std::string(50000, 'n'));
    // One record for two attempts: the failed one leaves no trace in the log.
    EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("dest")}));
}

TEST_F(CopyEngine, ASourceThatFailsOrEndsEarlyLeavesNoDestination) {
    FailingSource failing;
    ComparisonRule rule(0, 2);
    // One writer for both jobs, as for a copy tried again.
    CreateWriter writer;
    CopyJob job(failing, rule, writer, messages, noStep);
    job.destPath = file("dest");
    EXPECT_FALSE(RunCopyReported(operations, job));
    EXPECT_FALSE(PathExists(file("dest")));

    // A compressed file cut short.
    const std::string bytes(100000, 'z');
    const auto packed = cvunpack::PackBytes(bytes.data(), bytes.size());
    WriteFile(file("cut.tx_"), std::string(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)));
    UnpackingFileSource cut(file("cut.tx_"), BesideTest("cvunpack.dll"));
    CopyJob unpacking(cut, rule, writer, messages, noStep);
    unpacking.destPath = file("dest");
    EXPECT_FALSE(RunCopyReported(operations, unpacking));
    EXPECT_FALSE(PathExists(file("dest")));

    // A missing source.
    EXPECT_EQ(Copy(file("none"), file("dest")), CopyJob::kFailed);
    EXPECT_FALSE(PathExists(file("dest")));
    // One record however often the writer tried, ahead of the bytes.
    EXPECT_EQ(log.take(), Lines{"FileCreated " + file("dest")});
}

TEST_F(CopyEngine, ADestinationDirectoryThatCannotBeMade) {
    WriteFile(file("src"), "x");
    WriteFile(file("blocker"), "a file where the directory should go");
    EXPECT_EQ(Copy(file("src"), file("blocker\\sub\\dest")), CopyJob::kFailed);
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{});

    // A directory where the file should go is neither replaced nor set aside.
    WriteFile(file("folder\\inside"), "kept");
    EXPECT_EQ(Copy(file("src"), file("folder")), CopyJob::kFailed);
    EXPECT_EQ(ReadFile(file("folder\\inside")), "kept");
    EXPECT_FALSE(PathExists(file("folder.cvbak")));
    EXPECT_FALSE(PathExists(file("tmp000.000")));
    EXPECT_EQ(log.take(), Lines{});
}

TEST_F(CopyEngine, CancelledCopyLeavesNoDestination) {
    WriteFile(file("src"), std::string(100000, 'c'));
    PlainFileSource source(file("src"));
    ComparisonRule rule(0, 2);
    CreateWriter writer;
    CancellingNotifier cancelling;
    CopyJob job(source, rule, writer, cancelling, noStep);
    job.destPath = file("dest");
    EXPECT_FALSE(RunCopyReported(operations, job));
    EXPECT_EQ(job.result, CopyJob::kCancelled);
    EXPECT_FALSE(PathExists(file("dest")));
    EXPECT_FALSE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{"FileCreated " + file("dest")});
}

// A destination held open by another process, as a running program holds
// its own files.
class InUse : public CopyEngine {
public:
    // A line of input lets the holding process end, and the wait makes sure that the file is free
    // on return. A second call does nothing, which TearDown relies on after tests that released
    // the file themselves.
    void Release() {
        if (!holder) return;
        holder->writeInput("\n");
        holder->waitForExit(10s);
        holder.reset();
    }

protected:
    void SetUp() override {
        WriteFile(file("src"), "new content");
        WriteFile(file("dest"), "old content");
        pellam::test::ChildOptions options;
        options.argv = {BesideTest("file_holder.exe"), file("dest")};
        holder = pellam::test::ChildProcess::Start(options);
        ASSERT_TRUE(holder);
        ASSERT_TRUE(holder->waitForOutput("held", 10s)) << holder->output();
    }
    void TearDown() override {
        Release();
        CopyEngine::TearDown();
    }
    void ExpectDeferred() {
        EXPECT_TRUE(deferred);
        EXPECT_EQ(tempPath, file("tmp000.000"));
        EXPECT_EQ(ReadFile(file("tmp000.000")), "new content");
        EXPECT_EQ(ReadFile(file("dest")), "old content");
        EXPECT_NE(PendingRenames().find("tmp000.000"), std::string::npos) << PendingRenames();
        // The old content is kept as the backup now, the waiting content is
        // recorded; the destination, still the old file, is not.
        EXPECT_EQ(ReadFile(file("dest.cvbak")), "old content");
        EXPECT_EQ(log.take(), (Lines{tempRecord(), "FileCreated " + file("dest.cvbak"), "FileMoved " + file("dest") + " " + file("dest.cvbak")}));
        // The scratch directory's own name marks this test's replacements.
        ForgetPendingRenames(dir.path().substr(dir.path().find_last_of('\\') + 1));
        EXPECT_EQ(PendingRenames().find("tmp000.000"), std::string::npos) << PendingRenames();
        DeleteFileA(file("tmp000.000").c_str());
    }
    void Restart() {
        pellam::test::ChildOptions options;
        options.argv = {"C:\\windows\\system32\\wineboot.exe", "-r"};
        auto restart = pellam::test::ChildProcess::Start(options);
        ASSERT_TRUE(restart);
        EXPECT_TRUE(restart->waitForExit(60s));
    }

    std::unique_ptr<pellam::test::ChildProcess> holder;
};

TEST_F(InUse, TheSystemReportsTheHeldFileInUse) {
    EXPECT_TRUE(FileInUse(file("dest")));
    EXPECT_FALSE(FileInUse(file("src")));
}

TEST_F(InUse, DeferWithoutAskingAndTheRestartReplaces) {
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, nullptr, CopyJob::kDefer), CopyJob::kCopied);
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_TRUE(deferred);
    EXPECT_EQ(ReadFile(file("tmp000.000")), "new content");
    EXPECT_EQ(ReadFile(file("dest")), "old content");
    EXPECT_EQ(log.take(), (Lines{tempRecord(), "FileCreated " + file("dest.cvbak"), "FileMoved " + file("dest") + " " + file("dest.cvbak")}));

    // The program ends, Windows restarts: the waiting content takes the name.
    Release();
    Restart();
    for (int i = 0; i < 100 && ReadFile(file("dest")) != "new content"; ++i) Sleep(100);
    EXPECT_EQ(ReadFile(file("dest")), "new content");
    EXPECT_FALSE(PathExists(file("tmp000.000")));
    EXPECT_EQ(PendingRenames().find("tmp000.000"), std::string::npos) << PendingRenames();

    // Undone after the restart: the original is back.
    EXPECT_EQ(log.undoAll(), Lines{});
    EXPECT_EQ(ReadFile(file("dest")), "old content");
    EXPECT_FALSE(PathExists(file("dest.cvbak")));
}

TEST_F(InUse, UndoneBeforeTheRestartTheOriginalStaysThroughIt) {
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, nullptr, CopyJob::kDefer), CopyJob::kCopied);
    Release();
    EXPECT_EQ(log.undoAll(), Lines{});
    EXPECT_EQ(ReadFile(file("dest")), "old content");
    EXPECT_FALSE(PathExists(file("tmp000.000")));
    EXPECT_FALSE(PathExists(file("dest.cvbak")));
    // The restart's move finds nothing to move.
    Restart();
    EXPECT_EQ(PendingRenames().find("tmp000.000"), std::string::npos) << PendingRenames();
    EXPECT_EQ(ReadFile(file("dest")), "old content");
}

// The Windows 95 family renames no file in use: the replacement waits in
// wininit.ini, the old content is kept as the backup, and only what is
// really there is logged (never the destination, which is the old file).
TEST_F(InUse, OnTheWindows95FamilyTheOldFileIsKeptForTheRestart) {
    // Held as the NT family lets a running module be renamed: there it
    // would be replaced now.
    Release();
    pellam::test::ChildOptions holding;
    holding.argv = {BesideTest("file_holder.exe"), file("dest"), "rename"};
    holder = pellam::test::ChildProcess::Start(holding);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->waitForOutput("held", 10s)) << holder->output();
    const std::string runner = file("cprun98.exe");
    ASSERT_TRUE(CopyFileA(BesideTest("copy_runner.exe").c_str(), runner.c_str(), FALSE));
    const char* const defaults = "Software\\Wine\\AppDefaults\\cprun98.exe";
    {
        win32::OwnedKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, defaults, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.receive(),
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key.get(), "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    }
    pellam::test::ChildOptions options;
    options.argv = {runner, dir.path(), file("src"), file("dest")};
    auto run = pellam::test::ChildProcess::Start(options);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->waitForExit(30s), 0);
    RegDeleteKeyA(HKEY_CURRENT_USER, defaults);
    EXPECT_EQ(run->output().rfind("result 0 deferred 1", 0), 0u) << run->output();

    char windows[MAX_PATH] = {}, shortDest[MAX_PATH] = {}, shortTemp[MAX_PATH] = {}, entry[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string wininit = std::string(windows) + "\\wininit.ini";
    GetShortPathNameA(file("dest").c_str(), shortDest, sizeof shortDest);
    GetShortPathNameA(file("tmp000.000").c_str(), shortTemp, sizeof shortTemp);
    GetPrivateProfileStringA("rename", shortDest, "", entry, sizeof entry, wininit.c_str());
    EXPECT_STREQ(entry, shortTemp);
    WritePrivateProfileStringA("rename", shortDest, nullptr, wininit.c_str());
    EXPECT_EQ(ReadFile(file("dest")), "old content");
    EXPECT_EQ(ReadFile(file("dest.cvbak")), "old content");
    EXPECT_EQ(ReadFile(file("tmp000.000")), "new content");
    const std::string logFile = file("cvlog3.nnn");
    EXPECT_EQ(RecordsOfLogFile(logFile), (Lines{tempRecord(), "FileCreated " + file("dest.cvbak"), "FileMoved " + file("dest") + " " + file("dest.cvbak")}));

    // Undone before the restart: the old file stays, the rest goes.
    Release();
    EXPECT_EQ(UndoLogFile(logFile), Lines{});
    EXPECT_EQ(ReadFile(file("dest")), "old content");
    EXPECT_FALSE(PathExists(file("dest.cvbak")));
    EXPECT_FALSE(PathExists(file("tmp000.000")));
    DeleteFileA(logFile.c_str());
    DeleteFileA(runner.c_str());
}

// A program's own module: held open, but the system lets it be renamed.
TEST_F(CopyEngine, AFileInUseThatMayBeRenamedIsReplacedNow) {
    WriteFile(file("src"), "new content");
    WriteFile(file("dest"), "old content");
    pellam::test::ChildOptions options;
    options.argv = {BesideTest("file_holder.exe"), file("dest"), "rename"};
    auto holder = pellam::test::ChildProcess::Start(options);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->waitForOutput("held", 10s)) << holder->output();
    ASSERT_TRUE(FileInUse(file("dest")));
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, nullptr, CopyJob::kDefer), CopyJob::kCopied);
    EXPECT_FALSE(deferred);
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(ReadFile(file("dest")), "new content");
    EXPECT_EQ(ReadFile(file("dest.cvbak")), "old content");
    EXPECT_EQ(log.take(), (Lines{tempRecord(), "FileMoved " + file("dest") + " " + file("dest.cvbak"), "FileCreated " + file("dest")}));
    holder->writeInput("\n");
    holder->waitForExit(10s);
    EXPECT_EQ(log.undoAll(), Lines{});
    EXPECT_EQ(ReadFile(file("dest")), "old content");
}

TEST_F(InUse, TheCopyFilesEventSetsTheRestartPending) {
    events::CopyFilesEvent event;
    event.sourceMode = 2;
    event.storedAsIs = 1;
    event.inUseMode = CopyJob::kDefer;
    event.setReadOnly = 1;  // not for a file that is still the old one
    event.registerServer = 1;  // nor is the server registered: it would be the old one
    event.sourceDir = event.destDir = dir.path();
    event.sourceName = "src";
    event.destName = "dest";
    std::vector<std::string> shown;
    operations.setQuiet(false);
    operations.setErrorDisplay([&](const std::string& message) { shown.push_back(message); });
    CopyFilesContext context;
    ASSERT_TRUE(RunCopyFilesEvent(operations, {event, "", event.sourceDir, event.destDir, "src", "dest"}, context));
    EXPECT_EQ(shown, (std::vector<std::string>{file("dest") + " is replaced when Windows restarts; its server "
                                                              "registration must wait until then"}));
    EXPECT_TRUE(context.rebootReplacePending);
    EXPECT_EQ(ReadFile(file("tmp000.000")), "new content");
    EXPECT_EQ(Attributes(file("dest")) & FILE_ATTRIBUTE_READONLY, 0u);
    deferred = context.rebootReplacePending;
    tempPath = file("tmp000.000");
    ExpectDeferred();
}

TEST_F(InUse, AskThenDefer) {
    questions.inUseAnswers = {true, false};  // Retry while still held, then Cancel
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, nullptr, CopyJob::kAskOrDefer), CopyJob::kCopied);
    // After Retry the file is tried again and found still held, so the question comes a second
    // time, and Cancel then postpones the replacement.
    ASSERT_EQ(questions.asked.size(), 2u);
    EXPECT_EQ(questions.asked[0], "The file " + file("dest") +
                                      " is in use.\n\nClose the program that uses it and choose Retry, or Cancel to "
                                      "replace it when Windows restarts.");
    ExpectDeferred();
}

TEST_F(InUse, AskThenFail) {
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, nullptr, CopyJob::kAskOrFail), CopyJob::kFailed);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(questions.asked[0].find("or Cancel to stop the installation."), std::string::npos) << questions.asked[0];
    EXPECT_FALSE(deferred);
    EXPECT_FALSE(PathExists(file("tmp000.000")));
    EXPECT_EQ(ReadFile(file("dest")), "old content");
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{tempRecord()});
}

TEST_F(InUse, RetryAfterTheProgramLetGo) {
    // The answer comes once the holder has ended: Retry then replaces.
    class ReleasingQuestions : public ScriptedQuestions {
    public:
        explicit ReleasingQuestions(InUse& test) : test_(test) {}
        bool retryInUse(const std::string& message) override {
            asked.push_back(message);
            test_.Release();
            return true;
        }

    private:
        InUse& test_;
    } releasing(*this);
    operations.setQuestions(releasing);
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, nullptr, CopyJob::kAskOrFail), CopyJob::kCopied);
    EXPECT_EQ(releasing.asked.size(), 1u);
    EXPECT_FALSE(deferred);
    EXPECT_EQ(ReadFile(file("dest")), "new content");
    EXPECT_FALSE(PathExists(file("tmp000.000")));
    EXPECT_EQ(log.take(), (Lines{tempRecord(), "FileMoved " + file("dest") + " " + file("dest.cvbak"), "FileCreated " + file("dest")}));
}

}  // namespace
}  // namespace pellam::installer
