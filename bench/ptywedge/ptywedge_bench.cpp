// ptywedge's relay against its peers, measured in one run:
//   - throughput of a payload through the pty: ptywedge, a tight loop doing
//     the same 100-byte blocking reads on an identically set up terminal,
//     and `script -qfec`;
//   - idle latency from the target's write to the IDE's read: ptywedge and
//     the tight loop, with the target writing a timestamp every 23 ms.
// Prints ratios; exits 1 when ptywedge misses its targets (throughput at
// least 0.8 of the tight loop, idle latency median under 1 ms).
//
//   ptywedge_bench [megabytes=100] [rounds=3]

#include "wedge/pty/terminal_settings.h"
#include "wedge/unix/pty_open.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kWedge = PTYWEDGE_PATH;
const char* const kTarget = PTY_TARGET_PATH;

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long long NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A peer: a process whose relayed bytes arrive on the pipe `out`.
struct Peer {
    pid_t pid = -1;
    int out = -1;
    int in = -1;  // the IDE's end of the peer's input, kept open and silent
};

[[noreturn]] void ExecOrDie(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "ptywedge_bench: cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
}

// The relayed stream goes to the child's fd `streamFd` (2 for ptywedge,
// 1 for script and the loop); the other output goes to /dev/null.
Peer Spawn(const std::vector<std::string>& argv, int streamFd) {
    int out[2], in[2];
    if (pipe(out) || pipe(in)) std::abort();
    Peer peer;
    peer.pid = fork();
    if (peer.pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(in[0], 0);
        dup2(streamFd == 1 ? out[1] : null, 1);
        dup2(streamFd == 2 ? out[1] : null, 2);
        close(out[0]);
        close(out[1]);
        close(in[0]);
        close(in[1]);
        close(null);
        ExecOrDie(argv);
    }
    close(out[1]);
    close(in[0]);
    peer.out = out[0];
    peer.in = in[1];
    return peer;
}

// The peer that does nothing but relay: same terminal settings as
// ptywedge, blocking 100-byte reads from the master, each written out.
Peer SpawnTightLoop(const std::vector<std::string>& target) {
    int out[2];
    if (pipe(out)) std::abort();
    Peer peer;
    peer.pid = fork();
    if (peer.pid == 0) {
        close(out[0]);
        ptywedge::PseudoTerminal pty;
        if (!ptywedge::OpenPseudoTerminal(pty)) _exit(3);
        pellam::wedge::pty::ApplyWedgeTerminalSettings(pty.master);
        pid_t child = fork();
        if (child == 0) {
            close(pty.master);
            dup2(pty.slave, 0);
            dup2(pty.slave, 1);
            dup2(pty.slave, 2);
            close(pty.slave);
            ExecOrDie(target);
        }
        close(pty.slave);  // so the master reports the end once the target is gone
        char buffer[100];
        for (;;) {
            ssize_t n = read(pty.master, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            ssize_t done = 0;
            while (done < n) {
                ssize_t w = write(out[1], buffer + done, static_cast<size_t>(n - done));
                if (w <= 0) _exit(1);
                done += w;
            }
        }
        waitpid(child, nullptr, 0);
        _exit(0);
    }
    close(out[1]);
    peer.out = out[0];
    return peer;
}

void Finish(Peer& peer) {
    if (peer.in >= 0) close(peer.in);
    close(peer.out);
    waitpid(peer.pid, nullptr, 0);
}

// Bytes per second from the first byte to the end of the stream.
double Throughput(Peer peer, long long expected) {
    static char buffer[1 << 16];
    long long total = 0;
    double first = 0;
    for (;;) {
        ssize_t n = read(peer.out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (total == 0) first = Now();
        total += n;
    }
    double last = Now();
    Finish(peer);
    if (total < expected) {
        std::fprintf(stderr, "ptywedge_bench: only %lld of %lld bytes arrived\n", total, expected);
        return 0;
    }
    return static_cast<double>(expected) / (last - first);
}

// Milliseconds from each timestamp line's write to its arrival here.
std::vector<double> Latencies(Peer peer) {
    std::vector<double> ms;
    std::string line;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(peer.out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        long long arrived = NowNs();
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                ms.push_back(static_cast<double>(arrived - std::stoll(line)) / 1e6);
            line.clear();
        }
    }
    Finish(peer);
    std::sort(ms.begin(), ms.end());
    return ms;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    long long megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (megabytes <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: ptywedge_bench [megabytes] [rounds]\n");
        return 2;
    }
    long long bytes = megabytes * 1000 * 1000;
    std::string size = std::to_string(bytes);
    std::vector<std::string> flood{kTarget, "flood", size};
    std::vector<std::string> wedge{kWedge, "", "0", "/tmp", kTarget, "flood", size};
    std::vector<std::string> script{"script", "-qfec", std::string(kTarget) + " flood " + size, "/dev/null"};

    // Interleaved rounds, so a burst of load elsewhere hits all peers alike.
    std::vector<double> loop, ptywedge, scripted;
    for (int r = 0; r < rounds; ++r) {
        loop.push_back(Throughput(SpawnTightLoop(flood), bytes));
        ptywedge.push_back(Throughput(Spawn(wedge, 2), bytes));
        scripted.push_back(Throughput(Spawn(script, 1), bytes));
    }
    double loopRate = Median(loop), wedgeRate = Median(ptywedge), scriptRate = Median(scripted);
    double ratio = loopRate > 0 ? wedgeRate / loopRate : 0;
    std::printf("throughput, %lld MB through the pty, median of %d rounds:\n", megabytes, rounds);
    std::printf("  tight loop, 100-byte reads  %7.1f MB/s\n", loopRate / 1e6);
    std::printf("  ptywedge                    %7.1f MB/s   %.2f of the tight loop (target >= 0.80)\n",
                wedgeRate / 1e6, ratio);
    std::printf("  script -qfec                %7.1f MB/s   ptywedge is %.2f of it\n", scriptRate / 1e6,
                scriptRate > 0 ? wedgeRate / scriptRate : 0);

    const int ticks = 100;
    std::vector<std::string> ticker{kTarget, "tick", std::to_string(ticks), "23"};
    std::vector<std::string> wedgeTicker{kWedge, "", "0", "/tmp", kTarget, "tick", std::to_string(ticks), "23"};
    std::vector<double> loopLatency = Latencies(SpawnTightLoop(ticker));
    std::vector<double> wedgeLatency = Latencies(Spawn(wedgeTicker, 2));
    double wedgeMedian = Quantile(wedgeLatency, 0.5);
    std::printf("idle latency, target's write to the IDE's read, %d writes 23 ms apart:\n", ticks);
    std::printf("  tight loop   median %.3f ms  p90 %.3f ms  max %.3f ms\n", Quantile(loopLatency, 0.5),
                Quantile(loopLatency, 0.9), Quantile(loopLatency, 1.0));
    std::printf("  ptywedge     median %.3f ms  p90 %.3f ms  max %.3f ms   (target: under 1 ms)\n", wedgeMedian,
                Quantile(wedgeLatency, 0.9), Quantile(wedgeLatency, 1.0));

    bool met = ratio >= 0.8 && wedgeLatency.size() == static_cast<size_t>(ticks) && wedgeMedian < 1.0;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
