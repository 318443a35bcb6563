// A user's program for the wedge tests: each argument is one step, done in
// order. Everything it prints goes straight to its standard handles (no C
// runtime buffering), so the tests see it as soon as it is written.
//
//   out:TEXT  err:TEXT   a line on standard output / error
//   args                 "argc=N", "arg[i]=<...>" and "cmdline=<...>" lines on stdout;
//                        the arguments after it are only there to be seen: no steps,
//                        the program ends after printing them
//   env:NAME             "env NAME=<value>" or "env NAME unset" on stdout
//   cwd                  "cwd=<...>" on stdout
//   console              "console=<columns>x<lines> title=<...>" of the console it shares
//   read                 one line by ReadFile on standard input: "read=<line>" or "read eof"
//   fgets                one line by fgets: "fgets=<line>" or "fgets eof"
//   console-window       "console-window visible|hidden [minimized] [topmost]" of the console it shares
//   keys:N               raw console input records until N key presses:
//                        "key down|up vk=.. scan=.. char=.. state=.." lines
//   readfile             one ReadFile of up to 256 bytes: "readfile=<bytes, \r \n escaped>"
//   record:FILE          append events to FILE from now on ("started pid=N", "ctrl-c",
//                        "wm_close", "topmost", "read ...", "exit N" when it ends itself,
//                        "injected exit" when a thread starts in it at ExitProcess)
//   ctrl-c:ignore        Ctrl+C enabled in the process group, recorded and ignored
//   ctrl-c:die           Ctrl+C enabled, recorded, then the default action ends the program
//   window / window:ignore-close
//                        a top-level window; WM_CLOSE ends the program (or is ignored)
//   title:TEXT           the title of the window a later step makes ("wedge target"
//                        unless given), for a test that looks for this program's own
//   until-topmost:MS     waits up to MS for its window to become topmost:
//                        "is-topmost" or "never-topmost" on stdout
//   sleep:MS  hang       wait
//   child:COMMAND        start COMMAND (not waited for)
//   child-console:COMMAND  the same on a new console of its own
//   wca:TEXT             TEXT and a line break by WriteConsoleA on standard output
//   wca-threads:T:N      T threads at once, each N WriteConsoleA calls of a numbered
//                        line "t<thread> <number>"; "wca-threads done" on the record
//   wca-exit             a thread writes by WriteConsoleA without pause; 50 ms later the
//                        program ends (exit 7) while that thread is inside such a call
//   wca-timed:N          N WriteConsoleA calls of a short line, timed: records
//                        "wca-timed us=<microseconds per call>"
//   cursor:COLUMN:ROWS   SetConsoleCursorPosition to COLUMN of the row ROWS below the cursor
//   wcw:TEXT             TEXT by WriteConsoleW
//   wcoc:TEXT            TEXT by WriteConsoleOutputCharacterA at the top left corner
//   early-int3           says by WriteConsoleA whether the breakpoint that its TLS callback
//                        runs at the process's start (when WEDGETARGET_EARLY_INT3 is set)
//                        reached its own handler: "early breakpoint handled" or "... missed"
//   load:LIBRARY         LoadLibraryA(LIBRARY); "load failed" on the record if it fails
//   int3                 its own breakpoint instruction under its own exception handler,
//                        which records "own breakpoint handled" and goes on after it
//   hold-loader-lock     takes the system loader's lock for good: no new thread can
//                        start any more, so an exit injected as a thread never runs
//   bytes:N              N bytes of a repeating pattern to stdout
//   exit:N               end with code N (also the default 0 after the last step)
// Arguments that begin with '-' are no steps; they are only there to be seen
// by "args". All steps are checked before the first runs: an unknown one, a
// number that is not whole or out of range, or a choice other than those
// listed ends the program with a message and status 99, having done nothing.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wedge/common/environment_block.h"

#include "platform/win32/message_loop.h"

namespace {

HANDLE g_record = INVALID_HANDLE_VALUE;
CRITICAL_SECTION g_recordLock;
HWND g_window = nullptr;
volatile LONG g_windowTried = 0;
bool g_ignoreClose = false;
std::string g_windowTitle = "wedge target";

void Write(DWORD which, const std::string& text) {
    HANDLE h = GetStdHandle(which);
    DWORD written = 0;
    size_t done = 0;
    while (done < text.size()) {
        if (!WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr)) return;
        done += written;
    }
}

void Out(const std::string& line) { Write(STD_OUTPUT_HANDLE, line + "\n"); }

void Record(const std::string& event) {
    if (g_record == INVALID_HANDLE_VALUE) return;
    std::string line = event + "\n";
    EnterCriticalSection(&g_recordLock);
    DWORD written = 0;
    WriteFile(g_record, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    LeaveCriticalSection(&g_recordLock);
}

[[noreturn]] void End(int code) {
    Record("exit " + std::to_string(code));
    ExitProcess(static_cast<UINT>(code));
}

bool g_ctrlCDies = false;

BOOL WINAPI OnControl(DWORD event) {
    Record(event == CTRL_C_EVENT ? "ctrl-c" : event == CTRL_BREAK_EVENT ? "ctrl-break" : "control-event");
    return g_ctrlCDies ? FALSE : TRUE;
}

std::string Escaped(const char* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\r')
            text += "\\r";
        else if (data[i] == '\n')
            text += "\\n";
        else
            text.push_back(data[i]);
    }
    return text;
}

// One line by single-byte ReadFile calls, without its line break.
bool ReadLine(std::string& line) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    line.clear();
    for (;;) {
        char c;
        DWORD got = 0;
        if (!ReadFile(in, &c, 1, &got, nullptr) || got == 0) return !line.empty();
        if (c == '\n') break;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        Record("wm_close");
        if (g_ignoreClose) return 0;
        End(0);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window lives on a thread of its own so that later steps (read, hang)
// still run while it answers its messages.
DWORD WINAPI WindowThread(void*) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "WedgeTargetWindow";
    RegisterClassA(&windowClass);
    g_window = CreateWindowExA(0, windowClass.lpszClassName, g_windowTitle.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                               10, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!g_window) {
        Record("window failed");
        InterlockedExchange(&g_windowTried, 1);
        return 0;
    }
    Record("window");
    InterlockedExchange(&g_windowTried, 1);
    SetTimer(g_window, 1, 50, nullptr);
    bool toldTopmost = false;
    // The timer's ticks look at the window on their way to it.
    pellam::win32::RunMessageLoop(
        [&toldTopmost](MSG& message) {
            if (message.message == WM_TIMER && !toldTopmost &&
                (GetWindowLongA(g_window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) {
                toldTopmost = true;
                Record("topmost");
            }
            return false;
        },
        pellam::win32::KeyTranslation::Off);
    return 0;
}

void StartWindow(bool ignoreClose) {
    g_ignoreClose = ignoreClose;
    HANDLE thread = CreateThread(nullptr, 0, WindowThread, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
    // The first window of a process can take a while under load; later
    // steps count on it being there.
    for (int i = 0; i < 1000 && !g_windowTried; ++i) Sleep(10);
}

void Bytes(long long count) {
    static char chunk[65536];
    for (size_t i = 0; i < sizeof chunk; ++i) chunk[i] = static_cast<char>('a' + i % 26);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (count > 0) {
        DWORD size = static_cast<DWORD>(count < static_cast<long long>(sizeof chunk) ? count : sizeof chunk);
        DWORD written = 0;
        if (!WriteFile(out, chunk, size, &written, nullptr)) End(1);
        count -= written;
    }
}

// A thread that starts at ExitProcess is an exit injected from outside; its
// start is told to the TLS callbacks (thread attach) before it runs, so the
// record shows that the exit was injected and not the program's own.
volatile LONG g_earlyBreakpointHandled = 0;

LONG CALLBACK EarlyBreakpoint(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT) return EXCEPTION_CONTINUE_SEARCH;
    InterlockedExchange(&g_earlyBreakpointHandled, 1);
    exception->ContextRecord->Eip = reinterpret_cast<DWORD>(exception->ExceptionRecord->ExceptionAddress) + 1;
    return EXCEPTION_CONTINUE_EXECUTION;
}

// At process attach, before the loader's own breakpoint: a breakpoint of
// the program's own, under its own handler.
void EarlyInt3() {
    if (GetEnvironmentVariableA("WEDGETARGET_EARLY_INT3", nullptr, 0) == 0) return;
    PVOID handler = AddVectoredExceptionHandler(1, EarlyBreakpoint);
    __asm__ volatile("int3");
    RemoveVectoredExceptionHandler(handler);
}

void NTAPI OnTlsEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH) EarlyInt3();
    if (reason != DLL_THREAD_ATTACH) return;
    using QueryThread = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG kThreadStartAddress = 9;  // ThreadQuerySetWin32StartAddress
    auto query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    void* start = nullptr;
    if (!query || query(GetCurrentThread(), kThreadStartAddress, &start, sizeof start, nullptr) != 0) return;
    if (start == reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitProcess")))
        Record("injected exit");
}

void WriteConsoleText(const std::string& text) {
    DWORD written = 0;
    if (!WriteConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                       nullptr))
        Record("WriteConsoleA failed " + std::to_string(GetLastError()));
}

struct WriterThreads {
    HANDLE go = nullptr;
    int lines = 0;
    volatile LONG next = 0;
};

DWORD WINAPI NumberedLines(void* parameter) {
    auto& threads = *static_cast<WriterThreads*>(parameter);
    int id = static_cast<int>(InterlockedIncrement(&threads.next));
    WaitForSingleObject(threads.go, INFINITE);
    char line[32];
    for (int i = 0; i < threads.lines; ++i) {
        int length = snprintf(line, sizeof line, "t%d %05d\n", id, i);
        DWORD written = 0;
        WriteConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    }
    return 0;
}

void WriteFromThreads(int count, int lines) {
    WriterThreads threads;
    threads.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    threads.lines = lines;
    HANDLE handles[64];
    int started = 0;
    for (; started < count && started < 64; ++started)
        handles[started] = CreateThread(nullptr, 0, NumberedLines, &threads, 0, nullptr);
    SetEvent(threads.go);
    WaitForMultipleObjects(static_cast<DWORD>(started), handles, TRUE, INFINITE);
    for (int i = 0; i < started; ++i) CloseHandle(handles[i]);
    CloseHandle(threads.go);
    Record("wca-threads done");
}

DWORD WINAPI WriteWithoutPause(void*) {
    for (;;) WriteConsoleText("busy");
}

LONG CALLBACK OwnBreakpoint(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT) return EXCEPTION_CONTINUE_SEARCH;
    Record("own breakpoint handled");
    exception->ContextRecord->Eip = reinterpret_cast<DWORD>(exception->ExceptionRecord->ExceptionAddress) + 1;
    return EXCEPTION_CONTINUE_EXECUTION;
}

void HoldLoaderLock() {
    using LockLoaderLock = LONG(NTAPI*)(ULONG, PULONG, PULONG_PTR);
    auto lock = reinterpret_cast<LockLoaderLock>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "LdrLockLoaderLock")));
    ULONG_PTR cookie = 0;
    if (!lock || lock(0, nullptr, &cookie) != 0) Record("loader lock failed");
}

}  // namespace

extern "C" {
// In the C runtime's list of TLS callbacks (between .CRT$XLA and .CRT$XLZ).
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK g_wedgeTargetTlsCallback = OnTlsEvent;
}

// What a step's value must be, for the check before anything runs: up to
// two ':'-separated whole numbers, each in its range, or one of a few words.
struct Range {
    long long low, high;
};
struct StepForm {
    const char* name;
    std::vector<Range> numbers;
    std::vector<std::string> choices;  // when there are no numbers
    const char* allowed;               // the choices as the message names them
};

constexpr long long kIntMax = 2147483647LL;
const Range kCount{0, kIntMax};
const StepForm kStepForms[] = {
    {"keys", {kCount}, {}, nullptr},
    {"until-topmost", {kCount}, {}, nullptr},
    {"sleep", {kCount}, {}, nullptr},
    {"wca-threads", {{0, 64}, kCount}, {}, nullptr},
    {"wca-timed", {kCount}, {}, nullptr},
    {"cursor", {{0, 32767}, {0, 32767}}, {}, nullptr},
    {"bytes", {{0, 4294967295LL}}, {}, nullptr},
    {"exit", {{-kIntMax - 1, kIntMax}}, {}, nullptr},
    {"ctrl-c", {}, {"ignore", "die"}, "ctrl-c:ignore or ctrl-c:die"},
    {"window", {}, {"", "ignore-close"}, "window or window:ignore-close"},
};
const char* const kFreeSteps[] = {"out", "err", "args", "env", "cwd", "console", "console-window", "read",
                                  "fgets", "readfile", "record", "title", "hang", "child", "child-console", "wca",
                                  "wca-exit", "wcw", "wcoc", "early-int3", "load", "int3", "hold-loader-lock"};

// A number as the steps take it: digits with an optional sign, nothing around them.
bool IsWholeNumber(const std::string& text, const Range& range) {
    if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
    const auto value = pellam::wedge::ReadDecimal(text, nullptr, true);
    return value && *value >= range.low && *value <= range.high;
}

// The problem with one step, or nothing.
std::string StepProblem(const std::string& step) {
    if (step.empty() || step[0] == '-') return std::string();
    const size_t colon = step.find(':');
    const std::string name = step.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : step.substr(colon + 1);
    for (const char* free : kFreeSteps) {
        if (name == free) return std::string();
    }
    for (const StepForm& form : kStepForms) {
        if (name != form.name) continue;
        if (form.numbers.empty()) {
            for (const std::string& choice : form.choices) {
                if (value == choice) return std::string();
            }
            return "step " + step + ": give " + form.allowed;
        }
        std::string rest = value;
        bool fits = true;
        for (size_t n = 0; n < form.numbers.size(); ++n) {
            const bool last = n + 1 == form.numbers.size();
            const size_t next = last ? std::string::npos : rest.find(':');
            fits = fits && (last || next != std::string::npos) && IsWholeNumber(rest.substr(0, next), form.numbers[n]);
            rest = next == std::string::npos ? "" : rest.substr(next + 1);
        }
        if (fits) return std::string();
        std::string ranges;
        for (const Range& range : form.numbers)
            ranges += (ranges.empty() ? "" : ":") + std::to_string(range.low) + ".." + std::to_string(range.high);
        return "step " + step + ": give " + name + ":" + ranges + ", whole numbers";
    }
    return "unknown step " + step;
}

int main(int argc, char** argv) {
    InitializeCriticalSection(&g_recordLock);
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        if (step.substr(0, step.find(':')) == "args") break;  // what follows is data
        const std::string problem = StepProblem(step);
        if (problem.empty()) continue;
        Write(STD_ERROR_HANDLE, "wedgetarget: " + problem + "\n");
        ExitProcess(99);
    }
    for (int i = 1; i < argc; ++i) {
        std::string step = argv[i];
        size_t colon = step.find(':');
        std::string name = step.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : step.substr(colon + 1);
        if (name == "out") {
            Out(value);
        } else if (name == "err") {
            Write(STD_ERROR_HANDLE, value + "\n");
        } else if (name == "args") {
            Out("argc=" + std::to_string(argc - 1));
            for (int a = 1; a < argc; ++a) Out("arg[" + std::to_string(a) + "]=<" + argv[a] + ">");
            Out(std::string("cmdline=<") + GetCommandLineA() + ">");
            break;
        } else if (name == "env") {
            const char* v = getenv(value.c_str());
            Out(v ? "env " + value + "=<" + v + ">" : "env " + value + " unset");
        } else if (name == "cwd") {
            char dir[MAX_PATH];
            GetCurrentDirectoryA(MAX_PATH, dir);
            Out(std::string("cwd=<") + dir + ">");
        } else if (name == "console") {
            // The console it shares with wedge2: screen buffer size and title.
            HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
            CONSOLE_SCREEN_BUFFER_INFO info{};
            char title[512] = "";
            GetConsoleTitleA(title, sizeof title);
            if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info))
                Out("console=" + std::to_string(info.dwSize.X) + "x" + std::to_string(info.dwSize.Y) + " title=<" +
                    title + ">");
            else
                Out("console none");
            if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
        } else if (name == "console-window") {
            HWND window = GetConsoleWindow();
            std::string state = !window ? "console-window none"
                                        : std::string("console-window ") +
                                              (IsWindowVisible(window) ? "visible" : "hidden") +
                                              (IsIconic(window) ? " minimized" : "") +
                                              ((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? " topmost" : "");
            Record(state);
            Out(state);
        } else if (name == "keys") {
            // Raw console input records until N key presses have come.
            HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
            int presses = atoi(value.c_str());
            while (presses > 0) {
                INPUT_RECORD record;
                DWORD got = 0;
                if (!ReadConsoleInputA(in, &record, 1, &got)) {
                    Out("keys failed");
                    break;
                }
                if (got != 1 || record.EventType != KEY_EVENT) continue;
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                char line[128];
                snprintf(line, sizeof line, "key %s vk=%02x scan=%02x char=%02x state=%lx", key.bKeyDown ? "down" : "up",
                         key.wVirtualKeyCode, key.wVirtualScanCode, static_cast<unsigned char>(key.uChar.AsciiChar),
                         static_cast<unsigned long>(key.dwControlKeyState));
                Record(line);
                Out(line);
                if (key.bKeyDown) --presses;
            }
        } else if (name == "read") {
            std::string line;
            bool got = ReadLine(line);
            Record(got ? "read " + line : "read eof");
            Out(got ? "read=<" + line + ">" : "read eof");
        } else if (name == "fgets") {
            char buffer[512];
            if (fgets(buffer, sizeof buffer, stdin)) {
                std::string line = Escaped(buffer, strlen(buffer));
                Record("fgets " + line);
                Out("fgets=<" + line + ">");
            } else {
                Record("fgets eof");
                Out("fgets eof");
            }
        } else if (name == "readfile") {
            char buffer[256];
            DWORD got = 0;
            if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr)) {
                Record("readfile " + Escaped(buffer, got));
                Out("readfile=<" + Escaped(buffer, got) + ">");
            } else {
                Record("readfile failed");
                Out("readfile failed");
            }
        } else if (name == "record") {
            g_record = CreateFileA(value.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_ALWAYS, 0, nullptr);
            Record("started pid=" + std::to_string(GetCurrentProcessId()));
        } else if (name == "ctrl-c") {
            g_ctrlCDies = value == "die";
            SetConsoleCtrlHandler(nullptr, FALSE);
            SetConsoleCtrlHandler(OnControl, TRUE);
        } else if (name == "title") {
            g_windowTitle = value;
        } else if (name == "window") {
            StartWindow(value == "ignore-close");
        } else if (name == "until-topmost") {
            // Waits up to MS for its window to be raised into the topmost band.
            DWORD until = GetTickCount() + static_cast<DWORD>(atol(value.c_str()));
            bool topmost = false;
            while (!topmost && static_cast<LONG>(until - GetTickCount()) > 0) {
                topmost = g_window && (GetWindowLongA(g_window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                if (!topmost) Sleep(20);
            }
            Out(topmost ? "is-topmost" : "never-topmost");
        } else if (name == "sleep") {
            Sleep(static_cast<DWORD>(atol(value.c_str())));
        } else if (name == "hang") {
            for (;;) Sleep(1000);
        } else if (name == "child" || name == "child-console") {
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            DWORD creation = name == "child" ? 0 : CREATE_NEW_CONSOLE;
            if (CreateProcessA(nullptr, &value[0], nullptr, nullptr, name == "child", creation, nullptr, nullptr,
                               &startup, &process)) {
                Record("child pid=" + std::to_string(process.dwProcessId));
                CloseHandle(process.hThread);
                CloseHandle(process.hProcess);
            } else {
                Record("child failed");
            }
        } else if (name == "wca") {
            WriteConsoleText(value + "\n");
        } else if (name == "wca-threads") {
            WriteFromThreads(atoi(value.c_str()), atoi(value.substr(value.find(':') + 1).c_str()));
        } else if (name == "wca-timed") {
            int calls = atoi(value.c_str());
            LARGE_INTEGER frequency, begin, end;
            QueryPerformanceFrequency(&frequency);
            QueryPerformanceCounter(&begin);
            for (int n = 0; n < calls; ++n) WriteConsoleText("timed line\n");
            QueryPerformanceCounter(&end);
            double us = 1e6 * static_cast<double>(end.QuadPart - begin.QuadPart) /
                        static_cast<double>(frequency.QuadPart) / (calls > 0 ? calls : 1);
            Record("wca-timed us=" + std::to_string(us));
        } else if (name == "wca-exit") {
            CloseHandle(CreateThread(nullptr, 0, WriteWithoutPause, nullptr, 0, nullptr));
            Sleep(50);
            End(7);
        } else if (name == "cursor") {
            CONSOLE_SCREEN_BUFFER_INFO info{};
            HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
            GetConsoleScreenBufferInfo(out, &info);
            COORD to{static_cast<SHORT>(atoi(value.c_str())),
                     static_cast<SHORT>(info.dwCursorPosition.Y + atoi(value.substr(value.find(':') + 1).c_str()))};
            if (!SetConsoleCursorPosition(out, to)) Record("cursor failed");
        } else if (name == "wcw") {
            std::wstring wide(value.begin(), value.end());
            DWORD written = 0;
            WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), wide.data(), static_cast<DWORD>(wide.size()), &written,
                          nullptr);
        } else if (name == "wcoc") {
            DWORD written = 0;
            WriteConsoleOutputCharacterA(GetStdHandle(STD_OUTPUT_HANDLE), value.data(),
                                         static_cast<DWORD>(value.size()), COORD{0, 0}, &written);
        } else if (name == "early-int3") {
            WriteConsoleText(g_earlyBreakpointHandled ? "early breakpoint handled\n" : "early breakpoint missed\n");
        } else if (name == "load") {
            if (!LoadLibraryA(value.c_str())) Record("load failed");
        } else if (name == "int3") {
            PVOID handler = AddVectoredExceptionHandler(1, OwnBreakpoint);
            __asm__ volatile("int3");
            RemoveVectoredExceptionHandler(handler);
        } else if (name == "hold-loader-lock") {
            HoldLoaderLock();
        } else if (name == "bytes") {
            Bytes(atoll(value.c_str()));
        } else if (name == "exit") {
            End(atoi(value.c_str()));
        }  // anything else begins with '-' (checked above): only there to be seen
    }
    End(0);
}
