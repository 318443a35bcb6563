// pty_target: a small program for ptywedge's tests and benchmark to run on
// the terminal. One action per run, chosen by the first argument:
//
//   lines                    writes "one\ntwo\n"
//   exit N [TEXT]            writes TEXT (no line feed), exits with N
//   signal N                 kills itself with signal N
//   env NAME...              one line per name: "NAME=value" or "NAME unset"
//   terminal                 one line describing its standard streams' terminal
//   echo N                   reads N lines, answers each with "got <line>"
//   wait-input FILE [ignore|survive]
//                            writes its pid to FILE, then blocks reading its
//                            input; on SIGHUP it appends the monotonic clock
//                            (ns) to FILE and exits, with "ignore" ignores
//                            the signal, with "survive" appends and goes on
//   flood N                  writes N bytes ('A' to 'Z' over and over), exits 0
//   tick COUNT MS            COUNT times: sleeps MS, writes the monotonic
//                            clock in ns and a line feed
//   slow-reader N MS         writes "sleeping", sleeps MS, then reads N bytes
//                            and writes "read <count> <FNV-1a hash, hex>"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool Say(const std::string& text) { return WriteAll(STDOUT_FILENO, text.data(), text.size()); }

long long MonotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

const char* g_hupFile = nullptr;
bool g_hupEnds = true;

void OnHangUp(int) {
    // Only async-signal-safe calls here.
    char text[32];
    long long ns = MonotonicNanoseconds();
    int len = 0;
    char digits[24];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + ns % 10);
        ns /= 10;
    } while (ns > 0);
    text[len++] = 'h';
    text[len++] = 'u';
    text[len++] = 'p';
    text[len++] = ' ';
    while (d > 0) text[len++] = digits[--d];
    text[len++] = '\n';
    int fd = ::open(g_hupFile, O_WRONLY | O_APPEND);
    if (fd >= 0) {
        WriteAll(fd, text, static_cast<size_t>(len));
        ::close(fd);
    }
    if (g_hupEnds) ::_exit(0);
}

int ReadLine(std::string& line) {
    line.clear();
    char c;
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.empty() ? -1 : 0;
        if (c == '\n' || c == '\r') return 0;
        line += c;
    }
}

int Usage() {
    std::fprintf(stderr, "pty_target: unknown action (see the source for the list)\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string action = argv[1];

    if (action == "lines") {
        Say("one\ntwo\n");
        return 0;
    }
    if (action == "exit" && argc >= 3) {
        if (argc >= 4) Say(argv[3]);
        return std::atoi(argv[2]);
    }
    if (action == "signal" && argc >= 3) {
        ::kill(::getpid(), std::atoi(argv[2]));
        ::pause();
        return 0;
    }
    if (action == "env") {
        for (int i = 2; i < argc; ++i) {
            const char* value = std::getenv(argv[i]);
            Say(std::string(argv[i]) + (value ? "=" + std::string(value) : std::string(" unset")) + "\n");
        }
        return 0;
    }
    if (action == "terminal") {
        termios t{};
        winsize w{};
        bool haveModes = ::tcgetattr(STDOUT_FILENO, &t) == 0;
        ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w);
        char text[256];
        std::snprintf(text, sizeof text,
                      "tty=%d%d%d rows=%d cols=%d opost=%d icanon=%d echo=%d isig=%d cs8=%d cread=%d "
                      "speed=%d ctty=%d\n",
                      ::isatty(0), ::isatty(1), ::isatty(2), w.ws_row, w.ws_col,
                      haveModes && (t.c_oflag & OPOST) ? 1 : 0, haveModes && (t.c_lflag & ICANON) ? 1 : 0,
                      haveModes && (t.c_lflag & ECHO) ? 1 : 0, haveModes && (t.c_lflag & ISIG) ? 1 : 0,
                      haveModes && (t.c_cflag & CSIZE) == CS8 ? 1 : 0, haveModes && (t.c_cflag & CREAD) ? 1 : 0,
                      haveModes && cfgetospeed(&t) == B9600 ? 9600 : -1,
                      // A controlling terminal would give the target a session of its own.
                      ::tcgetpgrp(STDOUT_FILENO) >= 0 ? 1 : 0);
        Say(text);
        return 0;
    }
    if (action == "echo" && argc >= 3) {
        int count = std::atoi(argv[2]);
        std::string line;
        for (int i = 0; i < count && ReadLine(line) == 0; ++i) Say("got " + line + "\n");
        return 0;
    }
    if (action == "wait-input" && argc >= 3) {
        g_hupFile = argv[2];
        bool ignore = argc >= 4 && std::strcmp(argv[3], "ignore") == 0;
        g_hupEnds = !(argc >= 4 && std::strcmp(argv[3], "survive") == 0);
        if (ignore) {
            ::signal(SIGHUP, SIG_IGN);
        } else {
            struct sigaction onHup {};
            onHup.sa_handler = OnHangUp;
            sigaction(SIGHUP, &onHup, nullptr);
        }
        FILE* f = std::fopen(g_hupFile, "w");
        if (!f) return 1;
        std::fprintf(f, "pid %d\n", static_cast<int>(::getpid()));
        std::fclose(f);
        Say("waiting\n");
        char c;
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) ::pause();
        }
    }
    if (action == "flood" && argc >= 3) {
        long long total = std::atoll(argv[2]);
        static char chunk[65 * 1024];
        // 65 KB is a whole number of alphabets (2560 of them), so every
        // chunk continues the pattern where the last one stopped.
        for (size_t i = 0; i < sizeof chunk; ++i) chunk[i] = static_cast<char>('A' + i % 26);
        while (total > 0) {
            size_t n = total < static_cast<long long>(sizeof chunk) ? static_cast<size_t>(total) : sizeof chunk;
            if (!WriteAll(STDOUT_FILENO, chunk, n)) return 1;
            total -= static_cast<long long>(n);
        }
        return 0;
    }
    if (action == "tick" && argc >= 4) {
        int count = std::atoi(argv[2]);
        unsigned ms = static_cast<unsigned>(std::atoi(argv[3]));
        for (int i = 0; i < count; ++i) {
            ::usleep(ms * 1000);
            Say(std::to_string(MonotonicNanoseconds()) + "\n");
        }
        return 0;
    }
    if (action == "slow-reader" && argc >= 4) {
        long long want = std::atoll(argv[2]);
        Say("sleeping\n");
        ::usleep(static_cast<useconds_t>(std::atoi(argv[3])) * 1000);
        unsigned hash = 2166136261u;
        long long got = 0;
        char buffer[4096];
        while (got < want) {
            ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 16777619u;
            got += n;
        }
        char text[64];
        std::snprintf(text, sizeof text, "read %lld %08x\n", got, hash);
        Say(text);
        return 0;
    }
    return Usage();
}
