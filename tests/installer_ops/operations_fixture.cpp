/*
 * Turns what the operations write to their log into lines of text that a test can compare, and
 * undoes those records through the uninstaller's own actions. A log held in memory or in a file is
 * read from its header on by the log reader; the records then go either to the describing helper
 * or to the undoing one. The scripted answers and the ready-made quiet operations feed the other
 * side, and small file helpers prepare and inspect the disk.
 */
#include "tests/installer_ops/operations_fixture.h"

#include "core/installer/oplog/oplog_reader.h"
#include "installer/uninstaller/undo_actions.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace pellam::installer::test {

namespace {

// Record texts are shown quoted and escaped; paths read better bare.
std::string Unquoted(const std::string& text) {
    if (text.size() < 2 || text.front() != '"') return text;
    std::string bare;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        // A backslash is dropped and the character after it kept, so a\\b reads a\b. One standing
        // right before the closing quote has nothing to escape and stays.
        if (text[i] == '\\' && i + 2 < text.size()) ++i;
        bare += text[i];
    }
    return bare;
}

}  // namespace

DecodedLog::DecodedLog() {
    OpLogHeader header;
    // The header must be the first thing in the stream, since both readers below start with it.
    header.writeRecord(out_);
    setStream(&out_);
}

namespace {

std::vector<std::string> Described(const OpLogRecordList& records, std::size_t from) {
    std::vector<std::string> lines;
    for (std::size_t i = from; i < records.size(); ++i) {
        std::string line = OpLogKindName(static_cast<std::int32_t>(records[i]->kind()));
        for (const auto& field : records[i]->describe()) line += " " + Unquoted(field.second);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> UndoneNewestFirst(const OpLogRecordList& records) {
    class YesPrompts : public UndoPrompts {
    public:
        bool ask(UninstallQuestion, const std::string&) override { return true; }
        void reportFailure(const std::string& text) override { failures.push_back(text); }
        std::vector<std::string> failures;
    } prompts;
    UndoActions undo(prompts);
    // The index is unsigned, so it is tested before it is lowered: three records give 2, 1, 0 and
    // an empty list gives no pass.
    for (std::size_t i = records.size(); i-- > 0;)
        if (!records[i]->accept(undo))
            prompts.failures.push_back(std::string("undo failed: ") +
                                       OpLogKindName(static_cast<std::int32_t>(records[i]->kind())));
    return prompts.failures;
}

}  // namespace

std::vector<std::string> DecodedLog::take() {
    MemoryInputStream in(out_.bytes());
    OpLogHeader header;
    OpLogRecordList records;
    OpLogReadOptions options;
    // Records that are not meant for undoing are kept here, so that the tests see them too. taken_
    // is an index into this fuller list, and undoAll, which reads without the option, leaves it
    // alone.
    options.keepNeverUndo = true;
    const OpLogReadResult result = ReadOpLog(in, header, records, options);
    EXPECT_TRUE(result.ok()) << result.describe();
    // The whole log is decoded again at each call, and only the records from taken_ on are
    // described.
    std::vector<std::string> lines = Described(records, taken_);
    taken_ = records.size();
    return lines;
}

std::vector<std::string> DecodedLog::undoAll() {
    MemoryInputStream in(out_.bytes());
    OpLogHeader header;
    OpLogRecordList records;
    const OpLogReadResult result = ReadOpLog(in, header, records, OpLogReadOptions{});
    EXPECT_TRUE(result.ok()) << result.describe();
    return UndoneNewestFirst(records);
}

std::vector<std::string> RecordsOfLogFile(const std::string& path) {
    OpLogHeader header;
    OpLogRecordList records;
    const OpLogReadResult result = ReadOpLogFile(path, header, records, OpLogReadOptions{});
    EXPECT_TRUE(result.ok()) << path << ": " << result.describe();
    return Described(records, 0);
}

std::vector<std::string> UndoLogFile(const std::string& path) {
    OpLogHeader header;
    OpLogRecordList records;
    const OpLogReadResult result = ReadOpLogFile(path, header, records, OpLogReadOptions{});
    EXPECT_TRUE(result.ok()) << path << ": " << result.describe();
    return UndoneNewestFirst(records);
}

bool ScriptedQuestions::retryInUse(const std::string& message) {
    asked.push_back(message);
    if (inUseAnswers.empty()) return false;
    const bool answer = inUseAnswers.front();
    inUseAnswers.pop_front();
    return answer;
}

bool ScriptedQuestions::retryFailedCopy(const std::string& message) {
    asked.push_back(message);
    if (failureAnswers.empty()) return false;
    const bool answer = failureAnswers.front();
    failureAnswers.pop_front();
    return answer;
}

int ScriptedQuestions::chooseVersion(const VersionConflict& conflict, std::string& destination) {
    conflicts.push_back(conflict);
    // An empty script leaves the caller's destination as it came.
    if (!versionDestination.empty()) destination = versionDestination;
    return versionAnswer;
}

QuietOperations::QuietOperations() {
    operations.setQuiet(true);
    operations.attachWriter(log);
    operations.setQuestions(questions);
}

std::string BesideTest(const std::string& name) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory(path);
    // The backslash itself stays, so the name can be appended directly.
    directory.erase(directory.find_last_of('\\') + 1);
    return directory + name;
}

std::string ReadFile(const std::string& path) { return pellam::test::ReadWholeFile(path); }

void WriteFile(const std::string& path, const std::string& bytes) {
    // The search starts behind the drive's root: C:\t\s\b makes C:\t, then C:\t\s. A directory
    // that exists already makes the call fail, which does no harm.
    for (std::size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1))
        CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
    ASSERT_TRUE(pellam::test::WriteWholeFile(path, bytes)) << path;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

}  // namespace pellam::installer::test
