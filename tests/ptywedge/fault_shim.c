/* Preloaded into ptywedge by its tests to make system calls fail on
 * purpose and to record calls that must never happen. Driven by the
 * environment:
 *   SHIM_LOG=file            where records go (one line each)
 *   SHIM_NO_OPENPTY=1        openpty() fails, so the old device pairs are tried
 *   SHIM_PAIR=XY             /dev/ptyXY and /dev/ttyXY exist (backed by a real pty)
 *   SHIM_BROKEN_PAIR=XY      /dev/ptyXY opens, /dev/ttyXY does not
 *   SHIM_FAIL_FORK=N         the Nth fork() fails with EAGAIN (the count is
 *                            inherited, so 1 is the first process's, 2 the relay's)
 *   SHIM_FAIL_WAIT_IN=N      waitpid() fails with ECHILD in the process that
 *                            has seen N forks (1: the first process, 2: the relay)
 *   SHIM_FAIL_WAIT_WHEN=file ... but only once that file exists
 * Every attempted open of a /dev/ptyXY is logged as "open <path>"; every
 * kill() or waitpid() on a process id of 0 or below is logged and refused. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

static int forks_seen;
static int pair_master = -1;

static void record(const char* format, ...) {
    const char* log = getenv("SHIM_LOG");
    if (!log) return;
    int (*real_open)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    int fd = real_open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    char line[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) {
        if (write(fd, line, (size_t)n) < 0) {
        }
    }
    close(fd);
}

static int matches(const char* path, const char* prefix, const char* which) {
    const char* pair = getenv(which);
    return pair && strlen(pair) == 2 && strncmp(path, prefix, 8) == 0 && strcmp(path + 8, pair) == 0;
}

static int shim_open(const char* path, int flags, mode_t mode, const char* real_name) {
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, real_name);
    if (strncmp(path, "/dev/pty", 8) == 0 && strlen(path) == 10) {
        record("open %s\n", path);
        if (matches(path, "/dev/pty", "SHIM_PAIR") || matches(path, "/dev/pty", "SHIM_BROKEN_PAIR")) {
            int m = posix_openpt(O_RDWR | O_NOCTTY);
            if (m >= 0 && grantpt(m) == 0 && unlockpt(m) == 0) {
                pair_master = m;
                return m;
            }
        }
        errno = ENOENT;
        return -1;
    }
    if (strncmp(path, "/dev/tty", 8) == 0 && strlen(path) == 10 && path[8] != 0) {
        record("open %s\n", path);
        if (matches(path, "/dev/tty", "SHIM_PAIR") && pair_master >= 0)
            return real(ptsname(pair_master), flags & ~O_CREAT);
        errno = ENOENT;
        return -1;
    }
    return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    return shim_open(path, flags, mode, "open");
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    return shim_open(path, flags, mode, "open64");
}

struct termios;
struct winsize;
int openpty(int* master, int* slave, char* name, const struct termios* modes, const struct winsize* size) {
    if (getenv("SHIM_NO_OPENPTY")) {
        errno = ENOENT;
        return -1;
    }
    int (*real)(int*, int*, char*, const struct termios*, const struct winsize*) =
        (int (*)(int*, int*, char*, const struct termios*, const struct winsize*))dlsym(RTLD_NEXT, "openpty");
    return real(master, slave, name, modes, size);
}

pid_t fork(void) {
    pid_t (*real)(void) = (pid_t (*)(void))dlsym(RTLD_NEXT, "fork");
    ++forks_seen;
    const char* fail = getenv("SHIM_FAIL_FORK");
    if (fail && atoi(fail) == forks_seen) {
        errno = EAGAIN;
        return -1;
    }
    return real();
}

int kill(pid_t pid, int sig) {
    int (*real)(pid_t, int) = (int (*)(pid_t, int))dlsym(RTLD_NEXT, "kill");
    if (pid <= 0) {
        record("kill %d %d\n", (int)pid, sig);
        errno = EPERM;
        return -1;
    }
    return real(pid, sig);
}

pid_t waitpid(pid_t pid, int* status, int options) {
    pid_t (*real)(pid_t, int*, int) = (pid_t (*)(pid_t, int*, int))dlsym(RTLD_NEXT, "waitpid");
    if (pid <= 0) {
        record("waitpid %d\n", (int)pid);
        errno = ECHILD;
        return -1;
    }
    const char* fail = getenv("SHIM_FAIL_WAIT_IN");
    const char* when = getenv("SHIM_FAIL_WAIT_WHEN");
    if (fail && atoi(fail) == forks_seen && (!when || access(when, F_OK) == 0)) {
        errno = ECHILD;
        return -1;
    }
    return real(pid, status, options);
}
