#include "wedge/cygwin/winelib_shim.h"

#include "wedge/cygwin/path_conversion.h"
#include "wedge/pty/io.h"

#include <windows.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pellam::wedgec {

namespace {

// One standard descriptor and the thread that carries its bytes. The
// thread's end of the pipe is close-on-exec, so only this process holds it.
struct Bridge {
    HANDLE handle = nullptr;
    int threadEnd = -1;
    // Set by an output thread from the moment it sees bytes until they are
    // written, so a flush can tell "all passed" from "taken but not written".
    std::atomic<bool> busy{false};
    std::atomic<bool> ended{false};
};

Bridge g_input, g_output, g_error;

bool WriteWholeHandle(HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// From Wine's heap: Wine refuses pipe reads into memory it did not allocate
// itself (the C library's heap); writes keep to the same rule.
struct WineHeapBuffer {
    explicit WineHeapBuffer(size_t size) : data(static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size))) {}
    ~WineHeapBuffer() {
        if (data) HeapFree(GetProcessHeap(), 0, data);
    }
    WineHeapBuffer(const WineHeapBuffer&) = delete;
    WineHeapBuffer& operator=(const WineHeapBuffer&) = delete;
    char* data;
};

DWORD WINAPI CopyInput(void* parameter) {
    Bridge& bridge = *static_cast<Bridge*>(parameter);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(bridge.handle, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (!wedge::pty::WriteAll(bridge.threadEnd, buffer, got)) break;
    // The reader sees the end of its input.
    ::close(bridge.threadEnd);
    return 0;
}

DWORD WINAPI CopyOutput(void* parameter) {
    Bridge& bridge = *static_cast<Bridge*>(parameter);
    const size_t size = 65536;
    WineHeapBuffer owned(size);
    char* buffer = owned.data;
    if (!buffer) return 0;
    for (;;) {
        pollfd ready{bridge.threadEnd, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bridge.busy = true;
        ssize_t n = ::read(bridge.threadEnd, buffer, size);
        if (n < 0 && errno == EINTR) {
            bridge.busy = false;
            continue;
        }
        if (n <= 0 || !WriteWholeHandle(bridge.handle, buffer, static_cast<size_t>(n))) break;
        bridge.busy = false;
    }
    // The Win32 side is gone (or every writer closed): writers now get EPIPE
    // instead of filling a pipe nobody empties.
    bridge.ended = true;
    bridge.busy = false;
    ::close(bridge.threadEnd);
    return 0;
}

void Start(Bridge& bridge, DWORD which, int fd, bool output) {
    bridge.handle = GetStdHandle(which);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    int processEnd = output ? ends[1] : ends[0];
    bridge.threadEnd = output ? ends[0] : ends[1];
    // The descriptor itself is inherited like any standard descriptor.
    ::dup2(processEnd, fd);
    ::close(processEnd);
    if (bridge.handle == nullptr || bridge.handle == INVALID_HANDLE_VALUE) {
        // No handle: the input is at its end at once, writers of output get
        // EPIPE.
        ::close(bridge.threadEnd);
        bridge.threadEnd = -1;
        bridge.ended = true;
        return;
    }
    HANDLE thread = CreateThread(nullptr, 0, output ? CopyOutput : CopyInput, &bridge, 0, nullptr);
    if (thread)
        CloseHandle(thread);
    else {
        ::close(bridge.threadEnd);
        bridge.threadEnd = -1;
        bridge.ended = true;
    }
}

bool SameName(const char* a, const char* b, size_t length) {
    return std::strlen(b) == length && ::strncasecmp(a, b, length) == 0;
}

void CopyEnvironment() {
    char* block = GetEnvironmentStringsA();
    if (!block) return;
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
        const char* equals = std::strchr(entry + 1, '=');
        // "=C:=C:\dir" entries are the per-drive directories of the Win32 side.
        if (entry[0] == '=' || !equals) continue;
        std::string name(entry, static_cast<size_t>(equals - entry));
        const char* value = equals + 1;
        if (SameName(entry, "PATH", name.size()))
            ::setenv("PATH", PosixPathList(value).c_str(), 1);
        else
            ::setenv(name.c_str(), value, 1);
    }
    FreeEnvironmentStringsA(block);
}

bool FollowWin32Directory() {
    char directory[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    if (length == 0 || length >= sizeof directory) return false;
    std::optional<std::string> unixPath = UnixPathOf(directory);
    if (!unixPath || ::chdir(unixPath->c_str()) != 0) return false;
    ::setenv("PWD", unixPath->c_str(), 1);
    return true;
}

bool Drained(const Bridge& bridge) {
    if (bridge.ended) return true;
    int queued = 0;
    if (::ioctl(bridge.threadEnd, FIONREAD, &queued) != 0) return true;
    return queued == 0 && !bridge.busy;
}

}  // namespace

void StartWinelibShim() {
    Start(g_input, STD_INPUT_HANDLE, STDIN_FILENO, false);
    Start(g_output, STD_OUTPUT_HANDLE, STDOUT_FILENO, true);
    Start(g_error, STD_ERROR_HANDLE, STDERR_FILENO, true);
    CopyEnvironment();
    FollowWin32Directory();
}

bool ChangeWorkingDirectory(const std::string& windowsPath) {
    char previous[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof previous, previous);
    if (!SetCurrentDirectoryA(windowsPath.c_str())) return false;
    if (FollowWin32Directory()) return true;
    // A directory Wine cannot map: the target could not run there.
    if (length > 0 && length < sizeof previous) SetCurrentDirectoryA(previous);
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
}

void FlushBridges() {
    // A slow IDE may take a while, a gone one fails the write at once.
    for (int wait = 0; wait < 5000; ++wait) {
        if (Drained(g_output) && Drained(g_error)) return;
        Sleep(1);
    }
}

void ExitThroughWin32(unsigned code) {
    std::fflush(nullptr);
    FlushBridges();
    ExitProcess(code);
}

}  // namespace pellam::wedgec
