// What wedge costs a run, against the same target started straight on the
// IDE's pipe in the same session. This program is the IDE: it makes the
// pipes, starts the process and reads the stream.
//
//   wedge_bench [megabytes] [rounds] [wedge.exe] [wedgetarget.exe]
// (by default the build tree's wedge\bin and wedge\companions beside this
// program's directory)
// Prints, for pipe mode:
//   throughput: MB/s through wedge, MB/s straight (from the first byte to
//               the end of the stream), and the ratio
//   Windows 98 relay: the same through wedge2's relay thread (copies run as
//               Windows 98), against straight
//   start: milliseconds from process creation to the target's first byte,
//          through wedge and straight (median of the rounds), and the ratio
// and for the debug mode:
//   WriteConsoleA: microseconds per call caught by wedge2 (the target timing
//          its own calls), against the same calls on a console of its own
//          without a debugger, and the ratio
//   start: to the first byte of a debug-mode run against a pipe-mode run of
//          the same target (median of the rounds), and the ratio

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Directory() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    return dir.substr(0, dir.find_last_of('\\'));
}

struct Timing {
    double firstByteMs = 0;
    double totalMs = 0;
    unsigned long long bytes = 0;
};

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Starts `commandLine` with the stream pipe as standard output and error
// (and an idle input pipe), reads until every writer is gone. `marker` is
// the first byte of the target's own output.
Timing Measure(const std::string& program, std::string commandLine, char marker) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, streamRead, streamWrite;
    CreatePipe(&inRead, &inWrite, &inherit, 0);
    CreatePipe(&streamRead, &streamWrite, &inherit, 65536);
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(streamRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = streamWrite;
    startup.hStdError = streamWrite;
    PROCESS_INFORMATION process{};
    Timing timing;
    double start = Now();
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        fprintf(stderr, "wedge_bench: could not start %s (%lu)\n", program.c_str(), GetLastError());
        ExitProcess(1);
    }
    CloseHandle(inRead);
    CloseHandle(streamWrite);
    static char buffer[65536];
    DWORD got = 0;
    bool seen = false;
    while (ReadFile(streamRead, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (!seen && std::find(buffer, buffer + got, marker) != buffer + got) {
            seen = true;
            timing.firstByteMs = Now() - start;
        }
        timing.bytes += got;
    }
    timing.totalMs = Now() - start;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(inWrite);
    CloseHandle(streamRead);
    return timing;
}

// Copies of both stages under names of their own, which Wine runs as
// Windows 98 (per-executable AppDefaults): there wedge2 relays the target's
// output through its own pipe and thread. Empty when it cannot be set up.
std::string Windows98Front(const std::string& wedge) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string dir = std::string(temp) + "wedge-bench-98";
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string front = dir + "\\benchwedge.exe", second = dir + "\\benchwedge2.exe";
    std::string secondSource = wedge.substr(0, wedge.size() - 4) + "2.exe";
    if (!CopyFileA(wedge.c_str(), front.c_str(), FALSE) || !CopyFileA(secondSource.c_str(), second.c_str(), FALSE))
        return "";
    for (const char* name : {"benchwedge.exe", "benchwedge2.exe"}) {
        HKEY key = nullptr;
        std::string path = std::string("Software\\Wine\\AppDefaults\\") + name;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return "";
        RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
        RegCloseKey(key);
    }
    return front;
}

// The number after "wca-timed us=" in the target's record file.
double RecordedMicroseconds(const std::string& record) {
    HANDLE file = CreateFileA(record.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    char text[4096] = {};
    DWORD got = 0;
    if (file != INVALID_HANDLE_VALUE) {
        ReadFile(file, text, sizeof text - 1, &got, nullptr);
        CloseHandle(file);
    }
    const char* at = strstr(text, "wca-timed us=");
    return at ? atof(at + 13) : 0;
}

// The target alone on a new console, not debugged.
void RunOnOwnConsole(const std::string& target, const std::string& steps) {
    std::string commandLine = "\"" + target + "\" " + steps;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(target.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                        &startup, &process)) {
        fprintf(stderr, "wedge_bench: could not start %s (%lu)\n", target.c_str(), GetLastError());
        ExitProcess(1);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    long megabytes = argc > 1 ? atol(argv[1]) : 50;
    int rounds = argc > 2 ? atoi(argv[2]) : 5;
    std::string dir = Directory();
    std::string wedge = argc > 3 ? argv[3] : dir + "\\..\\bin\\wedge.exe";
    std::string target = argc > 4 ? argv[4] : dir + "\\..\\companions\\wedgetarget.exe";
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    unsigned long long bytes = static_cast<unsigned long long>(megabytes) * 1000000ull;
    std::string steps = "bytes:" + std::to_string(bytes);
    auto throughWedge = [&](const std::string& targetSteps) {
        return Measure(wedge, "\"" + wedge + "\" \\e 0 \"" + std::string(cwd) + "\" \"" + target + "\" " + targetSteps,
                       'a');
    };
    auto straight = [&](const std::string& targetSteps) {
        return Measure(target, "\"" + target + "\" " + targetSteps, 'a');
    };

    // Warm both paths once (page cache, Wine's loader).
    throughWedge("out:a");
    straight("out:a");

    // Interleaved rounds, medians: the machine is shared and noisy. Rates
    // count from the first byte on, so that the start (measured below) is
    // not in them.
    const int throughputRounds = rounds < 3 ? rounds : 3;
    auto medianRates = [&](auto&& measured, auto&& peer) {
        std::vector<double> measuredRates, peerRates;
        for (int i = 0; i < throughputRounds; ++i) {
            Timing a = measured(steps);
            Timing b = peer(steps);
            measuredRates.push_back(a.bytes / 1000.0 / (a.totalMs - a.firstByteMs));
            peerRates.push_back(b.bytes / 1000.0 / (b.totalMs - b.firstByteMs));
        }
        return std::make_pair(Median(measuredRates), Median(peerRates));
    };
    auto [wedgeRate, directRate] = medianRates(throughWedge, straight);
    printf("pipe mode throughput, %ld MB (median of %d): through wedge %.1f MB/s, straight %.1f MB/s, ratio %.2f\n",
           megabytes, throughputRounds, wedgeRate, directRate, wedgeRate / directRate);

    std::string front98 = Windows98Front(wedge);
    if (!front98.empty()) {
        auto through98 = [&](const std::string& targetSteps) {
            return Measure(front98,
                           "\"" + front98 + "\" \\e 0 \"" + std::string(cwd) + "\" \"" + target + "\" " + targetSteps, 'a');
        };
        through98("out:a");
        auto [relayRate, straightRate] = medianRates(through98, straight);
        printf("Windows 98 relay throughput, %ld MB (median of %d): through wedge2's relay %.1f MB/s, straight %.1f "
               "MB/s, ratio %.2f\n",
               megabytes, throughputRounds, relayRate, straightRate, relayRate / straightRate);
    }

    std::vector<double> wedgeStarts, directStarts;
    for (int i = 0; i < rounds; ++i) {
        wedgeStarts.push_back(throughWedge("out:a").firstByteMs);
        directStarts.push_back(straight("out:a").firstByteMs);
    }
    double w = Median(wedgeStarts), d = Median(directStarts);
    printf("start to first byte (median of %d): through wedge %.1f ms, straight %.1f ms, ratio %.1f\n", rounds, w, d,
           w / d);

    // The debug mode: one caught WriteConsoleA call, and the start.
    auto inMode = [&](int flags, const std::string& targetSteps) {
        return Measure(wedge,
                       "\"" + wedge + "\" \\e " + std::to_string(flags) + " \"" + std::string(cwd) + "\" \"" + target +
                           "\" " + targetSteps,
                       'a');
    };
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string record = std::string(temp) + "wedge-bench-calls.txt";
    const int calls = 2000;
    std::string timedSteps = "record:\"" + record + "\" wca-timed:" + std::to_string(calls);
    std::vector<double> caught, plain;
    for (int i = 0; i < throughputRounds; ++i) {
        DeleteFileA(record.c_str());
        inMode(12, timedSteps);
        caught.push_back(RecordedMicroseconds(record));
        DeleteFileA(record.c_str());
        RunOnOwnConsole(target, timedSteps);
        plain.push_back(RecordedMicroseconds(record));
    }
    double c = Median(caught), p = Median(plain);
    printf("debug mode WriteConsoleA, %d calls (median of %d): caught %.1f us per call, without debugging %.1f us, "
           "ratio %.1f\n",
           calls, throughputRounds, c, p, p > 0 ? c / p : 0.0);

    std::vector<double> debugStarts, pipeStarts;
    inMode(12, "wca:a");
    for (int i = 0; i < rounds; ++i) {
        debugStarts.push_back(inMode(12, "wca:a").firstByteMs);
        pipeStarts.push_back(inMode(0, "out:a").firstByteMs);
    }
    double ds = Median(debugStarts), ps = Median(pipeStarts);
    printf("debug mode start to first byte (median of %d): debug %.1f ms, pipe %.1f ms, ratio %.1f\n", rounds, ds, ps,
           ds / ps);
    return 0;
}
