// wedge2's console connections end to end, under Wine with the display the
// consoles need: the IDE's input fed as key strokes (console mode), and the
// MSDOS window's prompts, typed into and clicked at by wedgekeys.

#include "tests/wedge/wedge_run_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace pellam::wedge::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using std::chrono::milliseconds;

// The records wedge2 should make for `ch`, in wedgetarget's "keys" form.
std::string KeyLines(char ch, bool withRelease = true) {
    SHORT key = VkKeyScanA(ch);
    unsigned vk = LOBYTE(key);
    unsigned scan = MapVirtualKeyA(vk, 0);
    unsigned long state = ((HIBYTE(key) & 1) ? SHIFT_PRESSED : 0) | ((HIBYTE(key) & 2) ? RIGHT_CTRL_PRESSED : 0);
    std::string lines;
    for (const char* which : {"down", "up"}) {
        char line[128];
        snprintf(line, sizeof line, "key %s vk=%02x scan=%02x char=%02x state=%lx\n", which, vk, scan,
                 static_cast<unsigned char>(ch), state);
        lines += line;
        if (!withRelease) break;
    }
    return lines;
}

// The prompts pause and then drop what was typed so far; on a busy machine
// a key may come too early and be dropped, so type again until it shows.
// A key that was taken can take seconds to show (starting the target under
// load): typing again too soon leaves a key for the next prompt.
template <typename Done>
bool TypeUntil(DWORD pid, const char* key, Done done) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        AtConsole(pid, "keys", key);
        for (int i = 0; i < 80; ++i) {
            if (done()) return true;
            SleepMilliseconds(50);
        }
    }
    return false;
}

TEST_F(WedgeRun, ConsoleModeTypesTheIdesInput) {
    ScratchDirectory cwd;
    // CR LF is one Enter, a lone LF the layout's key for it, Shift for capitals.
    IdeResult keys = RunIde(Line("\\e", MODE_CONSOLE, cwd.path(), TargetPath(), {"keys:4"}), {"--input", "Ab\\n\\r\\n"});
    EXPECT_EQ(keys.stream, "\n" + KeyLines('A') + KeyLines('b') + KeyLines('\n') + KeyLines('\r', false) + "\n");
    EXPECT_THAT(KeyLines('A'), HasSubstr("state=10"));

    // A line read with ReadFile, twice: the LF after CR made no second Enter.
    IdeResult lines = RunIde(Line("\\e", MODE_CONSOLE, cwd.path(), TargetPath(), {"read", "read"}),
                             {"--input", "AB\\r\\nCD\\r\\n"});
    EXPECT_EQ(lines.stream, "\nread=<AB>\nread=<CD>\n\n");

    IdeResult byFgets =
        RunIde(Line("\\e", MODE_CONSOLE, cwd.path(), TargetPath(), {"fgets"}), {"--input", "AB\\r\\n"});
    EXPECT_EQ(byFgets.stream, "\nfgets=<AB\\n>\n\n");
}

TEST_F(WedgeRun, ConsoleModeInputAfterTheTargetEndedIsNoError) {
    ScratchDirectory cwd;
    std::string stream = cwd.file("stream.txt");
    auto ide = StartIde(Line("\\e", MODE_CONSOLE, cwd.path(), TargetPath(), {"out:bye"}), {"--stdin"}, stream);
    ASSERT_TRUE(ide);
    for (int i = 0; i < 60 && ide->running(); ++i) {
        ide->writeInput("late\r\n");
        SleepMilliseconds(20);
    }
    ASSERT_TRUE(ide->waitForExit(milliseconds(10000)));
    EXPECT_EQ(ReadWholeFile(stream), "\nbye\n\n");
}

TEST_F(WedgeRun, ConsoleModeNewlineOnStopTargetEndsOnEnter) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    RunIde(Line("\\e", MODE_CONSOLE | NEWLINE_ON_STOP, cwd.path(), TargetPath(),
                {"record:" + record, "ctrl-c:ignore", "out:waiting", "read"}),
           {"--leave-on", "waiting"});
    DWORD target = PidFromRecord(record);
    ASSERT_NE(target, 0u);
    EXPECT_TRUE(WaitForFileContaining(record, "exit 0\n", milliseconds(5000)));
    // The Enter key came after the close request and before any Ctrl+C.
    EXPECT_EQ(ReadWholeFile(record), "started pid=" + std::to_string(target) + "\nread \nexit 0\n");
}

// With KEEP_ON_TOP the shown console window is raised above the others too.
TEST_F(WedgeRun, MsdosWindowPromptsTitleAndEnd) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    auto ide = StartIde(Line("\\e", MODE_MSDOS_WINDOW | VERBOSE | KEEP_ON_TOP, cwd.path(), TargetPath(),
                             {"record:" + record, "console-window", "sleep:1500"}),
                        {}, cwd.file("stream.txt"));
    ASSERT_TRUE(ide);
    ASSERT_TRUE(ide->waitForOutput("actual command sent", milliseconds(10000))) << ide->output();
    DWORD wedge2 = PidAfter(ide->output(), "pid for wedge2 is ");
    ASSERT_NE(wedge2, 0u);
    SleepMilliseconds(800);  // past the prompt's own pause and input flush

    AtConsole(wedge2, "mouse");
    SleepMilliseconds(600);
    EXPECT_EQ(ReadWholeFile(record), "") << "a mouse event started the target";

    ASSERT_TRUE(TypeUntil(wedge2, "x", [&] { return !ReadWholeFile(record).empty(); }))
        << "a key did not start the target";
    EXPECT_EQ(AtConsole(wedge2, "title"), "Pellam target: " + TargetPath());
    EXPECT_TRUE(WaitForFileContaining(record, "console-window visible topmost\n", milliseconds(2000))) << ReadWholeFile(record);
    EXPECT_TRUE(ide->waitForOutput(" ----Pellam wedge2: I/O in MSDOS window.\n", milliseconds(2000)));

    // The end prompt waits for a key before the exit line.
    ASSERT_TRUE(WaitForFileContaining(record, "exit 0\n", milliseconds(5000)));
    SleepMilliseconds(800);
    EXPECT_EQ(AtConsole(wedge2, "title"), "Pellam Wedge2");
    EXPECT_TRUE(ide->running());
    EXPECT_THAT(ide->output(), Not(HasSubstr("exit code for process")));
    ASSERT_TRUE(TypeUntil(wedge2, "y", [&] { return !ide->running(); }));
    ASSERT_TRUE(ide->waitForExit(milliseconds(5000)));
    EXPECT_THAT(ReadWholeFile(cwd.file("stream.txt")), EndsWith("\n ----Pellam wedge2: exit code for process is 0.\n"));
}

// The debug mode's frame: the target runs debugged on the console with the
// IDE's input typed into it; its output capture is not part of this.
TEST_F(WedgeRun, DebugModeRunsTheTargetAsADebuggedProcess) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    IdeResult run = RunIde(Line("\\e", MODE_DEBUG | VERBOSE, cwd.path(), TargetPath(),
                                {"record:" + record, "read", "exit:5"}),
                           {"--input", "typed\\r\\n"});
    EXPECT_THAT(run.stream, HasSubstr(" ----PELLAM wedge2: connect mode is debug.\n"));
    EXPECT_THAT(run.stream, HasSubstr(" ----Pellam wedge2: target will run as a debug process (console connection).\n"));
    EXPECT_THAT(run.stream, EndsWith("\n ----Pellam wedge2: exit code for process is 5.\n"));
    EXPECT_THAT(ReadWholeFile(record), HasSubstr("read typed\nexit 5\n"));
}

TEST_F(WedgeRun, MsdosWindowIdeGoneDuringTheStartPromptStartsNothing) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    auto ide = StartIde(Line("\\e", MODE_MSDOS_WINDOW | VERBOSE, cwd.path(), TargetPath(), {"record:" + record}));
    ASSERT_TRUE(ide);
    ASSERT_TRUE(ide->waitForOutput("actual command sent", milliseconds(10000))) << ide->output();
    ProcessWatch wedge2(PidAfter(ide->output(), "pid for wedge2 is "), "wedge2");
    ide->kill();
    EXPECT_TRUE(wedge2.endsWithin(4000));
    EXPECT_EQ(ReadWholeFile(record), "");
}

TEST_F(WedgeRun, MsdosWindowEndPromptEndsWhenTheIdeGoes) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    auto ide = StartIde(Line("\\e", MODE_MSDOS_WINDOW | VERBOSE, cwd.path(), TargetPath(), {"record:" + record}));
    ASSERT_TRUE(ide);
    ASSERT_TRUE(ide->waitForOutput("actual command sent", milliseconds(10000)));
    DWORD wedge2Pid = PidAfter(ide->output(), "pid for wedge2 is ");
    ProcessWatch wedge2(wedge2Pid, "wedge2");
    SleepMilliseconds(800);
    ASSERT_TRUE(TypeUntil(wedge2Pid, "x", [&] { return !ReadWholeFile(record).empty(); }));
    ASSERT_TRUE(WaitForFileContaining(record, "exit 0\n", milliseconds(5000)));
    SleepMilliseconds(300);
    EXPECT_TRUE(wedge2.running()) << "wedge2 did not wait at the end prompt";
    ide->kill();
    EXPECT_TRUE(wedge2.endsWithin(3000));
}

}  // namespace
}  // namespace pellam::wedge::test
