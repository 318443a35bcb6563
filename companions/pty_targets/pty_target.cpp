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
//
// Numbers are read whole and in range; an invocation it cannot carry out
// gets one line on standard error and status 64 before anything happens.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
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

constexpr int kUsageStatus = 64;

// What each action takes, for the refusals of a wrong argument count.
struct ActionForm {
    const char* name;
    int fewest, most;  // arguments after the action's name
    const char* arguments;
};

const ActionForm kActions[] = {
    {"lines", 0, 0, ""},
    {"exit", 1, 2, " N [TEXT]"},
    {"signal", 1, 1, " N"},
    {"env", 0, 1 << 30, " NAME..."},
    {"terminal", 0, 0, ""},
    {"echo", 1, 1, " N"},
    {"wait-input", 1, 2, " FILE [ignore|survive]"},
    {"flood", 1, 1, " N"},
    {"tick", 2, 2, " COUNT MS"},
    {"slow-reader", 2, 2, " N MS"},
};

void PrintActions(std::FILE* to) {
    std::fprintf(to, "usage: pty_target ACTION [ARGUMENTS...], ACTION one of:\n");
    for (const ActionForm& form : kActions) std::fprintf(to, "  %s%s\n", form.name, form.arguments);
}

// An argument that is not a whole number from `low` to `high` (no sign
// where none is allowed, no trailing text) is refused with a message.
bool ReadNumber(const char* action, const char* what, const char* text, long long low, long long high,
                long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    bool whole = *text != '\0' && !std::isspace(static_cast<unsigned char>(*text)) && *end == '\0' && errno == 0;
    if (whole && value >= low && value <= high) return true;
    std::fprintf(stderr, "pty_target: %s: %s must be a whole number from %lld to %lld, not \"%s\"\n", action, what,
                 low, high, text);
    return false;
}

void SleepMilliseconds(long long ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

constexpr long long kMaxCount = 0x7fffffff;
constexpr long long kMaxMilliseconds = 3600 * 1000;  // an hour: any test's wait fits

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintActions(stderr);
        return kUsageStatus;
    }
    std::string action = argv[1];
    if (action == "--help" || action == "-h") {
        PrintActions(stdout);
        return 0;
    }
    const ActionForm* form = nullptr;
    for (const ActionForm& candidate : kActions) {
        if (action == candidate.name) form = &candidate;
    }
    if (!form) {
        // Word for word as before: the wedge tests look for this line.
        std::fprintf(stderr, "pty_target: unknown action (see the source for the list)\n");
        return kUsageStatus;
    }
    const int given = argc - 2;
    if (given < form->fewest || given > form->most) {
        std::fprintf(stderr, "pty_target: %s takes%s\n", form->name, *form->arguments ? form->arguments : " no arguments");
        return kUsageStatus;
    }

    if (action == "lines") {
        Say("one\ntwo\n");
        return 0;
    }
    if (action == "exit") {
        long long status;
        if (!ReadNumber("exit", "N", argv[2], 0, 255, status)) return kUsageStatus;
        if (argc >= 4) Say(argv[3]);
        return static_cast<int>(status);
    }
    if (action == "signal") {
        long long number;
        if (!ReadNumber("signal", "N", argv[2], 1, NSIG - 1, number)) return kUsageStatus;
        ::kill(::getpid(), static_cast<int>(number));
        // A signal sent to oneself is delivered before kill returns: one that
        // is ignored (or stopped and continued us) did not end the program.
        std::fprintf(stderr, "pty_target: signal %lld did not end it\n", number);
        return 1;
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
    if (action == "echo") {
        long long count;
        if (!ReadNumber("echo", "N", argv[2], 0, kMaxCount, count)) return kUsageStatus;
        std::string line;
        for (long long i = 0; i < count && ReadLine(line) == 0; ++i) Say("got " + line + "\n");
        return 0;
    }
    if (action == "wait-input") {
        g_hupFile = argv[2];
        const std::string mode = argc >= 4 ? argv[3] : "";
        if (!mode.empty() && mode != "ignore" && mode != "survive") {
            std::fprintf(stderr, "pty_target: wait-input: the last argument must be ignore or survive, not \"%s\"\n",
                         mode.c_str());
            return kUsageStatus;
        }
        g_hupEnds = mode != "survive";
        if (mode == "ignore") {
            ::signal(SIGHUP, SIG_IGN);
        } else {
            struct sigaction onHup {};
            onHup.sa_handler = OnHangUp;
            sigaction(SIGHUP, &onHup, nullptr);
        }
        FILE* f = std::fopen(g_hupFile, "w");
        if (!f) {
            std::fprintf(stderr, "pty_target: wait-input: cannot create %s: %s\n", g_hupFile, std::strerror(errno));
            return 1;
        }
        std::fprintf(f, "pid %d\n", static_cast<int>(::getpid()));
        std::fclose(f);
        Say("waiting\n");
        char c;
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) ::pause();
        }
    }
    if (action == "flood") {
        long long total;
        if (!ReadNumber("flood", "N", argv[2], 0, 0x7fffffffffffffffLL, total)) return kUsageStatus;
        static char chunk[65 * 1024];
        // 65 KB is a whole number of alphabets (2560 of them), so every
        // chunk continues the pattern where the last one stopped.
        for (size_t i = 0; i < sizeof chunk; ++i) chunk[i] = static_cast<char>('A' + i % 26);
        while (total > 0) {
            size_t n = total < static_cast<long long>(sizeof chunk) ? static_cast<size_t>(total) : sizeof chunk;
            if (!WriteAll(STDOUT_FILENO, chunk, n)) {
                std::fprintf(stderr, "pty_target: flood: a write failed: %s\n", std::strerror(errno));
                return 1;
            }
            total -= static_cast<long long>(n);
        }
        return 0;
    }
    if (action == "tick") {
        long long count, ms;
        if (!ReadNumber("tick", "COUNT", argv[2], 0, kMaxCount, count) ||
            !ReadNumber("tick", "MS", argv[3], 0, kMaxMilliseconds, ms))
            return kUsageStatus;
        for (long long i = 0; i < count; ++i) {
            SleepMilliseconds(ms);
            Say(std::to_string(MonotonicNanoseconds()) + "\n");
        }
        return 0;
    }
    if (action == "slow-reader") {
        long long want, ms;
        if (!ReadNumber("slow-reader", "N", argv[2], 0, 0x7fffffffffffffffLL, want) ||
            !ReadNumber("slow-reader", "MS", argv[3], 0, kMaxMilliseconds, ms))
            return kUsageStatus;
        Say("sleeping\n");
        SleepMilliseconds(ms);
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
    return kUsageStatus;  // every action in the table is handled above
}
