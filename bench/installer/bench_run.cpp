/*
 * Starts processes and measures them, along with small helpers for paths and times. RunProgram
 * keeps the process handle and can therefore wait, read the exit code and end a process that takes
 * too long, while StartProgram lets go of it at once. RunLinuxShell polls for a file that the
 * shell renames into place, and depends on LinuxPath, which gives nothing outside Wine.
 */
#include "bench/installer/bench_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace pellam::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

Ran RunProgram(const std::string& commandLine, const std::string& workingDirectory, DWORD timeoutMs,
               const std::string& outputFile) {
    Ran ran;
    // The handle must be inheritable, or the child could not write to it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Sharing for reading lets the output be looked at while the child still holds the file open.
    HANDLE output = CreateFileA(outputFile.empty() ? "NUL" : outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = startup.hStdError = output;
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a writable buffer, so the const command line is copied first.
    std::string command = commandLine;
    const auto start = Clock::now();
    // Handles are inherited only if the output could be opened; otherwise the program still runs,
    // without usable standard handles.
    ran.started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, output != INVALID_HANDLE_VALUE, 0,
                                 nullptr, workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup,
                                 &process) != 0;
    // The child has its own copy by now. Holding on to this one would keep the file open after the
    // child has ended.
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (!ran.started) return ran;
    CloseHandle(process.hThread);
    ran.finished = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
    // Covers the creation of the process too, and after a timeout it is roughly the bound itself.
    ran.seconds = Since(start);
    if (ran.finished) {
        GetExitCodeProcess(process.hProcess, &ran.exitCode);
    } else {
        // The 1 given here is not stored in ran, whose exit code stays 0, so callers have to test
        // finished first.
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
    return ran;
}

bool StartProgram(const std::string& commandLine, const std::string& workingDirectory) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string command = commandLine;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &process))
        return false;
    // Closing the handles does not end the process; it only gives up waiting for it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::optional<int> RunLinuxShell(const std::string& script, const std::string& doneFile, DWORD timeoutMs) {
    // A file left by an earlier run would end the wait below at once, with the old status.
    DeleteFileA(doneFile.c_str());
    // The status is written beside, then renamed, so that a half-written
    // file is never read.
    const auto done = LinuxPath(doneFile + ".new");
    const auto renamed = LinuxPath(doneFile);
    if (!done || !renamed) return std::nullopt;
    // Becomes /bin/sh -c "SCRIPT; echo $? > 'F.new'; mv 'F.new' 'F'". The status is that of the
    // script's last command, and a script that calls exit would leave before writing it, so the
    // wait would run out.
    std::string command = "/bin/sh -c \"" + script + "; echo $? > " + ShellQuoted(*done) + "; mv " +
                          ShellQuoted(*done) + " " + ShellQuoted(*renamed) + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    // Wine gives no handle for a Linux process: the file says when it ends.
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    const auto start = Clock::now();
    while (!PathExists(doneFile)) {
        // Since gives seconds, the bound is in milliseconds. Without a handle the command cannot
        // be stopped and may still be running after this return.
        if (Since(start) * 1000 > timeoutMs) return std::nullopt;
        Sleep(20);
    }
    // -1 stands for a file that could not be opened or holds no number; an empty optional means
    // that no file came at all.
    int status = -1;
    if (FILE* file = std::fopen(doneFile.c_str(), "r")) {
        if (std::fscanf(file, "%d", &status) != 1) status = -1;
        std::fclose(file);
    }
    DeleteFileA(doneFile.c_str());
    return status;
}

std::optional<std::string> LinuxPath(const std::string& windowsPath) {
    using Convert = char*(CDECL*)(const WCHAR*);
    // Wine's own: late-bound, a Windows system has no such function.
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return std::nullopt;
    WCHAR wide[MAX_PATH * 2] = {};
    // The length -1 converts the terminating null as well. A path too long for the buffer makes
    // the call return 0.
    if (!MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH * 2)) return std::nullopt;
    char* unixName = convert(wide);
    if (!unixName) return std::nullopt;
    std::string path = unixName;
    // Wine allocates the name on the process heap and leaves it to the caller to free, which is
    // why it is copied first.
    HeapFree(GetProcessHeap(), 0, unixName);
    return path;
}

std::string ShellQuoted(const std::string& path) { return "'" + path + "'"; }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Sorts its own copy, so the caller's runs keep their order. 3 1 2 gives 2, 4 1 3 2 gives 2.5, and
// no values give 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The space is put before a number only once there is text: 1.5 and 0.25 give "1.500 0.250".
std::string JoinedSeconds(const std::vector<double>& values) {
    std::string text;
    char number[32];
    for (double value : values) {
        std::snprintf(number, sizeof number, "%s%.3f", text.empty() ? "" : " ", value);
        text += number;
    }
    return text;
}

}  // namespace pellam::bench
