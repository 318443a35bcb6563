// What wedge costs a run, against the same target started straight on the
// IDE's pipe in the same session. This program is the IDE: it makes the
// pipes, starts the process and reads the stream.
//
//   wedge_bench [megabytes=200] [rounds=7] [wedge.exe] [wedgetarget.exe]
// (by default the build tree's wedge\bin and wedge\companions beside this
// program's directory; at least 5 rounds)
// Every figure comes from interleaved rounds (the two sides take turns at
// going first); each ratio is the median of the rounds' own ratios,
// printed with their spread (lowest to highest), so that a round the shared
// machine slowed down shows instead of moving the figure.
// Prints, for pipe mode:
//   throughput: MB/s through wedge, MB/s straight (from the first byte to
//               the end of the stream), and the ratio (goal: at least 0.95)
//   Windows 98 relay: the same through wedge2's relay thread (copies run as
//               Windows 98), against straight
//   start: milliseconds from process creation to the target's first byte,
//          through wedge and straight (median of the rounds), and the ratio
//          (goal: at most 2); then the steps of a verbose start: when wedge
//          and wedge2 were running, when the target was created and when it
//          wrote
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
    // When each of the texts asked for first arrived (0: never).
    std::vector<double> markMs;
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
// With `marks`, the times at which each of those texts first arrived, in
// that order, instead of the marker's.
Timing Measure(const std::string& program, std::string commandLine, char marker,
               const std::vector<std::string>& marks = {}) {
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
    timing.markMs.assign(marks.size(), 0.0);
    std::string head;  // the stream's beginning, where the marks are looked for
    while (ReadFile(streamRead, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        const double now = Now() - start;
        if (!seen && marks.empty() && std::find(buffer, buffer + got, marker) != buffer + got) {
            seen = true;
            timing.firstByteMs = now;
        }
        if (!marks.empty() && head.size() < 4096) {
            head.append(buffer, got);
            // In their order: each is looked for after the one before.
            std::size_t from = 0;
            for (std::size_t i = 0; i < marks.size(); ++i) {
                const std::size_t at = head.find(marks[i], from);
                if (at == std::string::npos) break;
                if (timing.markMs[i] == 0) timing.markMs[i] = now;
                from = at + marks[i].size();
            }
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
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Pairs of figures from interleaved rounds.
struct Rounds {
    std::vector<double> measured, peer;
    void add(double a, double b) {
        measured.push_back(a);
        peer.push_back(b);
    }
    std::vector<double> ratios() const {
        std::vector<double> r;
        for (std::size_t i = 0; i < measured.size(); ++i) r.push_back(peer[i] > 0 ? measured[i] / peer[i] : 0.0);
        return r;
    }
    double ratio() const { return Median(ratios()); }
    // "lowest-highest" of the rounds' ratios.
    std::string spread() const {
        const auto r = ratios();
        char text[64];
        snprintf(text, sizeof text, "%.2f-%.2f", *std::min_element(r.begin(), r.end()),
                 *std::max_element(r.begin(), r.end()));
        return text;
    }
};

// Round i runs `first` before `second` when i is even, after it otherwise.
template <class A, class B>
void Interleaved(int i, A&& first, B&& second) {
    if (i % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

// The flags word's VERBOSE bit: the stages print their pid lines.
constexpr int kVerboseFlag = 0x80;

}  // namespace

int main(int argc, char** argv) {
    long megabytes = argc > 1 ? atol(argv[1]) : 200;
    int rounds = std::max(argc > 2 ? atoi(argv[2]) : 7, 5);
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

    // Rates count from the first byte on, so that the start (measured
    // below) is not in them.
    auto rate = [](const Timing& t) { return t.bytes / 1000.0 / (t.totalMs - t.firstByteMs); };
    auto throughput = [&](auto&& measured, auto&& peer) {
        Rounds result;
        for (int i = 0; i < rounds; ++i) {
            Timing a, b;
            Interleaved(i, [&] { a = measured(steps); }, [&] { b = peer(steps); });
            result.add(rate(a), rate(b));
        }
        return result;
    };
    const Rounds pipe = throughput(throughWedge, straight);
    printf("pipe mode throughput, %ld MB, %d rounds: through wedge %.1f MB/s, straight %.1f MB/s, ratio %.2f "
           "(rounds %s; goal >= 0.95)\n",
           megabytes, rounds, Median(pipe.measured), Median(pipe.peer), pipe.ratio(), pipe.spread().c_str());

    std::string front98 = Windows98Front(wedge);
    if (!front98.empty()) {
        auto through98 = [&](const std::string& targetSteps) {
            return Measure(front98,
                           "\"" + front98 + "\" \\e 0 \"" + std::string(cwd) + "\" \"" + target + "\" " + targetSteps, 'a');
        };
        through98("out:a");
        const Rounds relay = throughput(through98, straight);
        printf("Windows 98 relay throughput, %ld MB, %d rounds: through wedge2's relay %.1f MB/s, straight %.1f MB/s, "
               "ratio %.2f (rounds %s)\n",
               megabytes, rounds, Median(relay.measured), Median(relay.peer), relay.ratio(), relay.spread().c_str());
    }

    // Starts are short and the machine's noise is not: more rounds.
    const int startRounds = 4 * rounds;
    Rounds starts;
    for (int i = 0; i < startRounds; ++i) {
        double w = 0, d = 0;
        Interleaved(i, [&] { w = throughWedge("out:a").firstByteMs; }, [&] { d = straight("out:a").firstByteMs; });
        starts.add(w, d);
    }
    printf("start to first byte, %d rounds: through wedge %.1f ms, straight %.1f ms, ratio %.2f (rounds %s; goal <= 2)\n",
           startRounds, Median(starts.measured), Median(starts.peer), starts.ratio(), starts.spread().c_str());

    // Where a pipe-mode start spends its time: a verbose run's stream tells
    // when wedge and wedge2 were running (their pid lines) and when the
    // target wrote.
    {
        const std::vector<std::string> marks = {"pid for wedge is", "pid for wedge2 is", "pid for process is",
                                                "start-mark"};
        std::vector<std::vector<double>> at(marks.size());
        for (int i = 0; i < startRounds; ++i) {
            const Timing t = Measure(wedge,
                                     "\"" + wedge + "\" \\e " + std::to_string(kVerboseFlag) + " \"" +
                                         std::string(cwd) + "\" \"" + target + "\" out:start-mark",
                                     0, marks);
            for (std::size_t m = 0; m < marks.size(); ++m) at[m].push_back(t.markMs[m]);
        }
        printf("start steps, verbose, %d rounds (medians from the front end's creation): wedge running %.1f ms, "
               "wedge2 running %.1f ms, target created %.1f ms, target's first byte %.1f ms\n",
               startRounds, Median(at[0]), Median(at[1]), Median(at[2]), Median(at[3]));
    }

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
    Rounds caught;
    for (int i = 0; i < rounds; ++i) {
        double c = 0, p = 0;
        Interleaved(
            i,
            [&] {
                DeleteFileA(record.c_str());
                inMode(12, timedSteps);
                c = RecordedMicroseconds(record);
            },
            [&] {
                DeleteFileA(record.c_str());
                RunOnOwnConsole(target, timedSteps);
                p = RecordedMicroseconds(record);
            });
        caught.add(c, p);
    }
    printf("debug mode WriteConsoleA, %d calls, %d rounds: caught %.1f us per call, without debugging %.1f us, "
           "ratio %.1f (rounds %s)\n",
           calls, rounds, Median(caught.measured), Median(caught.peer), caught.ratio(), caught.spread().c_str());

    Rounds debugStarts;
    inMode(12, "wca:a");
    for (int i = 0; i < rounds; ++i) {
        double ds = 0, ps = 0;
        Interleaved(i, [&] { ds = inMode(12, "wca:a").firstByteMs; }, [&] { ps = inMode(0, "out:a").firstByteMs; });
        debugStarts.add(ds, ps);
    }
    printf("debug mode start to first byte, %d rounds: debug %.1f ms, pipe %.1f ms, ratio %.1f (rounds %s)\n", rounds,
           Median(debugStarts.measured), Median(debugStarts.peer), debugStarts.ratio(), debugStarts.spread().c_str());
    return 0;
}
