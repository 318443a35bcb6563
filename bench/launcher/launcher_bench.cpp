// How much pellam adds: (1) from starting pellam.exe to the IDE's first
// record line, against starting the IDE (the test java.exe) directly; (2) from
// starting a second pellam.exe to the request line in the running IDE,
// against writing the same line to the IDE's standard input directly.
// Prints medians and their ratios.

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace pellam::test;
using Clock = std::chrono::steady_clock;

namespace {

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Polls the record closely; the 10 ms steps of the test helper are too coarse.
bool WaitFor(const std::string& path, const std::string& text, std::chrono::milliseconds timeout) {
    // The deadline is taken once, on the steady clock, so a change of the system time can neither
    // cut the wait short nor stretch it. Each pass reads the whole record again, so the text must
    // be one that no earlier step can have left there; callers see to that with a new record file
    // or a numbered request.
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (ReadWholeFile(path).find(text) != std::string::npos) return true;
        Sleep(1);
    }
    return false;
}

// Takes its own copy, so sorting leaves the caller's order alone. With an even count it gives the
// upper of the two middle values: of 4 values, index 2, the third smallest. An empty list gives 0,
// which the ratios at the end test for.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The settings common to every start. The variables are removed so that what the caller's shell
// has set cannot steer one side of a comparison.
ChildOptions Base(const std::string& program, const std::string& record) {
    ChildOptions o;
    o.argv = {program};
    o.env["TESTIDE_RECORD"] = record;
    o.unsetEnv = {"PELLAM_HOME", "PELLAM_JAVA", "PELLAM_CLASSPATH", "PELLAM_EXTENSIONS", "TESTIDE_BEHAVIOUR"};
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0 rounds: the loops are passed over and medians and ratios
    // print as 0.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    // The last step finds the launcher by this window class alone, so another one already running
    // could be sent the message meant for ours.
    if (FindWindowA("PellamClass", nullptr)) {
        std::fprintf(stderr, "launcher_bench: a pellam launcher is running; end it first\n");
        return 1;
    }
    ScratchDirectory dir;
    // The copies lie in home\bin and home\jdk\bin, since Base leaves pellam.exe no variable that
    // names its home or the java.exe to start.
    const std::string home = dir.file("home");
    std::filesystem::create_directories(home + "\\bin");
    std::filesystem::create_directories(home + "\\jdk\\bin");
    const std::string pellam = home + "\\bin\\pellam.exe";
    const std::string java = home + "\\jdk\\bin\\java.exe";
    if (!CopyWholeFile(BuildDirectory() + "\\launcher\\pellam.exe", pellam) ||
        !CopyWholeFile(BuildDirectory() + "\\fakejdk\\bin\\java.exe", java)) {
        std::fprintf(stderr, "launcher_bench: set PELLAM_BUILD_DIR to the win32 build tree\n");
        return 1;
    }

    // (1) Start-up.
    std::vector<double> direct, launched;
    for (int i = 0; i < rounds; ++i) {
        // Both ways run within each round, so a change in the machine's load falls on both
        // medians.
        for (int viaPellam = 0; viaPellam < 2; ++viaPellam) {
            // A record for each start, such as start3_0 for the direct one and start3_1 through
            // pellam.exe; in a shared file the "started" of an earlier start would end the wait at
            // once.
            const std::string record = dir.file("start" + std::to_string(i) + "_" + std::to_string(viaPellam));
            ChildOptions o = Base(viaPellam ? pellam : java, record);
            o.env["TESTIDE_BEHAVIOUR"] = "exit=0";
            const auto start = Clock::now();
            auto child = ChildProcess::Start(o);
            if (!child || !WaitFor(record, "started\n", std::chrono::seconds(20))) {
                std::fprintf(stderr, "launcher_bench: no start\n");
                return 1;
            }
            (viaPellam ? launched : direct).push_back(Milliseconds(Clock::now() - start));
            // Not timed. It gives the process time to end, so that the next start does not compete
            // with it.
            child->waitForExit(std::chrono::seconds(10));
        }
    }

    // (2) Hand-off: a second launcher against a line written straight to the IDE.
    std::vector<double> written, handedOff;
    {
        const std::string record = dir.file("direct-requests");
        auto ide = ChildProcess::Start(Base(java, record));
        for (int i = 0; i < rounds && ide; ++i) {
            // The same request line that the second launcher is expected to cause below, so both
            // halves wait for the same kind of entry. The number makes it unique in a record that
            // all rounds share.
            const std::string line = "open2: -1:C:\\bench\\D" + std::to_string(i) + ".java\n";
            const auto start = Clock::now();
            ide->writeInput(line);
            if (!WaitFor(record, "request " + line, std::chrono::seconds(10))) return 1;
            written.push_back(Milliseconds(Clock::now() - start));
        }
        if (ide) ide->closeInput();
    }
    {
        const std::string record = dir.file("handoff-requests");
        auto first = ChildProcess::Start(Base(pellam, record));
        // Waits until the first IDE has written to its record, so that its start-up is not counted
        // in the first hand-off.
        if (!first || !WaitFor(record, "cwd=", std::chrono::seconds(20))) return 1;
        for (int i = 0; i < rounds; ++i) {
            const std::string file = "C:\\bench\\H" + std::to_string(i) + ".java";
            ChildOptions o = Base(pellam, record);
            o.argv.push_back(file);
            const auto start = Clock::now();
            auto second = ChildProcess::Start(o);
            // The second launcher is given just the file name; the time ends when that name shows
            // up as a request in the record, not when the second process exits.
            if (!second || !WaitFor(record, "request open2: -1:" + file + "\n", std::chrono::seconds(10))) return 1;
            handedOff.push_back(Milliseconds(Clock::now() - start));
            second->waitForExit(std::chrono::seconds(10));
        }
        // Posted rather than sent, so the benchmark does not block in the launcher's window
        // procedure; the wait below gives the launcher up to 10 seconds to end.
        if (HWND monitor = FindWindowA("PellamClass", nullptr))
            PostMessageA(monitor, WM_COMMAND, MAKEWPARAM(9997, BN_CLICKED), 0);
        first->waitForExit(std::chrono::seconds(10));
    }

    // Here a ratio above 1 means that pellam.exe takes longer: 40 ms alone and 60 ms through it
    // print 1.50.
    const double d = Median(direct), l = Median(launched), w = Median(written), h = Median(handedOff);
    std::printf("launcher_bench: %d rounds, medians\n", rounds);
    std::printf("  start to IDE's first line: test IDE alone %.1f ms, through pellam.exe %.1f ms, ratio %.2f\n", d, l,
                d > 0 ? l / d : 0);
    std::printf("  request to IDE: written to its stdin %.1f ms, second pellam.exe %.1f ms, ratio %.2f\n", w, h,
                w > 0 ? h / w : 0);
    return 0;
}
