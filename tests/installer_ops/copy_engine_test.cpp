// The copy engine under Wine: the comparison rules deciding over real
// destinations, the writers and their records (read back by the log
// reader), destinations in use held open by another process, and the
// faults a copy must survive without losing or half-writing a file.

#include "operations/copy_engine.h"
#include "operations/file_events.h"

#include "child_process.h"
#include "cvpack.h"
#include "operations_fixture.h"
#include "pending_renames.h"
#include "small_drive_choice.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace pellam::installer {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// A writer whose disk fills after `capacity` bytes.
class FillingWriter : public CreateWriter {
public:
    explicit FillingWriter(DWORD capacity) : capacity_(capacity) {}
    bool write(const unsigned char* data, DWORD size) override {
        if (written_ + size > capacity_) {
            CreateWriter::write(data, capacity_ - written_);
            written_ = capacity_;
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

class CancellingNotifier : public CopyNotifier {
public:
    bool progress(int) override { return false; }
};

// The bytes of a source that fails after a part of its data.
class FailingSource : public CopySource {
public:
    bool open() override { return true; }
    int read(unsigned char* buffer, int size) override {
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
        for (const auto& name : {"dest", "dest.txt", "sub\\dest"})
            SetFileAttributesA(file(name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::string file(const std::string& name) { return dir.file(name); }

    // A copy job over a plain source with the given rule and selector.
    int Copy(const std::string& from, const std::string& to, int rule = 0, int selector = 2,
             DestinationWriter* writer = nullptr, int inUseMode = CopyJob::kAskOrDefer) {
        PlainFileSource source(from);
        ComparisonRule comparison(rule, selector);
        comparison.productHigh = productHigh;
        comparison.productLow = productLow;
        CreateWriter create;
        MessageNotifier notifier;
        NoPostStep none;
        CopyJob job(source, comparison, writer ? *writer : create, notifier, none);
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

    pellam::test::ScratchDirectory dir;
    std::uint32_t productHigh = 0, productLow = 0;
    SYSTEMTIME packagedTime = {2020, 6, 0, 15, 12, 0, 0, 0};
    bool showErrors = false;
    bool deferred = false;
    std::string tempPath;
};

TEST_F(CopyEngine, NewDestinationInANewDirectory) {
    WriteFile(file("src"), std::string(70000, 'a'));
    EXPECT_EQ(Copy(file("src"), file("sub\\dest")), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("sub\\dest")), std::string(70000, 'a'));
    EXPECT_EQ(log.take(), (Lines{"DirCreated " + file("sub"), "FileCreated " + file("sub\\dest")}));
    EXPECT_FALSE(operations.errorOccurred());
}

TEST_F(CopyEngine, ProtectedDestinationNotInUseIsReplacedWithoutRecordsOfTheOldFile) {
    for (DWORD attributes : {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                             FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}) {
        WriteFile(file("src"), "new");
        SetFileAttributesA(file("dest").c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteFile(file("dest"), "old");
        SetFileAttributesA(file("dest").c_str(), attributes);
        EXPECT_EQ(Copy(file("src"), file("dest")), CopyJob::kCopied) << attributes;
        EXPECT_EQ(ReadFile(file("dest")), "new") << attributes;
        EXPECT_EQ(Attributes(file("dest")) & 7, 0u) << attributes;
        EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("dest")})) << attributes;
        EXPECT_FALSE(PathExists(tempPath)) << attributes;
    }
}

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
        EXPECT_EQ(log.take(), c.copies ? Lines{"FileCreated " + file("dest")} : Lines{}) << c.name;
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
    CreateWriter writer;
    MessageNotifier notifier;
    VersionRecordStep step(productHigh, productLow);
    CopyJob job(source, rule, writer, notifier, step);
    job.destPath = file("dest");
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

TEST_F(CopyEngine, VersionResourcesOfPlainFiles) {
    const std::string v1 = BesideTest("ver_app_1_0.dll"), v2 = BesideTest("ver_app_2_0.dll");
    const int newer = *SelectorOfVersionRule(0);
    ASSERT_TRUE(CopyFileA(v1.c_str(), file("dest").c_str(), FALSE));
    EXPECT_EQ(Copy(v2, file("dest"), 3, newer), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v2));
    EXPECT_EQ(Copy(v1, file("dest"), 3, newer), CopyJob::kNotCopied);
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v2));
    // An unversioned destination gives way to a versioned file.
    WriteFile(file("dest.txt"), "plain");
    EXPECT_EQ(Copy(v1, file("dest.txt"), 3, newer), CopyJob::kCopied);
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
        CreateWriter writer;
        MessageNotifier notifier;
        NoPostStep none;
        CopyJob job(source, rule, writer, notifier, none);
        job.destPath = file("dest");
        RunCopyReported(operations, job);
        EXPECT_FALSE(PathExists(job.tempPath)) << packed;
        return job.result;
    };
    EXPECT_EQ(copy("v1.dl_"), CopyJob::kNotCopied);
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v2));
    ASSERT_TRUE(CopyFileA(v1.c_str(), file("dest").c_str(), FALSE));
    EXPECT_EQ(copy("v2.dl_"), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("dest")), ReadFile(v2));
    EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("dest")}));
}

TEST_F(CopyEngine, AppendLogsTheOldSizeOrTheCreation) {
    WriteFile(file("src"), "tail");
    WriteFile(file("dest"), std::string(100, 'h'));
    AppendWriter append;
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &append), CopyJob::kCopied);
    EXPECT_EQ(ReadFile(file("dest")), std::string(100, 'h') + "tail");
    EXPECT_EQ(Copy(file("src"), file("sub\\dest"), 0, 2, &append), CopyJob::kCopied);
    EXPECT_EQ(log.take(), (Lines{"FileSizeSaved " + file("dest") + " 100", "DirCreated " + file("sub"),
                                 "FileCreated " + file("sub\\dest")}));
}

TEST_F(CopyEngine, AFullDiskLeavesNothingBehindAndKeepsTheOldFile) {
    WriteFile(file("src"), std::string(200000, 'n'));
    FillingWriter full(100000);
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &full), CopyJob::kFailed);
    EXPECT_FALSE(PathExists(file("dest")));
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{});

    // Over an existing file the old content stays until the new one is whole.
    WriteFile(file("dest"), "old");
    FillingWriter fullAgain(100000);
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &fullAgain), CopyJob::kFailed);
    EXPECT_EQ(ReadFile(file("dest")), "old");
    EXPECT_FALSE(PathExists(tempPath));
    EXPECT_EQ(log.take(), Lines{});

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
    EXPECT_EQ(log.take(), Lines{});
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
    EXPECT_EQ(log.take(), (Lines{"DirCreated T:\\copy-test"}));
    // The room the partial file took is free again.
    DWORD freeAfter = 0;
    GetDiskFreeSpaceA("T:\\", &sectors, &bytes, &freeAfter, &total);
    EXPECT_EQ(freeAfter, free);
    RemoveDirectoryA("T:\\copy-test");
}

TEST_F(CopyEngine, AFailedCopyIsOfferedAgainWithRetry) {
    WriteFile(file("src"), std::string(50000, 'n'));
    showErrors = true;
    questions.failureAnswers = {true};
    // The first attempt fills the disk; the second finds room.
    class FullOnce : public CreateWriter {
    public:
        bool write(const unsigned char* data, DWORD size) override {
            return attempts_++ > 0 && CreateWriter::write(data, size);
        }
        int attempts_ = 0;
    } fullOnce;
    EXPECT_EQ(Copy(file("src"), file("dest"), 0, 2, &fullOnce), CopyJob::kCopied);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(questions.asked[0].find(file("dest")), std::string::npos) << questions.asked[0];
    EXPECT_EQ(ReadFile(file("dest")), std::string(50000, 'n'));
    EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("dest")}));
}

TEST_F(CopyEngine, ASourceThatFailsOrEndsEarlyLeavesNoDestination) {
    FailingSource failing;
    ComparisonRule rule(0, 2);
    CreateWriter writer;
    MessageNotifier notifier;
    NoPostStep none;
    CopyJob job(failing, rule, writer, notifier, none);
    job.destPath = file("dest");
    EXPECT_FALSE(RunCopyReported(operations, job));
    EXPECT_FALSE(PathExists(file("dest")));

    // A compressed file cut short.
    const std::string bytes(100000, 'z');
    const auto packed = cvunpack::PackBytes(bytes.data(), bytes.size());
    WriteFile(file("cut.tx_"), std::string(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)));
    UnpackingFileSource cut(file("cut.tx_"), BesideTest("cvunpack.dll"));
    CopyJob unpacking(cut, rule, writer, notifier, none);
    unpacking.destPath = file("dest");
    EXPECT_FALSE(RunCopyReported(operations, unpacking));
    EXPECT_FALSE(PathExists(file("dest")));

    // A missing source.
    EXPECT_EQ(Copy(file("none"), file("dest")), CopyJob::kFailed);
    EXPECT_FALSE(PathExists(file("dest")));
    EXPECT_EQ(log.take(), Lines{});
}

TEST_F(CopyEngine, ADestinationDirectoryThatCannotBeMade) {
    WriteFile(file("src"), "x");
    WriteFile(file("blocker"), "a file where the directory should go");
    EXPECT_EQ(Copy(file("src"), file("blocker\\sub\\dest")), CopyJob::kFailed);
    EXPECT_TRUE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{});
}

TEST_F(CopyEngine, CancelledCopyLeavesNoDestination) {
    WriteFile(file("src"), std::string(100000, 'c'));
    PlainFileSource source(file("src"));
    ComparisonRule rule(0, 2);
    CreateWriter writer;
    CancellingNotifier cancelling;
    NoPostStep none;
    CopyJob job(source, rule, writer, cancelling, none);
    job.destPath = file("dest");
    EXPECT_FALSE(RunCopyReported(operations, job));
    EXPECT_EQ(job.result, CopyJob::kCancelled);
    EXPECT_FALSE(PathExists(file("dest")));
    EXPECT_FALSE(operations.errorOccurred());
    EXPECT_EQ(log.take(), Lines{});
}

// A destination held open by another process, as a running program holds
// its own files.
class InUse : public CopyEngine {
public:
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
        // The waiting content is recorded too: undone before the restart, it goes.
        EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("tmp000.000"), "FileCreated " + file("dest")}));
        // The scratch directory's own name marks this test's replacements.
        ForgetPendingRenames(dir.path().substr(dir.path().find_last_of('\\') + 1));
        EXPECT_EQ(PendingRenames().find("tmp000.000"), std::string::npos) << PendingRenames();
        DeleteFileA(file("tmp000.000").c_str());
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
    EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("tmp000.000"), "FileCreated " + file("dest")}));

    // The program ends, Windows restarts: the waiting content takes the name.
    Release();
    pellam::test::ChildOptions options;
    options.argv = {"C:\\windows\\system32\\wineboot.exe", "-r"};
    auto restart = pellam::test::ChildProcess::Start(options);
    ASSERT_TRUE(restart);
    EXPECT_TRUE(restart->waitForExit(60s));
    for (int i = 0; i < 100 && ReadFile(file("dest")) != "new content"; ++i) Sleep(100);
    EXPECT_EQ(ReadFile(file("dest")), "new content");
    EXPECT_FALSE(PathExists(file("tmp000.000")));
    EXPECT_EQ(PendingRenames().find("tmp000.000"), std::string::npos) << PendingRenames();
}

TEST_F(InUse, TheCopyFilesEventSetsTheRestartPending) {
    events::CopyFilesEvent event;
    event.sourceMode = 2;
    event.storedAsIs = 1;
    event.inUseMode = CopyJob::kDefer;
    event.setReadOnly = 1;  // not for a file that is still the old one
    event.sourceDir = event.destDir = dir.path();
    event.sourceName = "src";
    event.destName = "dest";
    CopyFilesContext context;
    ASSERT_TRUE(RunCopyFilesEvent(operations, {event, "", event.sourceDir, event.destDir, "src", "dest"}, context));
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
    EXPECT_EQ(log.take(), Lines{});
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
    EXPECT_EQ(log.take(), (Lines{"FileCreated " + file("dest")}));
}

}  // namespace
}  // namespace pellam::installer
