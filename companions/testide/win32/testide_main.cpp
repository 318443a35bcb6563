// The test IDE as a Win32 console program (installed as java.exe in a fake
// JDK). See ../README.md for its settings and its record.

#include "platform/win32/environment.h"
#include "platform/win32/owned_handle.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

using pellam::win32::GetEnvironmentValue;
using pellam::win32::OwnedHandle;

namespace {

// Filled by ReadBehaviour and only read afterwards. The defaults give a process that writes
// nothing extra and ends on an "exit" line or at end of input.
struct Behaviour {
    // -1 means not asked for: 0 is a status a test may want, so main tests for >= 0.
    int exitAtOnce = -1;
    bool ignoreExit = false;
    int exitDelayMs = 0;
    bool ctrlCOnly = false;
    int lines = 0;
    int longLine = 0;
};

OwnedHandle g_record;
// Needed because the console control handler runs on a thread of its own and may record while main
// does.
CRITICAL_SECTION g_recordLock;

// Does nothing without a record file. The line feed is joined on first, so that each entry goes
// out in a single write under the lock.
void Record(const std::string& entry) {
    if (!g_record) return;
    std::string line = entry + "\n";
    EnterCriticalSection(&g_recordLock);
    DWORD written = 0;
    WriteFile(g_record.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    LeaveCriticalSection(&g_recordLock);
}

// Records the status first, since nothing runs here after ExitProcess.
[[noreturn]] void EndWith(int code) {
    Record("exit " + std::to_string(code));
    ExitProcess(static_cast<UINT>(code));
}

// A backslash before any character other than n, r or t yields that character, so two backslashes
// give one; a lone backslash at the end is kept.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Empty parts are dropped: "a,,b," gives "a" and "b", and an empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A value as the items take it: decimal digits only, 0 to 2147483647.
bool ReadCount(const std::string& text, int& value) {
    // Ten digits at most keep strtoull far from overflow, so the range check below sees the true
    // number. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    if (number > 2147483647ULL) return false;
    value = static_cast<int>(number);
    return true;
}

// The items of TESTIDE_BEHAVIOUR; a problem (an unknown item, a value
// missing, not wanted, or not a whole number) is described in `problem`.
Behaviour ReadBehaviour(std::string& problem) {
    Behaviour b;
    for (const std::string& item : Split(GetEnvironmentValue("TESTIDE_BEHAVIOUR").value_or(""), ',')) {
        size_t eq = item.find('=');
        // Without a '=' eq is npos, and substr then takes the whole item as the key.
        std::string key = item.substr(0, eq);
        const bool hasValue = eq != std::string::npos;
        // At most one of the two pointers is set, which tells an item with a value from a bare
        // flag; neither set means an unknown item. A repeated item overwrites the earlier value.
        int* counted = key == "exit" ? &b.exitAtOnce
                       : key == "exit-delay" ? &b.exitDelayMs
                       : key == "lines" ? &b.lines
                       : key == "long-line" ? &b.longLine
                                            : nullptr;
        bool* flag = key == "ignore-exit" ? &b.ignoreExit : key == "ctrl-c-only" ? &b.ctrlCOnly : nullptr;
        if (counted) {
            // hasValue has to be tested first: npos + 1 wraps to 0 and would pass the whole item
            // as the value.
            if (!hasValue || !ReadCount(item.substr(eq + 1), *counted)) {
                problem = "\"" + item + "\": " + key + " takes a whole number from 0 to 2147483647";
                return b;
            }
        } else if (flag) {
            if (hasValue) {
                problem = "\"" + item + "\": " + key + " takes no value";
                return b;
            }
            *flag = true;
        } else {
            problem = "unknown item \"" + item + "\"";
            return b;
        }
    }
    return b;
}

// Goes on after a partial write and gives up silently when one fails, for instance once the reader
// has closed its pipe end.
void WriteAll(DWORD which, const std::string& text) {
    HANDLE h = GetStdHandle(which);
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr)) return;
        done += written;
    }
}

// The event type is ignored, so Ctrl+Break or a closed console is recorded as "ctrl-c" too.
// EndWith does not return, hence no return value.
BOOL WINAPI OnConsoleControl(DWORD) {
    Record("ctrl-c");
    EndWith(0);
}

void RecordStart() {
    Record("started");
    Record("cmdline=" + std::string(GetCommandLineA()));
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // As a JVM hands them to main(): without the program's name.
    Record("argc=" + std::to_string(argc > 0 ? argc - 1 : 0));
    for (int i = 1; i < argc; ++i) {
        // The size includes the terminating null: "abc" gives 4, so the string gets 3 characters
        // and the second call's null lands on its terminator.
        int size = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? size - 1 : 0, '\0');
        if (size > 1) WideCharToMultiByte(CP_ACP, 0, argv[i], -1, &arg[0], size, nullptr, nullptr);
        Record("arg[" + std::to_string(i - 1) + "]=" + arg);
    }
    LocalFree(argv);
    char cwd[MAX_PATH * 2] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    Record(std::string("cwd=") + cwd);
    for (const std::string& name : Split(GetEnvironmentValue("TESTIDE_ENV").value_or(""), ';')) {
        auto value = GetEnvironmentValue(name);
        Record(value ? "env " + name + "=" + *value : "env " + name + " unset");
    }
}

}  // namespace

int main() {
    InitializeCriticalSection(&g_recordLock);
    if (auto path = GetEnvironmentValue("TESTIDE_RECORD")) {
        // Append access puts every write at the end of the file, so entries of earlier runs stay;
        // the sharing mode lets a test read while this runs.
        g_record.reset(CreateFileA(path->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    std::string problem;
    const Behaviour behaviour = ReadBehaviour(problem);
    if (!problem.empty()) {
        // Refused before the start is recorded: a mistyped test fails plainly.
        WriteAll(STD_ERROR_HANDLE, "testide: TESTIDE_BEHAVIOUR: " + problem + "\n");
        return 64;
    }
    if (behaviour.ctrlCOnly) {
        // A process in a new group starts with Ctrl+C disabled.
        SetConsoleCtrlHandler(nullptr, FALSE);
        // Installed before RecordStart, so a test that waits for "started" can send Ctrl+C at
        // once.
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    }
    RecordStart();

    WriteAll(STD_OUTPUT_HANDLE, Unescape(GetEnvironmentValue("TESTIDE_STDOUT").value_or("")));
    WriteAll(STD_ERROR_HANDLE, Unescape(GetEnvironmentValue("TESTIDE_STDERR").value_or("")));
    for (int i = 1; i <= behaviour.lines; ++i) WriteAll(STD_OUTPUT_HANDLE, "line " + std::to_string(i) + "\n");
    if (behaviour.longLine > 0) {
        std::string text(behaviour.longLine, '0');
        // The digits repeat without a line feed at the end: a length of 12 gives "012345678901".
        for (int i = 0; i < behaviour.longLine; ++i) text[i] = static_cast<char>('0' + i % 10);
        WriteAll(STD_OUTPUT_HANDLE, text);
    }
    // Comes after the output, so a run that exits at once still writes all it was asked to.
    if (behaviour.exitAtOnce >= 0) EndWith(behaviour.exitAtOnce);

    const bool obeysExit = !behaviour.ignoreExit && !behaviour.ctrlCOnly;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Holds an unfinished line between reads: "ex" and then "it\n" still make one "exit". Only
    // '\n' ends a line, so a '\r' before it stays in and "exit\r" does not match.
    std::string pending;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        pending.append(buffer, got);
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            Record("request " + line);
            if (line == "exit" && obeysExit) {
                // The request is already recorded here, while the "exit" entry follows only after
                // the delay.
                if (behaviour.exitDelayMs > 0) Sleep(behaviour.exitDelayMs);
                EndWith(0);
            }
        }
    }
    Record("eof");
    if (obeysExit) EndWith(0);
    // Reached with ignore-exit or ctrl-c-only: closing the input does not end the process, which
    // stays until the handler or someone outside ends it.
    for (;;) Sleep(1000);
}
