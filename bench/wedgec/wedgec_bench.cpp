// wedgec's relay against a tight loop, measured in one run:
//   - throughput of a payload from a target through wedge -> wedgec to the
//     IDE's Win32 pipe, against a tight loop doing the same 100-byte reads
//     from an identically set up terminal and writing each to a pipe;
//   - idle latency from the target's write to the IDE's read, for both,
//     with the target writing a timestamp every 23 ms.
// A Winelib program, so that it can be the IDE (a Win32 process on Win32
// pipes, as the IDE is) and run the tight loop on a POSIX terminal with the
// same clock as the target; the tight loop is a native program beside it. Prints ratios; exits 1 when wedgec misses its
// targets (throughput at least 0.8 of the tight loop, idle latency median
// under 1 ms).
//
//   wine-run --build-dir build/win32 build/win32/wedge/bench/wedgec_bench.exe [megabytes=50] [rounds=3]

#include "wedge/cygwin/path_conversion.h"
#include "wedge/cygwin/winelib_shim.h"

#include <windows.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kWedgeBin = PELLAM_WEDGE_BIN_DIR;
const char* const kTargets = PELLAM_CYGWIN_TARGETS_DIR;

long long NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// What a stream brought: its bytes counted, its timestamp lines' latencies.
struct Arrivals {
    bool timestamps = false;  // look for timestamp lines (the latency runs)
    long long bytes = 0;
    long long first = 0, last = 0;
    std::vector<double> latencyMs;
    std::string line;

    void take(const char* data, size_t size) {
        long long now = NowNs();
        if (bytes == 0) first = now;
        last = now;
        bytes += static_cast<long long>(size);
        if (!timestamps) return;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != '\n') {
                if (line.size() < 32) line += data[i];
                continue;
            }
            if (!line.empty() && line.size() < 20 && line.find_first_not_of("0123456789") == std::string::npos)
                latencyMs.push_back(static_cast<double>(now - std::stoll(line)) / 1e6);
            line.clear();
        }
    }
    double rate() const { return last > first ? static_cast<double>(bytes) / (static_cast<double>(last - first) / 1e9) : 0; }
};

// ---- the tight loop ----

// The native peer on a pipe of this program's.
Arrivals TightLoop(const std::vector<std::string>& target, bool timestamps = false) {
    Arrivals arrivals;
    arrivals.timestamps = timestamps;
    int out[2];
    if (::pipe(out) != 0) return arrivals;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<std::string> items{std::string(kTargets) + "/pty_tight_loop"};
    items.insert(items.end(), target.begin(), target.end());
    std::vector<char*> argv;
    for (auto& item : items) argv.push_back(&item[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned == 0) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            ssize_t n = ::read(out[0], buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            arrivals.take(buffer.data(), static_cast<size_t>(n));
        }
        ::waitpid(pid, nullptr, 0);
    }
    ::close(out[0]);
    return arrivals;
}

// ---- wedge -> wedgec, with this program as the IDE ----

std::string WindowsPath(const std::string& unixPath) {
    return pellam::wedgec::WindowsPathOf(unixPath).value_or(unixPath);
}

std::string InBlock(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

struct StreamReader {
    HANDLE stream;
    Arrivals* arrivals;
};

// The IDE's reading of its stream, on a Win32 thread of its own as in the
// IDE stand-in.
DWORD WINAPI ReadStream(void* parameter) {
    auto& reader = *static_cast<StreamReader*>(parameter);
    // On this thread's stack: Wine refuses I/O into memory it did not
    // allocate itself (the C library's heap).
    char buffer[1 << 16];
    DWORD got = 0;
    while (ReadFile(reader.stream, buffer, sizeof buffer, &got, nullptr) && got > 0) reader.arrivals->take(buffer, got);
    return 0;
}

Arrivals ThroughWedge(const std::string& targetArguments, bool timestamps = false) {
    Arrivals arrivals;
    arrivals.timestamps = timestamps;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, errRead, errWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0)) return arrivals;
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    std::string wedge = WindowsPath(std::string(kWedgeBin) + "/wedge.exe");
    // The stand-in cygwin1.dll beside the targets' directory, both on PATH.
    std::string standin = WindowsPath(std::string(kTargets) + "/../cygwin-standin");
    std::string line = "\"" + wedge + "\" PATH\\p" + InBlock(WindowsPath(kTargets)) + ";" + InBlock(standin) +
                       ";\\e 16 C:\\ ptytarget " + targetArguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = errWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "wedgec_bench: could not start %s: error %lu\n", wedge.c_str(), GetLastError());
        return arrivals;
    }
    CloseHandle(inRead);
    CloseHandle(errWrite);
    CloseHandle(process.hThread);
    StreamReader reader{errRead, &arrivals};
    HANDLE thread = CreateThread(nullptr, 0, ReadStream, &reader, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(errRead);
    CloseHandle(inWrite);
    return arrivals;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    pellam::wedgec::StartWinelibShim();
    long long megabytes = argc > 1 ? std::atoll(argv[1]) : 50;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (megabytes <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: wedgec_bench [megabytes] [rounds]\n");
        pellam::wedgec::ExitThroughWin32(2);
    }
    long long bytes = megabytes * 1000 * 1000;
    std::string target = std::string(kTargets) + "/ptytarget.exe";

    // Interleaved rounds, so a burst of load elsewhere hits both alike.
    std::vector<double> loop, wedgec;
    bool complete = true;
    for (int r = 0; r < rounds; ++r) {
        Arrivals a = TightLoop({target, "flood", std::to_string(bytes)});
        Arrivals b = ThroughWedge("flood " + std::to_string(bytes));
        // wedge's empty first line and wedgec's empty last one.
        complete = complete && a.bytes == bytes && b.bytes == bytes + 2;
        loop.push_back(a.rate());
        wedgec.push_back(b.rate());
    }
    double loopRate = Median(loop), wedgecRate = Median(wedgec);
    double ratio = loopRate > 0 ? wedgecRate / loopRate : 0;
    std::printf("throughput, %lld MB through the pty, median of %d rounds:\n", megabytes, rounds);
    std::printf("  tight loop, 100-byte reads  %7.1f MB/s\n", loopRate / 1e6);
    std::printf("  wedge -> wedgec             %7.1f MB/s   %.2f of the tight loop (target >= 0.80)%s\n",
                wedgecRate / 1e6, ratio, complete ? "" : "   BYTES MISSING");

    const int ticks = 100;
    std::string tick = "tick " + std::to_string(ticks) + " 23";
    Arrivals loopTicks = TightLoop({target, "tick", std::to_string(ticks), "23"}, true);
    Arrivals wedgecTicks = ThroughWedge(tick, true);
    double wedgecMedian = Quantile(wedgecTicks.latencyMs, 0.5);
    std::printf("idle latency, target's write to the IDE's read, %d writes 23 ms apart:\n", ticks);
    std::printf("  tight loop        median %.3f ms  p90 %.3f ms  max %.3f ms\n", Quantile(loopTicks.latencyMs, 0.5),
                Quantile(loopTicks.latencyMs, 0.9), Quantile(loopTicks.latencyMs, 1.0));
    std::printf("  wedge -> wedgec   median %.3f ms  p90 %.3f ms  max %.3f ms   (target: under 1 ms)\n", wedgecMedian,
                Quantile(wedgecTicks.latencyMs, 0.9), Quantile(wedgecTicks.latencyMs, 1.0));

    bool met = complete && ratio >= 0.8 && wedgecTicks.latencyMs.size() == static_cast<size_t>(ticks) &&
               wedgecMedian < 1.0;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    pellam::wedgec::ExitThroughWin32(met ? 0 : 1);
}
