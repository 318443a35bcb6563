// wedge2's debug mode end to end: the target runs as a debugged process on
// the console, and what it writes there by WriteConsoleA reaches the IDE's
// stream, caught at its calls.

#include "tests/wedge/wedge_run_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace pellam::wedge::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using std::chrono::milliseconds;

const std::string kUnicode =
    "\n ----Pellam wedge2: unicode output from process.\n ----   Unicode is not supported.\n"
    " ----   Try running in an MSDOS window.\n\n";
const std::string kTerminal =
    "\n ----Pellam wedge2: process does not treat the console as a terminal.\n"
    " ----   Try running in an MSDOS window.\n\n";
const std::string kCursor =
    "\n ----Pellam wedge2: either the user moved the cursor in the console\n"
    " ----   (arrow key, backspace, etc.), or process does not\n"
    " ----   treat the console as a terminal.\n"
    " ----   Try running in an MSDOS window if the latter is true.\n\n";

struct CaptureCase {
    const char* name;
    std::vector<std::string> steps;
    std::string stream;
};

const CaptureCase kCaptureCases[] = {
    {"WriteConsoleAUnchanged", {"wca:hello", "wca:tab\there", "exit:3"},
     "\nhello\ntab\there\n\n ----Pellam wedge2: exit code for process is 3.\n"},
    {"CursorToColumnZeroTwoRowsDown", {"wca:a", "cursor:0:2", "wca:b"}, "\na\n\n\nb\n\n"},
    {"CursorToColumnZeroOfTheSameRow", {"wca:a", "cursor:0:0", "wca:b"}, "\na\nb\n\n"},
    {"CursorToColumnFiveStopsTheForwarding", {"wca:a", "cursor:5:0", "wca:not shown"}, "\na\n" + kCursor + "\n"},
    {"UnicodeOutput", {"wca:a", "wcw:wide", "wca:not shown"}, "\na\n" + kUnicode + "\n"},
    {"ScreenPositionReplacesTheUnicodeDiagnostic", {"wcw:wide", "wcoc:corner", "exit:1"},
     "\n" + kTerminal + "\n ----Pellam wedge2: exit code for process is 1.\n"},
    {"LibraryLoadedLaterChangesNothing", {"wca:before", "load:version.dll", "load:msvcrt.dll", "wca:after"},
     "\nbefore\nafter\n\n"},
    {"EndWhileAnotherThreadIsInsideACall", {"wca-exit"}, ""},
};

void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

class WedgeDebugCapture : public WedgeRun, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(WedgeDebugCapture, Stream) {
    const CaptureCase& c = GetParam();
    ScratchDirectory cwd;
    IdeResult run = RunIde(Line("\\e", MODE_DEBUG, cwd.path(), TargetPath(), c.steps));
    if (c.stream.empty()) {
        // Whatever was caught before the end, then the exit line.
        EXPECT_THAT(run.stream, EndsWith("\n ----Pellam wedge2: exit code for process is 7.\n")) << run.stream;
        EXPECT_THAT(run.stream, HasSubstr("busy\n"));
    } else {
        EXPECT_EQ(run.stream, c.stream);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WedgeDebugCapture, ::testing::ValuesIn(kCaptureCases),
                         [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

// Four threads write numbered lines at once: each line arrives exactly once
// and whole, and each thread goes on after its own calls. A caught call
// costs some milliseconds here, so the suite writes 1,000 lines a thread;
// PELLAM_WEDGE_LONG=1 makes it 10,000 (about two minutes).
TEST_F(WedgeRun, DebugModeCapturesEveryCallOfFourThreadsOnce) {
    const int kThreads = 4, kLines = EnvironmentValue("PELLAM_WEDGE_LONG") == "1" ? 10000 : 1000;
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    IdeResult run = RunIde(Line("\\e", MODE_DEBUG, cwd.path(), TargetPath(),
                                {"record:" + record, "wca-threads:" + std::to_string(kThreads) + ":" +
                                                         std::to_string(kLines)}),
                           {"--wait", "280000"});
    std::map<std::string, int> seen;
    std::istringstream lines(run.stream);
    std::string line;
    int others = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line.size() == 8 && line[0] == 't' && line[2] == ' ')
            ++seen[line];
        else
            ++others;
    }
    EXPECT_EQ(others, 0) << "lines cut or merged";
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    for (const auto& [text, count] : seen) EXPECT_EQ(count, 1) << text;
    EXPECT_THAT(ReadWholeFile(record), HasSubstr("wca-threads done\nexit 0\n"));
}

TEST_F(WedgeRun, DebugModeCapturesAChildsOutput) {
    ScratchDirectory cwd;
    IdeResult run = RunIde(Line("\\e", MODE_DEBUG, cwd.path(), TargetPath(),
                                {"wca:parent", "child:\"" + TargetPath() + "\" wca:from-child", "sleep:2000",
                                 "wca:parent again"}));
    EXPECT_EQ(run.stream, "\nparent\nfrom-child\nparent again\n\n");
    // On a console of its own (for which Wine may start a console host, a
    // debugged process too), the child is caught all the same and the run
    // ends as usual.
    IdeResult own = RunIde(Line("\\e", MODE_DEBUG, cwd.path(), TargetPath(),
                                {"wca:parent", "child-console:\"" + TargetPath() + "\" wca:own-console", "sleep:2000",
                                 "wca:parent again"}));
    EXPECT_EQ(own.stream, "\nparent\nown-console\nparent again\n\n");
}

// A breakpoint the program placed itself goes to its own handler and is not
// taken for one of wedge2's.
TEST_F(WedgeRun, DebugModeLeavesTheTargetsOwnBreakpointToIt) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    IdeResult run =
        RunIde(Line("\\e", MODE_DEBUG, cwd.path(), TargetPath(), {"record:" + record, "int3", "wca:after", "int3"}));
    EXPECT_EQ(run.stream, "\nafter\n\n");
    EXPECT_THAT(ReadWholeFile(record), HasSubstr("own breakpoint handled\nown breakpoint handled\nexit 0\n"));
    // One that comes before the loader's (in a TLS callback) is not taken
    // for the loader's, and the capture works all the same.
    IdeResult early = RunIde(Line("WEDGETARGET_EARLY_INT3\\r1\\e", MODE_DEBUG, cwd.path(), TargetPath(), {"early-int3"}));
    EXPECT_EQ(early.stream, "\nearly breakpoint handled\n\n");
}

// The stop sequence waits by pumping the debug events and ends once the last
// debugged process is gone, not after all its steps.
TEST_F(WedgeRun, DebugModeStopEndsWithTheLastDebuggedProcess) {
    ScratchDirectory cwd;
    std::string record = cwd.file("record.txt");
    auto ide = StartIde(Line("\\e", MODE_DEBUG | VERBOSE, cwd.path(), TargetPath(),
                             {"record:" + record, "window", "wca:waiting", "hang"}));
    ASSERT_TRUE(ide);
    ASSERT_TRUE(ide->waitForOutput("\nwaiting\n", milliseconds(15000))) << ide->output();
    ProcessWatch wedge2(PidAfter(ide->output(), "pid for wedge2 is "), "wedge2");
    ide->kill();
    ASSERT_TRUE(WaitForFileContaining(record, "wm_close\nexit 0\n", milliseconds(5000))) << ReadWholeFile(record);
    // The later steps would take 2.5 s more (Ctrl+C 1 s, Ctrl+Break 0.5 s, ...).
    EXPECT_TRUE(wedge2.endsWithin(1500)) << "wedge2 went on with the stop sequence";
}

}  // namespace
}  // namespace pellam::wedge::test
