// oplogdump prints a log one record a line, and refuses a damaged one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/installer/oplog/oplog.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

namespace pellam::installer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using pellam::test::BuildProgram;
using pellam::test::RunTool;
using pellam::test::ScratchDirectory;
using pellam::test::ToolRun;
using pellam::test::WriteWholeFile;

ToolRun Dump(const std::vector<std::string>& arguments) {
    return RunTool(BuildProgram("companions/oplogdump", OPLOGDUMP_NAME), arguments);
}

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
    EXPECT_THAT(output, HasSubstr("1 DirCreated phase=0/UndoOnUninstall state=Pending path=\"C:\\\\Pellam\""));
    EXPECT_THAT(output, HasSubstr("2 IniEntryInserted phase=1/KeepByDefault state=Kept "
                                  "file=\"C:\\\\WINDOWS\\\\SYSTEM.INI\" section=\"386Enh\" key=\"device\" index=1"));
    EXPECT_THAT(output, HasSubstr("3 RegKeyCreated phase=2/NeverUndo state=dropped key=\"HKCU\\\\Software\\\\VANTOR\""));
    EXPECT_EQ(run.child->errors(), "");
}

TEST(OpLogDump, DamagedOrMissingLogGivesAMessageAndStatusOne) {
    ScratchDirectory dir;
    std::string log = SampleLog();
    ASSERT_TRUE(WriteWholeFile(dir.file("cut"), log.substr(0, log.size() - 3)));
    ToolRun cut = Dump({dir.file("cut")});
    EXPECT_EQ(cut.status, 1);
    EXPECT_TRUE(cut.errors("Log file contains bad data: record 3 at offset")) << cut.child->errors();
    EXPECT_TRUE(cut.output("2 IniEntryInserted"));  // what came before the damage
    // Where the readable part ends: the offset the damaged record starts at.
    OpLogHeader header;
    OpLogRecordList records;
    const OpLogReadResult read = ReadOpLogFile(dir.file("cut"), header, records);
    EXPECT_THAT(cut.child->output(), HasSubstr("2 records, readable up to offset " + std::to_string(read.offset) +
                                               "; the damage starts there"));
    EXPECT_THAT(cut.child->errors(), HasSubstr("at offset " + std::to_string(read.offset)));

    ASSERT_TRUE(WriteWholeFile(dir.file("kind"), log + std::string("\x30\0\0\0\0\0\0\0", 8)));
    ToolRun kind = Dump({dir.file("kind")});
    EXPECT_EQ(kind.status, 1);
    EXPECT_TRUE(kind.errors("unknown kind 48")) << kind.child->errors();

    ToolRun missing = Dump({dir.file("absent")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.errors("cannot be opened")) << missing.child->errors();

    ToolRun usage = Dump({});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.errors("usage: oplogdump LOGFILE")) << usage.child->errors();
}

}  // namespace
}  // namespace pellam::installer
