// scriptdump prints a script one event a line, and refuses a damaged one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/installer/script/script_writer.h"
#include "tests/installer_script/script_samples.h"
#include "tests/support/refused_invocation.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

namespace pellam::installer {
namespace {

using ::testing::HasSubstr;
using pellam::test::BuildProgram;
using pellam::test::ExpectRefused;
using pellam::test::RefusedInvocation;
using pellam::test::RunTool;
using pellam::test::ScratchDirectory;
using pellam::test::ToolRun;

// Runs the built scriptdump with the arguments exactly as given, so a test can pass none, one or
// several, and hands back the finished run with its status and both output streams.
ToolRun Dump(const std::vector<std::string>& arguments) {
    return RunTool(BuildProgram("companions/scriptdump", SCRIPTDUMP_NAME), arguments);
}
// Wraps the path in an explicit vector to reach the overload above; handing on the plain string
// would call this function again without end.
ToolRun Dump(const std::string& path) { return Dump(std::vector<std::string>{path}); }

TEST(ScriptDump, PrintsEveryEventOnALineWithItsFields) {
    ScratchDirectory dir;
    const std::string path = dir.file("install.inf");
    // The sample is narrow, which the dump reports as width=16. Saving is asserted because every
    // expectation below reads this file.
    ASSERT_TRUE(SaveScriptFile(path, testing::SampleScript(302, true)).ok());
    ToolRun run = Dump(path);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output("script width=16 version=302"));
    // Indices count from zero, so events[2] is the third event, while the sample numbers its
    // comments from one: events[5] carries "step 6". The SetRegistryValue text stops at keyPath=,
    // which leaves that value unchecked.
    EXPECT_TRUE(run.output("events[2] CopyFiles undoPhase=0 optional=1 condition=\"found && !admin\""));
    EXPECT_TRUE(run.output("events[5] SetRegistryValue undoPhase=0 optional=0 condition=\"found && !admin\" "
                           "comment=\"step 6\" rootKey=1 valueType=0 keyPath="));
    EXPECT_TRUE(run.output("buildSet.builds[0].packagedFiles[1] diskIndex=1 partCount=2 file=0"));
    // The closing count follows the sample document, so adding an event to the sample changes it.
    EXPECT_TRUE(run.output("52 events"));
}

TEST(ScriptDump, DamagedScriptSaysWhereAndWhy) {
    ScratchDirectory dir;
    const std::string path = dir.file("install.inf");
    // After the first byte come 2F 01 00 00, little-endian for 0x12F = 303, and the reported
    // offset 5 lies just behind them. The explicit length is needed because a plain literal would
    // end at its first zero byte.
    ASSERT_TRUE(pellam::test::WriteWholeFile(path, std::string("\x20\x2F\x01\x00\x00", 5)));
    ToolRun run = Dump(path);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.errors("the version is 303, not 300, 301 or 302 (version) at offset 5"));

    // Here the version takes only two bytes, 2E 01 = 302, and ends at offset 3. A single byte is
    // left, too little for the next field, so the error names that field and the offset where it
    // starts.
    ASSERT_TRUE(pellam::test::WriteWholeFile(path, std::string("\x10\x2E\x01\x00", 4)));
    run = Dump(path);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.errors("the data ends early (documentMarker) at offset 3"));

    run = Dump(dir.file("missing.inf"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.errors("the file cannot be opened"));
}

class RefusedInvocations : public ::testing::TestWithParam<RefusedInvocation> {};

TEST_P(RefusedInvocations, SayWhyOnStandardErrorAndPrintNothing) {
    ExpectRefused(BuildProgram("companions/scriptdump", SCRIPTDUMP_NAME), GetParam());
}

// Status 1 goes with a path that is no script file, status 2 with a command line that gets the
// usage text. The first word of each row becomes part of the test's name, so it must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    ScriptDump, RefusedInvocations,
    ::testing::Values(
        // The same words on every platform, where Linux would open it and fail the read.
        RefusedInvocation{"Directory", {"$DIR"}, 1, "scriptdump: $DIR: this is a directory, not a script file\n"},
        RefusedInvocation{"NoScript", {}, 2, "usage: scriptdump SCRIPTFILE\n"},
        RefusedInvocation{"TwoScripts", {"$DIR", "$DIR"}, 2, "usage: scriptdump SCRIPTFILE\n"},
        RefusedInvocation{"EmptyName", {""}, 2, "usage: scriptdump SCRIPTFILE\n"},
        RefusedInvocation{"Option", {"-v"}, 2, "usage: scriptdump SCRIPTFILE\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptDump, HelpPrintsTheUsageOnStandardOutput) {
    ToolRun run = Dump(std::vector<std::string>{"--help"});
    EXPECT_EQ(run.status, 0);
    // The same usage line as for a refused command line, but asked for: status 0, standard output,
    // and nothing at all on standard error.
    EXPECT_TRUE(run.output("usage: scriptdump SCRIPTFILE")) << run.child->output();
    EXPECT_EQ(run.child->errors(), "");
}

}  // namespace
}  // namespace pellam::installer
