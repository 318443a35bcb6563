// cvmove.exe: carries out the order cvmain leaves in "cvmove.ini" in the
// Windows directory once cvmain has ended. See README.md.

#include "companions/cvmove/move_order.h"
#include "core/installer/fpath/path_name.h"
#include "installer/fpath/file_queries.h"
#include "installer/fpath/system_folders.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/system_error.h"
#include "platform/win32/user_report.h"

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace pellam::cvmove {

namespace {

using installer::PathName;

void Report(const std::string& text) { win32::ReportToUser("cvmove", text); }

std::string WithSystemError(const std::string& text, DWORD code) {
    return text + ": error " + std::to_string(code) + ", " + win32::SystemErrorTextTrimmed(code);
}

// The writer's program file may stay locked for a moment after it ended.
bool Retrying(const std::function<bool()>& action) {
    // Makes up to 101 attempts with 100 ms between them, about ten seconds in all. The action has
    // to leave its error in GetLastError when it returns false, because that code decides whether
    // another attempt follows.
    for (int attempt = 0;; ++attempt) {
        if (action()) return true;
        const DWORD code = GetLastError();
        const bool busy = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
        if (!busy || attempt >= 100) {
            // Restores the code of the failed action, which the caller puts into its message.
            SetLastError(code);
            return false;
        }
        Sleep(100);
    }
}

// The process id in the command line, if any; false when it is not a number.
bool WriterProcessId(const char* commandLine, DWORD& pid) {
    // A null or blank command line is valid and leaves `pid` 0, which WaitForWriter takes as
    // nobody to wait for.
    std::string text(commandLine ? commandLine : "");
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    text.erase(0, start);
    pid = 0;
    if (text.empty()) return true;
    // Digits alone are accepted, so "-5" and "12 34" are refused. Ten digits are enough for the
    // largest DWORD, 4294967295.
    if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) return false;
    pid = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

void WaitForWriter(DWORD pid) {
    if (pid == 0 || pid == GetCurrentProcessId()) return;
    // A process that cannot be opened has ended already.
    win32::OwnedHandle writer(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!writer) return;
    // WinExec, which the writer used to start this program, returns only
    // once it waits for input (or after 30 s): waiting on the message queue
    // as well lets the writer go on and end at once.
    win32::WaitDispatchingMessages(writer.get(), win32::KeyTranslation::Off);
}

// Starts the program and does not wait for it. A failure is reported here, so the caller only has
// to return its exit status.
bool Start(const PathName& program) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    std::string commandLine = "\"" + program.text() + "\"";
    const std::string directory = installer::directoryOf(program).text();
    // For a file in the root of a drive the directory may be just `C:`, which means the drive's
    // current directory; the added backslash makes it the root.
    const std::string workingDirectory = directory.size() == 2 ? directory + "\\" : directory;
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        workingDirectory.c_str(), &startup, &process)) {
        Report(WithSystemError("Could not start " + program.text(), GetLastError()));
        return false;
    }
    // Closing the handles does not end the program; it only gives up this process's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Reads the order, waits for the writer, checks the files, and only then moves, deletes or starts.
// Returns 0 when the order is carried out and 1 after a report. A failure before RemoveMoveOrder
// leaves the order in place, so that it can be carried out later.
int Run(const char* commandLine) {
    DWORD writer = 0;
    if (!WriterProcessId(commandLine, writer)) {
        // `commandLine` cannot be null here, because WriterProcessId accepts null as an empty
        // argument.
        Report(std::string("The argument \"") + commandLine + "\" is not the process id of the order's writer. Nothing was done.");
        return 1;
    }
    const auto windows = installer::WindowsDirectory();
    // Both an unknown Windows directory and a failed join end as an empty `orderPath`, so one
    // check covers them.
    const auto orderPath = windows ? installer::join(*windows, "cvmove.ini") : std::nullopt;
    if (!orderPath) {
        Report("The Windows directory cannot be determined.");
        return 1;
    }
    const std::string orderFile = orderPath->text();
    std::string problem;
    const auto order = ReadMoveOrder(orderFile, problem);
    if (!order) {
        Report(problem + " Nothing was done.");
        return 1;
    }

    // The file checks come after this wait, so that they see what the writer left behind and not a
    // state it may still change.
    WaitForWriter(writer);

    const auto from = PathName::From(order->from);
    if (!from || !installer::exists(*from)) {
        Report(order->from + " does not exist. Nothing was done.");
        return 1;
    }
    if (installer::isDirectory(*from)) {
        Report(order->from + " is a directory; only a file is moved or deleted. Nothing was done.");
        return 1;
    }

    // `to` and `start` together choose the action. A directory in `to` moves the file there and,
    // with `start`, runs it from its new place; an empty `to` runs the file where it is with
    // `start` and deletes it without. `target` follows the file: `C:\Tmp\a.exe` with `D:\App`
    // becomes `D:\App\a.exe`.
    PathName target = *from;
    if (!order->to.empty()) {
        const auto directory = PathName::From(order->to);
        if (!directory || !installer::isDirectory(*directory)) {
            Report(order->to + " is not a directory. Nothing was moved.");
            return 1;
        }
        const auto destination = installer::replaceDirectory(*from, *directory);
        if (!destination) {
            Report("The path of " + order->from + " in " + order->to + " is too long. Nothing was moved.");
            return 1;
        }
        // A file that is already in its place needs no move, and the check for an existing
        // destination would otherwise refuse it because of itself.
        if (!installer::sameFile(*destination, *from)) {
            // An existing file is not replaced. MoveFileA would fail on it too, but this check
            // gives the plainer message.
            if (installer::exists(*destination)) {
                Report(destination->text() + " exists already. Nothing was moved.");
                return 1;
            }
            if (!Retrying([&] { return MoveFileA(from->c_str(), destination->c_str()) != 0; })) {
                Report(WithSystemError("Could not move " + order->from + " into " + order->to, GetLastError()));
                return 1;
            }
        }
        target = *destination;
    } else if (!order->start) {
        if (!Retrying([&] { return DeleteFileA(from->c_str()) != 0; })) {
            Report(WithSystemError("Could not delete " + order->from, GetLastError()));
            return 1;
        }
    }

    // Removed before the start: the started program may write a new order.
    RemoveMoveOrder(orderFile);
    // When the start fails, the move stays done and the order stays removed; only the exit status
    // of 1 tells of it.
    if (order->start && !Start(target)) return 1;
    return 0;
}

}  // namespace

}  // namespace pellam::cvmove

// WinMain gets the command line without the program's name, so the whole text can be read as the
// process id.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) { return pellam::cvmove::Run(commandLine); }
