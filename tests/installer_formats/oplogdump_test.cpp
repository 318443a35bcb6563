// oplogdump prints a log one record a line, and refuses a damaged one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/installer/oplog/oplog.h"
#include "tests/support/refused_invocation.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

namespace pellam::installer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using pellam::test::BuildProgram;
using pellam::test::ExpectRefused;
using pellam::test::RefusedInvocation;
using pellam::test::RunTool;
using pellam::test::ScratchDirectory;
using pellam::test::ToolRun;
using pellam::test::WriteWholeFile;

// Runs the built program itself, so the tests judge it by exit status, standard output and
// standard error, as a caller at a shell would.
ToolRun Dump(const std::vector<std::string>& arguments) {
    return RunTool(BuildProgram("companions/oplogdump", OPLOGDUMP_NAME), arguments);
}

// A header and three records, one for each phase. The first is logged before any setPhase and
// comes out as phase 0; setPhase then holds for the records logged after it. Other tests lean on
// this layout: record 3 must stay last, since one test cuts into it and then appends a record
// behind it.
std::string SampleLog() {
    MemoryOutputStream out;
    OpLogHeader header;
    header.productName = "Pellam";
    header.writeRecord(out);
    StreamOpLogWriter writer(out);
    writer.logDirCreated("C:\\Pellam");
    writer.setPhase(KeepByDefault);
    writer.logIniEntryInserted("C:\\WINDOWS\\SYSTEM.INI", "386Enh", "device", 1);
    writer.setPhase(NeverUndo);
    // The root key 2 is what the dump prints as HKCU.
    writer.logRegKeyCreated(2, "Software\\VANTOR");
    return std::string(out.bytes().begin(), out.bytes().end());
}

TEST(OpLogDump, PrintsOneRecordALineWithKindPhaseAndFields) {
    ScratchDirectory dir;
    ASSERT_TRUE(WriteWholeFile(dir.file("cvlog3.000"), SampleLog()));
    ToolRun run = Dump({dir.file("cvlog3.000")});
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(run.output("3 records")) << run.child->output() << run.child->errors();
    std::string output = run.child->output();
    EXPECT_THAT(output, HasSubstr("productName=\"Pellam\""));
    // Two escapings meet here: the literal's four backslashes are two in the output, because the
    // tool doubles the single one in the path C:\Pellam.
    EXPECT_THAT(output, HasSubstr("1 DirCreated phase=0/UndoOnUninstall state=Pending path=\"C:\\\\Pellam\""));
    EXPECT_THAT(output, HasSubstr("2 IniEntryInserted phase=1/KeepByDefault state=Kept "
                                  "file=\"C:\\\\WINDOWS\\\\SYSTEM.INI\" section=\"386Enh\" key=\"device\" index=1"));
    // The state follows from the phase: 0 gives Pending, 1 gives Kept and 2 gives dropped.
    EXPECT_THAT(output, HasSubstr("3 RegKeyCreated phase=2/NeverUndo state=dropped key=\"HKCU\\\\Software\\\\VANTOR\""));
    EXPECT_EQ(run.child->errors(), "");
}

TEST(OpLogDump, DamagedOrMissingLogGivesAMessageAndStatusOne) {
    ScratchDirectory dir;
    std::string log = SampleLog();
    // Three bytes off the end leave records 1 and 2 whole and record 3 incomplete.
    ASSERT_TRUE(WriteWholeFile(dir.file("cut"), log.substr(0, log.size() - 3)));
    ToolRun cut = Dump({dir.file("cut")});
    EXPECT_EQ(cut.status, 1);
    EXPECT_TRUE(cut.errors("Log file contains bad data: record 3 at offset")) << cut.child->errors();
    EXPECT_TRUE(cut.output("2 IniEntryInserted"));  // what came before the damage
    // Where the readable part ends: the offset the damaged record starts at.
    OpLogHeader header;
    OpLogRecordList records;
    // The expected offset comes from the library's own reader, not from a fixed number, so a
    // change in record size doesn't break the test, while a tool that disagrees with the reader
    // does.
    const OpLogReadResult read = ReadOpLogFile(dir.file("cut"), header, records);
    EXPECT_THAT(cut.child->output(), HasSubstr("2 records, readable up to offset " + std::to_string(read.offset) +
                                               "; the damage starts there"));
    EXPECT_THAT(cut.child->errors(), HasSubstr("at offset " + std::to_string(read.offset)));

    // The length 8 is needed: without it the string would end at the first zero byte and only 0x30
    // would be appended. 0x30 is the 48 that the message names.
    ASSERT_TRUE(WriteWholeFile(dir.file("kind"), log + std::string("\x30\0\0\0\0\0\0\0", 8)));
    ToolRun kind = Dump({dir.file("kind")});
    EXPECT_EQ(kind.status, 1);
    EXPECT_TRUE(kind.errors("unknown kind 48")) << kind.child->errors();

    ToolRun missing = Dump({dir.file("absent")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.errors("cannot be opened")) << missing.child->errors();

    // Status 2 is for a wrong command line, status 1 for a log that can't be read.
    ToolRun usage = Dump({});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.errors("usage: oplogdump LOGFILE")) << usage.child->errors();
}

// Adds nothing to the fixture; it ties the parameter type to the suite, so a further refusal needs
// only another row below.
class RefusedInvocations : public ::testing::TestWithParam<RefusedInvocation> {};

TEST_P(RefusedInvocations, SayWhyOnStandardErrorAndPrintNothing) {
    ExpectRefused(BuildProgram("companions/oplogdump", OPLOGDUMP_NAME), GetParam());
}

// A row holds the test's name, the arguments, the exit status and the text for standard error. An
// empty name counts as wrong usage, with status 2, not as a file that is missing. The last
// argument turns the row's name into the test's name, so names must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    OpLogDump, RefusedInvocations,
    ::testing::Values(
        // The same words on every platform, where Linux would open it and fail the read.
        RefusedInvocation{"Directory", {"$DIR"}, 1, "oplogdump: $DIR: this is a directory, not a log file\n"},
        RefusedInvocation{"TwoLogs", {"$DIR", "$DIR"}, 2, "usage: oplogdump LOGFILE\n"},
        RefusedInvocation{"EmptyName", {""}, 2, "usage: oplogdump LOGFILE\n"},
        RefusedInvocation{"Option", {"-v"}, 2, "usage: oplogdump LOGFILE\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same usage line as in a refusal, but asked for: it goes to standard output with status 0.
TEST(OpLogDump, HelpPrintsTheUsageOnStandardOutput) {
    ToolRun run = Dump({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output("usage: oplogdump LOGFILE")) << run.child->output();
    EXPECT_EQ(run.child->errors(), "");
}

TEST(OpLogDump, RecordOfAnUnknownPhaseIsARemarkNamingItAndTheStatusStaysZero) {
    MemoryOutputStream out;
    OpLogHeader header;
    header.writeRecord(out);
    StreamOpLogWriter writer(out);
    writer.logDirCreated("C:\\Pellam");
    // The writer takes a phase outside 0 to 2 and records it, which is how the odd log is made.
    // Record 1 keeps phase 0 as the ordinary neighbour.
    writer.setPhase(7);
    writer.logDirCreated("C:\\Odd");
    ScratchDirectory dir;
    ASSERT_TRUE(WriteWholeFile(dir.file("cvlog3.000"), std::string(out.bytes().begin(), out.bytes().end())));
    ToolRun run = Dump({dir.file("cvlog3.000")});
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(run.output("2 records")) << run.child->errors();
    EXPECT_THAT(run.child->output(), HasSubstr("2 DirCreated phase=7/? state=Kept path=\"C:\\\\Odd\""));
    const std::string remark = "oplogdump: " + dir.file("cvlog3.000") +
                               ": remark: record 2 (DirCreated) has the phase 7, which is not 0, 1 or 2; the log "
                               "reader accepts it, with state=Kept";
    EXPECT_TRUE(run.errors(remark)) << run.child->errors();
    // Compares the whole of the error lines, so a second remark, say about record 1, would fail
    // the test.
    EXPECT_EQ(run.errorLines(), remark + "\n");
}

}  // namespace
}  // namespace pellam::installer
