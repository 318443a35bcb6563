// oplogdump prints a log one record a line, and refuses a damaged one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "child_process.h"
#include "installer/oplog/oplog.h"
#include "test_files.h"

namespace pellam::installer {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;
using pellam::test::ChildOptions;
using pellam::test::ChildProcess;
using pellam::test::ScratchDirectory;
using pellam::test::WriteWholeFile;

std::string DumpProgram() {
#ifdef _WIN32
    return pellam::test::BuildDirectory() + "\\companions\\oplogdump\\" OPLOGDUMP_NAME;
#else
    return pellam::test::BuildDirectory() + "/companions/oplogdump/" OPLOGDUMP_NAME;
#endif
}

struct DumpRun {
    int status = -1;
    std::string output;
    std::string errors;
};

DumpRun Dump(const std::vector<std::string>& arguments) {
    ChildOptions options;
    options.argv.push_back(DumpProgram());
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    auto child = ChildProcess::Start(options);
    DumpRun run;
    if (!child) return run;
    child->closeInput();
    auto status = child->waitForExit(20s);
    run.status = status ? *status : -1;
    run.output = child->output();
    run.errors = child->errors();
    return run;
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
    DumpRun run = Dump({dir.file("cvlog3.000")});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_THAT(run.output, HasSubstr("productName=\"Pellam\""));
    EXPECT_THAT(run.output, HasSubstr("1 DirCreated phase=0/UndoOnUninstall state=Pending path=\"C:\\\\Pellam\""));
    EXPECT_THAT(run.output, HasSubstr("2 IniEntryInserted phase=1/KeepByDefault state=Kept "
                                      "file=\"C:\\\\WINDOWS\\\\SYSTEM.INI\" section=\"386Enh\" key=\"device\" index=1"));
    EXPECT_THAT(run.output, HasSubstr("3 RegKeyCreated phase=2/NeverUndo state=dropped key=\"HKCU\\\\Software\\\\VANTOR\""));
    EXPECT_THAT(run.output, HasSubstr("3 records"));
    EXPECT_EQ(run.errors, "");
}

TEST(OpLogDump, DamagedOrMissingLogGivesAMessageAndStatusOne) {
    ScratchDirectory dir;
    std::string log = SampleLog();
    ASSERT_TRUE(WriteWholeFile(dir.file("cut"), log.substr(0, log.size() - 3)));
    DumpRun cut = Dump({dir.file("cut")});
    EXPECT_EQ(cut.status, 1);
    EXPECT_THAT(cut.output, HasSubstr("2 IniEntryInserted"));  // what came before the damage
    EXPECT_THAT(cut.output, Not(HasSubstr("records")));
    EXPECT_THAT(cut.errors, HasSubstr("Log file contains bad data: record 3 at offset"));

    ASSERT_TRUE(WriteWholeFile(dir.file("kind"), log + std::string("\x30\0\0\0\0\0\0\0", 8)));
    DumpRun kind = Dump({dir.file("kind")});
    EXPECT_EQ(kind.status, 1);
    EXPECT_THAT(kind.errors, HasSubstr("unknown kind 48"));

    DumpRun missing = Dump({dir.file("absent")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.errors, HasSubstr("cannot be opened"));

    DumpRun usage = Dump({});
    EXPECT_EQ(usage.status, 2);
    EXPECT_THAT(usage.errors, HasSubstr("usage: oplogdump LOGFILE"));
}

}  // namespace
}  // namespace pellam::installer
