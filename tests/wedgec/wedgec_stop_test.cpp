// wedgec when things go wrong over time: wedge going away while the target
// runs (the hang-up, then the kill), and a spawn that never completes (the
// watchdog).

#include "tests/wedgec/wedgec_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace pellam::wedgec::test {
namespace {

using namespace pellam::wedge;
using namespace std::chrono_literals;
using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::WaitForFileContaining;
using pellam::wedge::test::Line;

using Clock = std::chrono::steady_clock;

long PidInRecord(const std::string& record) {
    std::string text = ReadWholeFile(record);
    return text.rfind("pid ", 0) == 0 ? std::atol(text.c_str() + 4) : 0;
}

// Starts the target waiting for input under wedge, then ends the IDE
// stand-in as the IDE ends a run; the record file, and the target's pid.
struct WaitingRun {
    WaitingRun(std::int32_t flags, const std::string& mode) {
        record = cwd.file("record.txt");
        std::vector<std::string> args{"wait-input", UnixPath(record)};
        if (!mode.empty()) args.push_back(mode);
        ide = pellam::wedge::test::StartIde(Line(TargetBlock(), MODE_CYGWIN | flags, cwd.path(), "ptytarget", args));
        if (!ide) return;
        EXPECT_TRUE(ide->waitForOutput("waiting\n", 20s)) << ide->output();
        pid = PidInRecord(record);
        ide->kill();
        ideGone = Clock::now();
    }
    ScratchDirectory cwd;
    std::string record;
    std::unique_ptr<pellam::test::ChildProcess> ide;
    long pid = 0;
    Clock::time_point ideGone;
};

TEST(WedgecStop, TargetGetsTheHangUpWhenWedgeEnds) {
    WaitingRun run(0, "");
    ASSERT_NE(run.pid, 0);
    EXPECT_TRUE(WaitForFileContaining(run.record, "hup ", 5s)) << ReadWholeFile(run.record);
    for (int i = 0; i < 100 && UnixProcessAlive(run.pid); ++i) pellam::test::SleepMilliseconds(20);
    EXPECT_FALSE(UnixProcessAlive(run.pid));
}

struct KillCase {
    const char* name;
    std::int32_t flags;
    int fromMs, toMs;  // the kill, counted from the hang-up
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class WedgecKill : public ::testing::TestWithParam<KillCase> {};

// The target notes the hang-up and goes on waiting; the kill follows five
// seconds later, six with NEWLINE_ON_STOP.
TEST_P(WedgecKill, FollowsTheHangUp) {
    WaitingRun run(GetParam().flags, "survive");
    ASSERT_NE(run.pid, 0);
    auto deadline = run.ideGone + 15s;
    Clock::time_point hangUp{}, killed{};
    while (Clock::now() < deadline) {
        if (hangUp == Clock::time_point{} && ReadWholeFile(run.record).find("hup ") != std::string::npos)
            hangUp = Clock::now();
        if (!UnixProcessAlive(run.pid)) {
            killed = Clock::now();
            break;
        }
        pellam::test::SleepMilliseconds(20);
    }
    ASSERT_NE(hangUp, Clock::time_point{}) << "no hang-up";
    ASSERT_NE(killed, Clock::time_point{}) << "not killed";
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(killed - hangUp).count();
    EXPECT_GE(ms, GetParam().fromMs);
    EXPECT_LT(ms, GetParam().toMs);
}

INSTANTIATE_TEST_SUITE_P(Wedgec, WedgecKill,
                         ::testing::Values(KillCase{"AfterFiveSeconds", 0, 4500, 5900},
                                           KillCase{"AfterSixWithNewlineOnStop", NEWLINE_ON_STOP, 5600, 6900}),
                         [](const auto& info) { return std::string(info.param.name); });

// A test build of wedgec whose spawn never completes, beside a copy of wedge.
TEST(WedgecStop, WatchdogEndsAStalledSpawnAfterThreeSeconds) {
    ScratchDirectory dir;
    std::string front = dir.file("wedge.exe");
    ASSERT_TRUE(pellam::test::CopyWholeFile(pellam::wedge::test::WedgePath(), front));
    ASSERT_TRUE(pellam::test::CopyWholeFile(FaultsDirectory() + "\\wedgec.exe", dir.file("wedgec.exe")));
    auto started = Clock::now();
    IdeResult run = pellam::wedge::test::RunIdeWith(
        front, Line(TargetBlock("WEDGEC_TEST_STALL_SPAWN\\r1\\n"), MODE_CYGWIN, dir.path(), "ptytarget", {"lines"}));
    EXPECT_GE(Clock::now() - started, 2900ms);
    EXPECT_EQ(run.stream,
              "\n\n ----Pellam cygwin wedge2 error: cygwin spawn() locked up for at least three seconds.\n"
              " ----   Target may not be a cygwin executable.\n"
              " ----   Don't use the %CY environment flag for non-cygwin executables.\n"
              " ----\n"
              " ----   You should kill the target process if it is still running.\n"
              " ----   Closing the \"Pellam Wedge2\" window (probably iconified) should do this.\n");
}

}  // namespace
}  // namespace pellam::wedgec::test
