// ptywedge end to end: the test plays the IDE (it is the first process's
// parent and reads its standard error), pty_target plays the user's program.

#include "tests/support/test_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::SleepMilliseconds;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kWedge = PTYWEDGE_PATH;
const std::string kTarget = PTY_TARGET_PATH;

long long MonotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Alive and not a zombie: in a container nobody may reap an orphan.
bool ProcessAlive(pid_t pid) {
    if (::kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// CPU time (user + system) a process has used, in clock ticks; -1 if unknown.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// The IDE's side of one run: the program on three pipes, in a process group
// of its own (so a failed test cannot leave a target behind), with its
// standard error collected until the last writer has closed it.
class IdeRun {
public:
    IdeRun(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {},
           const std::vector<std::string>& unset = {}) {
        int in[2], err[2], out[2];
        if (pipe2(in, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe2(out, O_CLOEXEC)) return;
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool drop = env.count(name) > 0;
            for (const auto& u : unset) drop = drop || u == name;
            if (!drop) envStrings.push_back(entry);
        }
        for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
        std::vector<char*> envp, args;
        for (auto& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        for (auto& s : argv) args.push_back(s.data());
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(in[0]);
        ::close(err[1]);
        ::close(out[1]);
        input_ = in[1];
        if (pid_ < 0) {
            ::close(err[0]);
            ::close(out[0]);
            return;
        }
        shared_ = std::make_shared<Shared>();
        std::thread([s = shared_, fd = err[0]] { Collect(fd, *s, s->errors, s->errorsDone); }).detach();
        std::thread([s = shared_, fd = out[0]] { Collect(fd, *s, s->output, s->outputDone); }).detach();
    }

    ~IdeRun() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            if (!reaped_) ::waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) ::close(input_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void write(const std::string& text) { ASSERT_EQ(::write(input_, text.data(), text.size()), ssize_t(text.size())); }
    void closeInput() {
        ::close(input_);
        input_ = -1;
    }

    bool waitForErrors(const std::string& text, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        return shared_->changed.wait_for(lock, timeout, [&] {
            return shared_->errors.find(text) != std::string::npos || shared_->errorsDone;
        }) && shared_->errors.find(text) != std::string::npos;
    }
    std::string errors() {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->errors;
    }

    // The exit status (a signal as 128 + n); nothing if it did not end in time.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = 10s) {
        if (reaped_) return status_;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            SleepMilliseconds(2);
        }
    }

    // Everything that arrived on standard error, once every writer closed it.
    std::optional<std::string> allErrors(std::chrono::milliseconds timeout = 10s) {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        if (!shared_->changed.wait_for(lock, timeout, [&] { return shared_->errorsDone; })) return std::nullopt;
        return shared_->errors;
    }
    std::string output() {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->changed.wait_for(lock, 5s, [&] { return shared_->outputDone; });
        return shared_->output;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::string errors, output;
        bool errorsDone = false, outputDone = false;
    };

    static void Collect(int fd, Shared& shared, std::string& sink, bool& done) {
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            std::lock_guard<std::mutex> lock(shared.mutex);
            if (n <= 0) {
                done = true;
                shared.changed.notify_all();
                break;
            }
            sink.append(buffer, static_cast<size_t>(n));
            shared.changed.notify_all();
        }
        ::close(fd);
    }

    pid_t pid_ = -1;
    int input_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    std::shared_ptr<Shared> shared_;
};

std::vector<std::string> WedgeArgs(const std::string& block, const std::string& flags, const std::string& directory,
                                   std::vector<std::string> command) {
    std::vector<std::string> argv{kWedge, block, flags, directory};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

struct Finished {
    std::optional<int> status;
    std::string errors;
};

Finished RunToEnd(IdeRun& run) {
    Finished f;
    f.status = run.waitForExit(15s);
    f.errors = run.allErrors(5s).value_or("<standard error not closed>");
    return f;
}

// The three pids of the verbose line: target, first process, relay.
struct VerbosePids {
    pid_t target = -1, first = -1, relay = -1;
};
std::optional<VerbosePids> ParseVerbosePids(const std::string& errors) {
    std::smatch m;
    static const std::regex line(" ----Pellam wedge: pid for process is (\\d+)  pids for wedge are (\\d+) and (\\d+)\\.\n");
    if (!std::regex_search(errors, m, line)) return std::nullopt;
    return VerbosePids{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

// ---------------------------------------------------------------------------
// The first process's own checks: status and the one message, nothing else.

// A program's arguments, and the status and standard error it ends with.
struct Invocation {
    const char* name;
    std::vector<std::string> args;  // after the program name
    int status;
    std::string errors;
};
void PrintTo(const Invocation& c, std::ostream* os) { *os << c.name; }

// Runs `argv` with nothing on its input: it ends with the case's status and
// standard error, and writes nothing on standard output.
void ExpectEndsAsExpected(const std::vector<std::string>& argv, const Invocation& expected) {
    IdeRun run(argv);
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, expected.status);
    EXPECT_EQ(f.errors, expected.errors);
    EXPECT_EQ(run.output(), "");
}

class ArgumentChecks : public ::testing::TestWithParam<Invocation> {};

TEST_P(ArgumentChecks, EndWithTheirStatusAndMessageBeforeAnythingRuns) {
    ScratchDirectory scratch;
    std::string marker = scratch.file("ran");
    std::vector<std::string> argv{kWedge};
    for (auto arg : GetParam().args) {
        if (arg == "$TOUCH") arg = marker;  // a command that would leave a trace
        argv.push_back(arg);
    }
    ExpectEndsAsExpected(argv, GetParam());
    EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "the command ran";
}

const char kWrongNumber[] = " ----Pellam wedge: Wrong number of arguments.\n";
const char kBadFlags[] = " ----Pellam wedge internal error: bad flags argument to wedge.\n";

INSTANTIATE_TEST_SUITE_P(
    Ptywedge, ArgumentChecks,
    ::testing::Values(
        Invocation{"NoArguments", {}, 1, kWrongNumber},
        Invocation{"FourArguments", {"", "0", "/tmp"}, 1, kWrongNumber},
        Invocation{"BadFlagsBeatBadDirectory", {"", "verbose", "/no/such/dir", "touch", "$TOUCH"}, 4, kBadFlags},
        Invocation{"EmptyFlags", {"", "", "/tmp", "touch", "$TOUCH"}, 4, kBadFlags},
        Invocation{"FlagsWithTrailingText", {"", "128x", "/tmp", "touch", "$TOUCH"}, 4, kBadFlags},
        Invocation{"BadDirectory",
                   {"", "128", "/no/such/dir", "touch", "$TOUCH"},
                   2,
                   " ----Pellam wedge: Unable to change working directory to \"/no/such/dir\".\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// pty_target itself refuses what it cannot carry out, at once and saying why,
// so that a test with a mistyped target fails instead of hanging or passing.

class TargetRefusals : public ::testing::TestWithParam<Invocation> {};

TEST_P(TargetRefusals, EndAtOnceWithTheirStatusAndMessage) {
    std::vector<std::string> argv{kTarget};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    ExpectEndsAsExpected(argv, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    PtyTarget, TargetRefusals,
    ::testing::Values(
        Invocation{"UnknownAction", {"jump"}, 64, "pty_target: unknown action (see the source for the list)\n"},
        Invocation{"ExitWord", {"exit", "x"}, 64,
                   "pty_target: exit: N must be a whole number from 0 to 255, not \"x\"\n"},
        Invocation{"ExitTrailingText", {"exit", "3x"}, 64,
                   "pty_target: exit: N must be a whole number from 0 to 255, not \"3x\"\n"},
        Invocation{"ExitOutOfRange", {"exit", "256"}, 64,
                   "pty_target: exit: N must be a whole number from 0 to 255, not \"256\"\n"},
        Invocation{"SignalWord", {"signal", "x"}, 64,
                   "pty_target: signal: N must be a whole number from 1 to " + std::to_string(NSIG - 1) +
                       ", not \"x\"\n"},
        Invocation{"SignalZero", {"signal", "0"}, 64,
                   "pty_target: signal: N must be a whole number from 1 to " + std::to_string(NSIG - 1) +
                       ", not \"0\"\n"},
        Invocation{"SignalThatIsIgnored", {"signal", std::to_string(SIGCHLD)}, 1,
                   "pty_target: signal " + std::to_string(SIGCHLD) + " did not end it\n"},
        Invocation{"FloodWord", {"flood", "x"}, 64,
                   "pty_target: flood: N must be a whole number from 0 to 9223372036854775807, not \"x\"\n"},
        Invocation{"FloodNegative", {"flood", "-5"}, 64,
                   "pty_target: flood: N must be a whole number from 0 to 9223372036854775807, not \"-5\"\n"},
        Invocation{"EchoEmptyCount", {"echo", ""}, 64,
                   "pty_target: echo: N must be a whole number from 0 to 2147483647, not \"\"\n"},
        Invocation{"TickMillisecondsTooLong", {"tick", "1", "3600001"}, 64,
                   "pty_target: tick: MS must be a whole number from 0 to 3600000, not \"3600001\"\n"},
        Invocation{"SlowReaderMissingMilliseconds", {"slow-reader", "10"}, 64,
                   "pty_target: slow-reader takes N MS\n"},
        Invocation{"LinesWithAnArgument", {"lines", "extra"}, 64, "pty_target: lines takes no arguments\n"},
        Invocation{"WaitInputUnknownMode", {"wait-input", "/tmp/unused", "linger"}, 64,
                   "pty_target: wait-input: the last argument must be ignore or survive, not \"linger\"\n"},
        Invocation{"WaitInputFileInMissingDirectory", {"wait-input", "/proc/no-such-directory/f"}, 1,
                   "pty_target: wait-input: cannot create /proc/no-such-directory/f: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// How the target ended, as the one line after its output.

struct ExitCase {
    const char* name;
    std::vector<std::string> target;  // pty_target's arguments
    const char* flags;
    std::string afterVerboseLines;    // the stream once the verbose lines (if any) are cut off
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitLines : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitLines, FollowTheTargetsOutput) {
    ScratchDirectory scratch;
    std::vector<std::string> command{kTarget};
    command.insert(command.end(), GetParam().target.begin(), GetParam().target.end());
    IdeRun run(WedgeArgs("", GetParam().flags, scratch.path(), command));
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    std::string rest = f.errors;
    if (std::string(GetParam().flags) == "128") {
        auto pids = ParseVerbosePids(rest);
        ASSERT_TRUE(pids) << rest;
        EXPECT_EQ(pids->first, run.pid());
        EXPECT_NE(pids->relay, pids->target);
        std::string directoryLine = " ----Pellam wedge: working directory is " + scratch.path() + "\n\n";
        auto at = rest.find(directoryLine);
        ASSERT_NE(at, std::string::npos) << rest;
        EXPECT_THAT(rest.substr(0, at), StartsWith(" ----Pellam wedge: pid for process is "));
        rest = rest.substr(at + directoryLine.size());
    }
    EXPECT_EQ(rest, GetParam().afterVerboseLines);
}

INSTANTIATE_TEST_SUITE_P(
    Ptywedge, ExitLines,
    ::testing::Values(
        ExitCase{"ZeroQuiet", {"exit", "0", "done"}, "0", "done\n"},
        ExitCase{"ZeroVerbose", {"exit", "0", "done"}, "128", "done\n ----Pellam wedge: exit code for process is 0.\n"},
        ExitCase{"ThreeQuiet", {"exit", "3", "bye"}, "0", "bye\n ----Pellam wedge: exit code for process is 3.\n"},
        ExitCase{"TwoFiftyFive", {"exit", "255"}, "0", "\n ----Pellam wedge: exit code for process is 255.\n"},
        ExitCase{"KilledBySignal9", {"signal", "9"}, "0", "\n ----Pellam wedge: process died on signal 9.\n"},
        ExitCase{"KilledBySignal15Verbose", {"signal", "15"}, "128", "\n ----Pellam wedge: process died on signal 15.\n"},
        // Line feeds pass the terminal unchanged: no carriage returns.
        ExitCase{"LineFeedsStayLineFeeds", {"lines"}, "0", "one\ntwo\n\n"},
        // The terminal's settings as the target sees them.
        ExitCase{"TerminalSettings",
                 {"terminal"},
                 "0",
                 "tty=111 rows=10 cols=80 opost=0 icanon=0 echo=0 isig=0 cs8=1 cread=1 speed=9600 ctty=0\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A real program sizes itself to an 80-column terminal of 10 rows ("rows
// columns"), not to one 10 columns wide.
TEST(Ptywedge, TerminalIsEightyColumnsWide) {
    ScratchDirectory scratch;
    IdeRun run(WedgeArgs("", "0", scratch.path(), {"stty", "size"}));
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.errors, "10 80\n\n");
}

struct MissingCommandCase {
    const char* name;
    const char* flags;
    std::string tail;
};
void PrintTo(const MissingCommandCase& c, std::ostream* os) { *os << c.name; }

class MissingCommand : public ::testing::TestWithParam<MissingCommandCase> {};

TEST_P(MissingCommand, ReportsThroughTheTerminalAndEndsNormally) {
    ScratchDirectory scratch;
    IdeRun run(WedgeArgs("", GetParam().flags, scratch.path(), {"no-such-command-pw", "arg"}));
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    const std::string lines =
        " ----Pellam wedge: could not execute  no-such-command-pw\n"
        "                   (no-such-command-pw must be available on your system to use this function).\n";
    ASSERT_GE(f.errors.size(), lines.size() + GetParam().tail.size()) << f.errors;
    EXPECT_EQ(f.errors.substr(f.errors.size() - lines.size() - GetParam().tail.size()), lines + GetParam().tail);
    if (std::string(GetParam().flags) == "0") {
        EXPECT_EQ(f.errors, lines + GetParam().tail);
    }
}

INSTANTIATE_TEST_SUITE_P(Ptywedge, MissingCommand,
                         ::testing::Values(MissingCommandCase{"Quiet", "0", "\n"},
                                           MissingCommandCase{"Verbose", "128",
                                                              "\n ----Pellam wedge: exit code for process is 0.\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Output written just before the target exits is still in the terminal
// when the relay learns of the exit: the end drains it before the line.
TEST(Ptywedge, OutputBeforeTheExitIsNeverLost) {
    ScratchDirectory scratch;
    const size_t size = 1000000;
    std::string expected(size, ' ');
    for (size_t i = 0; i < size; ++i) expected[i] = static_cast<char>('A' + i % 26);
    for (int round = 0; round < 3; ++round) {
        IdeRun run(WedgeArgs("", "0", scratch.path(), {kTarget, "flood", std::to_string(size)}));
        ASSERT_TRUE(run.started());
        Finished f = RunToEnd(run);
        EXPECT_EQ(f.status, 0);
        ASSERT_EQ(f.errors.size(), size + 1) << "round " << round;
        EXPECT_TRUE(f.errors == expected + "\n") << "round " << round << ": bytes differ";
    }
}

// ---------------------------------------------------------------------------
// The environment block, applied with the Unix rules.

struct BlockCase {
    const char* name;
    std::string block;
    std::string seen;  // what the target reports for PW_NEW PW_OLD PW_EMPTY NOT_FOUND_MESSAGE
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class EnvironmentBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(EnvironmentBlocks, ReachTheTarget) {
    ScratchDirectory scratch;
    IdeRun run(WedgeArgs(GetParam().block, "0", scratch.path(),
                         {kTarget, "env", "PW_NEW", "PW_OLD", "PW_EMPTY", "NOT_FOUND_MESSAGE"}),
               {{"PW_OLD", "old"}, {"PW_EMPTY", ""}}, {"PW_NEW", "NOT_FOUND_MESSAGE"});
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.errors, GetParam().seen + "\n");
}

const char kUnchanged[] = "PW_NEW unset\nPW_OLD=old\nPW_EMPTY=\nNOT_FOUND_MESSAGE unset\n";

INSTANTIATE_TEST_SUITE_P(
    Ptywedge, EnvironmentBlocks,
    ::testing::Values(
        BlockCase{"Empty", "", kUnchanged},
        BlockCase{"TwoCharacters", "\\e", kUnchanged},
        BlockCase{"NoFinalEndMarker", "PW_NEW\\rnew\\nPW_OLD\\pA;\\nPW_EMPTY\\a;B\\n",
                  "PW_NEW=new\nPW_OLD=A;old\nPW_EMPTY=;B\nNOT_FOUND_MESSAGE unset\n"},
        BlockCase{"EndMarkerEndsTheValue", "PW_OLD\\a;x\\e", "PW_NEW unset\nPW_OLD=old;x\nPW_EMPTY=\nNOT_FOUND_MESSAGE unset\n"},
        BlockCase{"ReplaceWithEmpty", "PW_OLD\\r\\nPW_NEW\\pfresh\\e",
                  "PW_NEW=fresh\nPW_OLD=\nPW_EMPTY=\nNOT_FOUND_MESSAGE unset\n"},
        BlockCase{"InformationIgnored", "NOT_FOUND_MESSAGE\\ihint\\nPW_NEW\\ra\\db\\qc\\\\\\e",
                  "PW_NEW=a\"b'c\\\nPW_OLD=old\nPW_EMPTY=\nNOT_FOUND_MESSAGE unset\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Input, and the relay while nothing happens.

// The target reads its input while the IDE sends nothing: the target waits,
// the relay keeps polling without spinning, and what the IDE sends later
// still arrives.
TEST(Ptywedge, WaitingForInputCostsTheRelayNothing) {
    ScratchDirectory scratch;
    IdeRun run(WedgeArgs("", "128", scratch.path(), {kTarget, "echo", "2"}));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForErrors("working directory is"));
    auto pids = ParseVerbosePids(run.errors());
    ASSERT_TRUE(pids);
    long before = CpuTicks(pids->relay);
    SleepMilliseconds(1000);
    long used = CpuTicks(pids->relay) - before;
    // A spinning relay takes the whole second; a poll every 10 ms takes a
    // few ticks, more when a loaded machine makes each pass dearer.
    EXPECT_LE(used, sysconf(_SC_CLK_TCK) * 2 / 5) << "relay used " << used << " ticks in one idle second";
    EXPECT_TRUE(ProcessAlive(pids->target));
    run.write("hello\n");
    ASSERT_TRUE(run.waitForErrors("got hello\n"));
    run.write("x\r");  // input modes are left as they are: a carriage return reads as a line end
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    EXPECT_THAT(f.errors, HasSubstr("got hello\ngot x\n\n ----Pellam wedge: exit code for process is 0.\n"));
}

// More input than the terminal holds while the target is not reading: the
// relay keeps what the terminal refuses and offers it again, so every byte
// arrives, in order, once the target reads.
TEST(Ptywedge, InputBeyondTheTerminalsRoomIsKeptUntilTheTargetReads) {
    ScratchDirectory scratch;
    const size_t size = 300000;
    std::string input(size, ' ');
    unsigned hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        input[i] = static_cast<char>('a' + (i * 7) % 26);
        hash = (hash ^ static_cast<unsigned char>(input[i])) * 16777619u;
    }
    IdeRun run(WedgeArgs("", "0", scratch.path(), {kTarget, "slow-reader", std::to_string(size), "500"}));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForErrors("sleeping\n"));
    run.write(input);
    char expected[64];
    std::snprintf(expected, sizeof expected, "read %zu %08x\n", size, hash);
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.errors, std::string("sleeping\n") + expected + "\n");
}

TEST(Ptywedge, ClosedInputDoesNotMakeTheRelaySpin) {
    ScratchDirectory scratch;
    std::string file = scratch.file("hup");
    IdeRun run(WedgeArgs("", "128", scratch.path(), {kTarget, "wait-input", file}));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForErrors("waiting\n"));
    auto pids = ParseVerbosePids(run.errors());
    ASSERT_TRUE(pids);
    run.closeInput();
    SleepMilliseconds(100);
    long before = CpuTicks(pids->relay);
    SleepMilliseconds(1000);
    long used = CpuTicks(pids->relay) - before;
    // A spinning relay takes the whole second; a poll every 10 ms takes a
    // few ticks, more when a loaded machine makes each pass dearer.
    EXPECT_LE(used, sysconf(_SC_CLK_TCK) * 2 / 5) << "relay used " << used << " ticks in one idle second";
    EXPECT_TRUE(ProcessAlive(pids->target));
}

// ---------------------------------------------------------------------------
// Stopping: the IDE ends the first process (or goes away itself).

std::optional<long long> HangUpTime(const std::string& file, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::string text = ReadWholeFile(file);
        auto at = text.find("hup ");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) return std::stoll(text.substr(at + 4));
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        SleepMilliseconds(1);
    }
}

bool WaitUntilGone(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ProcessAlive(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        SleepMilliseconds(5);
    }
    return true;
}

std::string WithoutVerboseLines(const std::string& errors) {
    auto at = errors.find(" ----Pellam wedge: working directory is ");
    if (at == std::string::npos) return errors;
    auto end = errors.find("\n\n", at);
    return end == std::string::npos ? errors : errors.substr(end + 2);
}

struct StopCase {
    const char* name;
    bool ideEnds;  // the IDE itself goes away, rather than ending the first process
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopSequence : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSequence, HangsUpOnAWaitingTargetAtOnce) {
    ScratchDirectory scratch;
    std::string file = scratch.file("hup");
    std::vector<std::string> wedge = WedgeArgs("", "128", scratch.path(), {kTarget, "wait-input", file});
    std::vector<std::string> argv = wedge;
    if (GetParam().ideEnds) {
        // A shell stands in for the IDE: the first process's parent.
        argv = {"/bin/sh", "-c", "\"$@\" & wait", "sh"};
        argv.insert(argv.end(), wedge.begin(), wedge.end());
    }
    IdeRun run(argv);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForErrors("waiting\n"));
    auto pids = ParseVerbosePids(run.errors());
    ASSERT_TRUE(pids);
    EXPECT_EQ(pids->first == run.pid(), !GetParam().ideEnds);
    SleepMilliseconds(50);  // the relay is idle now, inside its wait

    long long ended = MonotonicNanoseconds();
    ASSERT_EQ(::kill(run.pid(), SIGKILL), 0);
    ASSERT_EQ(run.waitForExit(5s), 128 + SIGKILL);
    auto hangUp = HangUpTime(file, 3s);
    ASSERT_TRUE(hangUp) << "the target got no SIGHUP";
    double delayMs = static_cast<double>(*hangUp - ended) / 1e6;
    std::printf("SIGHUP reached the target %.2f ms after the %s ended\n", delayMs,
                GetParam().ideEnds ? "IDE" : "first process");
    // The relay looks every 10 ms; the rest is slack for a loaded machine
    // (up to 95 ms seen with every test running at once). A relay that
    // noticed only on its next input or at a timeout would take seconds.
    EXPECT_LT(delayMs, 500.0);

    EXPECT_TRUE(WaitUntilGone(pids->relay, 2s));
    if (GetParam().ideEnds) {
        EXPECT_TRUE(WaitUntilGone(pids->first, 2s));
    }
    EXPECT_EQ(WithoutVerboseLines(run.errors()), "waiting\n") << "the stop prints nothing";
}

INSTANTIATE_TEST_SUITE_P(Ptywedge, StopSequence,
                         ::testing::Values(StopCase{"FirstProcessEnded", false}, StopCase{"IdeEnded", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The IDE closes the stream it reads: the relay's next write fails, and
// that too stops the target, instead of ending the relay and leaving the
// target writing into a terminal nobody reads.
TEST(Ptywedge, ClosedIdeStreamStopsTheTarget) {
    ScratchDirectory scratch;
    std::string file = scratch.file("hup");
    std::string target = "trap 'echo hup > \"$HUP_FILE\"; exit 0' HUP; while :; do echo tick; sleep 0.02; done";
    // The reader takes 20 bytes, then goes away.
    IdeRun run({"/bin/sh", "-c", "\"$@\" 2>&1 >/dev/null | head -c 20 >/dev/null", "sh", kWedge, "", "0",
                scratch.path(), "/bin/sh", "-c", target},
               {{"HUP_FILE", file}});
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(pellam::test::WaitForFileContaining(file, "hup", 5000ms)) << "the target was not hung up on";
    EXPECT_EQ(run.waitForExit(5s), 0);
}

TEST(Ptywedge, TargetIgnoringTheHangUpIsKilledAfterFiveSeconds) {
    ScratchDirectory scratch;
    std::string file = scratch.file("hup");
    IdeRun run(WedgeArgs("", "128", scratch.path(), {kTarget, "wait-input", file, "ignore"}));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForErrors("waiting\n"));
    auto pids = ParseVerbosePids(run.errors());
    ASSERT_TRUE(pids);

    auto ended = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(run.pid(), SIGKILL), 0);
    ASSERT_EQ(run.waitForExit(5s), 128 + SIGKILL);
    SleepMilliseconds(4000);
    EXPECT_TRUE(ProcessAlive(pids->target)) << "killed before the five seconds were up";
    ASSERT_TRUE(WaitUntilGone(pids->target, 4s));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count();
    std::printf("target killed %.2f s after the first process ended\n", seconds);
    EXPECT_GE(seconds, 4.9);
    EXPECT_LT(seconds, 7.0);
    EXPECT_TRUE(WaitUntilGone(pids->relay, 2s));
}

// ---------------------------------------------------------------------------
// Failure paths, with system calls made to fail by a preloaded shim.

#ifdef FAULT_SHIM_PATH

std::map<std::string, std::string> ShimEnvironment(const std::string& log,
                                                   std::map<std::string, std::string> settings) {
    settings["LD_PRELOAD"] = FAULT_SHIM_PATH;
    settings["SHIM_LOG"] = log;
    return settings;
}

std::vector<std::string> LogLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The old device pairs the wedge tries, in order, up to and including `last`
// (all of them when `last` is empty); `withSlave` pairs get their tty opened.
std::vector<std::string> DeviceOpens(const std::string& last, const std::vector<std::string>& withSlave) {
    std::vector<std::string> opens;
    for (char a : std::string("pqrstuvwxyz")) {
        for (char b : std::string("0123456789abcdef")) {
            std::string pair{a, b};
            opens.push_back("open /dev/pty" + pair);
            for (const auto& s : withSlave)
                if (s == pair) opens.push_back("open /dev/tty" + pair);
            if (pair == last) return opens;
        }
    }
    return opens;
}

const std::vector<std::string> kNoLines;

TEST(PtywedgeFaults, NoPseudoTerminalEndsWithStatusThree) {
    ScratchDirectory scratch;
    std::string log = scratch.file("log"), marker = scratch.file("ran");
    IdeRun run(WedgeArgs("", "0", scratch.path(), {"touch", marker}),
               ShimEnvironment(log, {{"SHIM_NO_OPENPTY", "1"}}));
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 3);
    EXPECT_EQ(f.errors, " ----Pellam wedge: Unable to open pty.\n");
    EXPECT_EQ(LogLines(log), DeviceOpens("", {}));
    EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "the command ran";
}

TEST(PtywedgeFaults, OldDevicePairServesWhenTheAllocationCallFails) {
    ScratchDirectory scratch;
    std::string log = scratch.file("log");
    IdeRun run(WedgeArgs("", "0", scratch.path(), {kTarget, "terminal"}),
               ShimEnvironment(log, {{"SHIM_NO_OPENPTY", "1"}, {"SHIM_BROKEN_PAIR", "q2"}, {"SHIM_PAIR", "q5"}}));
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.errors, "tty=111 rows=10 cols=80 opost=0 icanon=0 echo=0 isig=0 cs8=1 cread=1 speed=9600 ctty=0\n\n");
    EXPECT_EQ(LogLines(log), DeviceOpens("q5", {"q2", "q5"}));
}

struct ForkCase {
    const char* name;
    const char* failingFork;  // 1: the first process's, 2: the relay's
    const char* message;
};
void PrintTo(const ForkCase& c, std::ostream* os) { *os << c.name; }

class ForkFailures : public ::testing::TestWithParam<ForkCase> {};

TEST_P(ForkFailures, AreReportedAndNoProcessIsWaitedForOrSignalled) {
    ScratchDirectory scratch;
    std::string log = scratch.file("log"), marker = scratch.file("ran");
    IdeRun run(WedgeArgs("", "0", scratch.path(), {"touch", marker}),
               ShimEnvironment(log, {{"SHIM_FAIL_FORK", GetParam().failingFork}}));
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.errors, std::string("\n ----Pellam wedge: ") + GetParam().message + "\n ----   error no " +
                            std::to_string(EAGAIN) + " \"" + std::strerror(EAGAIN) + "\".\n");
    EXPECT_EQ(LogLines(log), kNoLines) << "a failed fork's result was used as a process id";
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Ptywedge, ForkFailures,
                         ::testing::Values(ForkCase{"Relay", "1", "could not start second half of wedge."},
                                           ForkCase{"Target", "2", "could not start process."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PtywedgeFaults, FailedWaitForTheTargetKillsItAndSaysSo) {
    ScratchDirectory scratch;
    std::string log = scratch.file("log"), file = scratch.file("hup");
    // The relay's waits fail once the target is running (its file exists).
    IdeRun run(WedgeArgs("", "0", scratch.path(), {kTarget, "wait-input", file}),
               ShimEnvironment(log, {{"SHIM_FAIL_WAIT_IN", "2"}, {"SHIM_FAIL_WAIT_WHEN", file}}));
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    EXPECT_THAT(f.errors, ::testing::EndsWith("\n ----Pellam wedge: error waiting for target. Target will be killed.\n"
                                              " ----   error no " + std::to_string(ECHILD) + " \"" +
                                              std::strerror(ECHILD) + "\".\n"
                                              "\n ----Pellam wedge warning: could not get exit status for process.\n"));
    std::string pidLine = ReadWholeFile(file);
    ASSERT_THAT(pidLine, StartsWith("pid "));
    EXPECT_TRUE(WaitUntilGone(std::stoi(pidLine.substr(4)), 2s)) << "the target was not killed";
    EXPECT_EQ(LogLines(log), kNoLines);
}

TEST(PtywedgeFaults, FailedWaitForTheRelayIsReported) {
    ScratchDirectory scratch;
    std::string log = scratch.file("log");
    IdeRun run(WedgeArgs("", "0", scratch.path(), {kTarget, "exit", "0", "done"}),
               ShimEnvironment(log, {{"SHIM_FAIL_WAIT_IN", "1"}}));
    ASSERT_TRUE(run.started());
    Finished f = RunToEnd(run);
    EXPECT_EQ(f.status, 0);
    EXPECT_THAT(f.errors, HasSubstr("\n ----Pellam wedge: error waiting for second half of wedge.\n"
                                    " ----   Target may remain running.\n"
                                    " ----   error no " + std::to_string(ECHILD) + " \"" + std::strerror(ECHILD) +
                                    "\".\n"));
    // The first process has ended there, which the relay takes as the order
    // to stop the target; the stream then closes.
}

#endif  // FAULT_SHIM_PATH

}  // namespace
