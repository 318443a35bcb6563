#pragma once
// What the operations and copy tests share: the records a log writer was
// given, decoded by the log reader; the answers a test gives the copy
// engine's questions; the test modules beside the test program.

#include "installer/operations/copy_questions.h"
#include "installer/operations/install_operations.h"
#include "tests/support/test_files.h"

#include <deque>
#include <string>
#include <vector>

namespace pellam::installer::test {

// A writer into memory whose records are read back as the uninstaller reads
// them: one line per record, the kind's name and its fields' values.
class DecodedLog : public StreamOpLogWriter {
public:
    DecodedLog();
    // The records written since the last call.
    std::vector<std::string> take();
    // Every record written so far undone newest first by the uninstaller's
    // undo actions (questions answered yes); the failures they reported.
    std::vector<std::string> undoAll();

private:
    MemoryOutputStream out_;
    std::size_t taken_ = 0;
};

// A writer into the decoded log whose record number `failAt` (from 1) does
// not reach it, as on a full disk.
class FailingLog : public DecodedLog {
public:
    explicit FailingLog(int failAt) : failAt_(failAt) {}

protected:
    bool logRecord(OpLogKind kind, Values values) override {
        if (++count_ == failAt_) return false;
        return DecodedLog::logRecord(kind, values);
    }

private:
    int failAt_;
    int count_ = 0;
};

// The records of a log file, one a line as DecodedLog gives them; the same
// undone newest first, with the failures the undo reported.
std::vector<std::string> RecordsOfLogFile(const std::string& path);
std::vector<std::string> UndoLogFile(const std::string& path);

// Answers in order (Retry when true); a question without an answer left
// gets Cancel. Every message asked is kept.
class ScriptedQuestions : public CopyQuestions {
public:
    std::deque<bool> inUseAnswers;
    std::deque<bool> failureAnswers;
    int versionAnswer = kAnswerLower;
    std::string versionDestination;  // empty: unchanged
    std::vector<std::string> asked;
    std::vector<VersionConflict> conflicts;

    bool retryInUse(const std::string& message) override;
    bool retryFailedCopy(const std::string& message) override;
    int chooseVersion(const VersionConflict& conflict, std::string& destination) override;
};

// Quiet operations with the decoded log attached and scripted questions.
struct QuietOperations {
    QuietOperations();
    InstallOperations operations;
    DecodedLog log;
    ScriptedQuestions questions;
};

// A file beside the test program (the test modules, cvunpack.dll).
std::string BesideTest(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
using pellam::test::PathExists;
DWORD Attributes(const std::string& path);

}  // namespace pellam::installer::test
