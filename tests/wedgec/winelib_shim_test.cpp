// The Winelib shim on its own: the shim probe, started by this Win32 test
// on Win32 pipes, shows what its POSIX side gets through the bridged
// descriptors, the C library's environment and working directory, and what
// its exit code becomes.

#include "tests/wedgec/wedgec_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellam::wedgec::test {
namespace {

using namespace std::chrono_literals;
using pellam::test::ChildOptions;
using pellam::test::ChildProcess;
using pellam::test::ScratchDirectory;
using ::testing::HasSubstr;

struct ProbeRun {
    std::optional<int> status;
    std::string output, errors;
};

ProbeRun Probe(ChildOptions options, const std::string& input = "") {
    options.argv.insert(options.argv.begin(), TargetsDirectory() + "\\shimprobe.exe");
    ProbeRun run;
    auto probe = ChildProcess::Start(options);
    if (!probe) {
        ADD_FAILURE() << "could not start the shim probe";
        return run;
    }
    if (!input.empty()) probe->writeInput(input);
    probe->closeInput();
    run.status = probe->waitForExit(20s);
    if (!run.status) probe->kill();
    run.output = probe->output();
    run.errors = probe->errors();
    return run;
}

// A wrong step is named before any step runs: nothing on fd 1, status 99.
struct ProbeRefusal {
    const char* name;
    std::vector<std::string> steps;
    std::string errors;
};
void PrintTo(const ProbeRefusal& c, std::ostream* os) { *os << c.name; }

class ShimProbeRefusal : public ::testing::TestWithParam<ProbeRefusal> {};

TEST_P(ShimProbeRefusal, NamesTheStepAndRunsNone) {
    ChildOptions options;
    options.argv = GetParam().steps;
    ProbeRun run = Probe(options);
    EXPECT_EQ(run.status, 99);
    EXPECT_EQ(run.errors, GetParam().errors);
    EXPECT_EQ(run.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    WinelibShim, ShimProbeRefusal,
    ::testing::Values(
        ProbeRefusal{"UnknownStep", {"bytes:3", "jump"}, "shim_probe: unknown step jump\n"},
        ProbeRefusal{"BytesWord", {"bytes:x"}, "shim_probe: step bytes:x: give bytes:0..1073741824, a whole number\n"},
        ProbeRefusal{"BytesTooMany", {"bytes:99999999999"},
                     "shim_probe: step bytes:99999999999: give bytes:0..1073741824, a whole number\n"},
        ProbeRefusal{"ExitNegative", {"bytes:3", "exit:-1"},
                     "shim_probe: step exit:-1: give exit:0..4294967295, a whole number\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Everything written just before the exit has reached the Win32 pipes
// when the parent sees the exit code.
TEST(WinelibShim, ExitCodeAndEveryByteReachTheParent) {
    ChildOptions options;
    options.argv = {"bytes:300000", "err:done", "exit:7"};
    ProbeRun run = Probe(options);
    EXPECT_EQ(run.status, 7);
    ASSERT_EQ(run.output.size(), 300000u);
    std::string expected(300000, ' ');
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>('a' + i % 26);
    EXPECT_TRUE(run.output == expected) << "the bytes differ";
    EXPECT_EQ(run.errors, "done\n");
}

TEST(WinelibShim, InputArrivesOnDescriptorZero) {
    ChildOptions options;
    options.argv = {"line", "line"};
    ProbeRun run = Probe(options, "first\nsecond\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "line=first\nline=second\n");
}

// The variables the Win32 parent set, PATH in its POSIX form; a Unix-only
// variable (HOME) stays.
TEST(WinelibShim, EnvironmentIsTheWin32One) {
    ScratchDirectory dir;
    ChildOptions options;
    options.env = {{"SHIM_VALUE", "two words"}, {"SHIM_EMPTY", ""}, {"PATH", dir.path() + ";C:\\no\\such\\dir;;C:\\windows"}};
    options.argv = {"env:SHIM_VALUE", "env:SHIM_EMPTY", "env:PATH", "env:HOME"};
    ProbeRun run = Probe(options);
    EXPECT_THAT(run.output, HasSubstr("SHIM_VALUE=two words\nSHIM_EMPTY=\nPATH=" + UnixPath(dir.path()) + ":" +
                                      UnixPath("C:\\windows") + "\nHOME="));
}

TEST(WinelibShim, WorkingDirectoryFollowsTheWin32One) {
    ScratchDirectory dir, other;
    ChildOptions options;
    options.workingDirectory = dir.path();
    std::string first = UnixPath(dir.path()), second = UnixPath(other.path());
    options.argv = {"cwd-is:" + first, "chdir:" + other.path(), "cwd-is:" + second, "chdir:C:\\no\\such\\dir",
                    "cwd-is:" + second};
    ProbeRun run = Probe(options);
    EXPECT_EQ(run.output, "cwd is " + first + "\ncwd is " + second + "\nchdir failed\ncwd is " + second + "\n");
}

}  // namespace
}  // namespace pellam::wedgec::test
