#pragma once
// The one run of wedge2: what the main thread, the relay thread, the console
// input thread and the window thread share. The stop flags only ever go from
// false to true.

#include "console_input.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace pellam::wedge2 {

// Start results besides 0 and system errors.
constexpr DWORD kStartNotFound = 2;
constexpr DWORD kStartReported = 100000;  // a failure already reported inside the start

struct RunState {
    HANDLE parentProcess = nullptr;  // wedge, for query only, inheritable
    std::int32_t flags = 0;
    std::uint32_t mode = 0;
    bool verbose = false;
    bool keepOnTop = false;
    bool addClassPath = false;
    bool ntFamily = true;

    HANDLE consoleOutput = nullptr;
    HANDLE consoleOutput2 = nullptr;
    ConsoleInput consoleInput;  // with the input thread's stop flag
    std::string targetTitle;  // set after a successful start (MSDOS window, debug)
    std::string commandText;  // "\"file\" arguments", for messages

    HANDLE targetProcess = nullptr;
    HANDLE targetThread = nullptr;
    DWORD targetPid = 0;

    HANDLE outputRelayThread = nullptr;
    HANDLE inputThread = nullptr;
    HANDLE windowThread = nullptr;
    HANDLE outputPipeRead = nullptr;   // not inheritable
    HANDLE inputPipeWrite = nullptr;   // not inheritable

    DWORD exitCode = STILL_ACTIVE;
    bool targetEnded = false;
    bool exitWithoutEnd = false;
    bool parentGone = false;
    std::atomic<bool> stopWindowThread{false};

    // Left by the console output capture of the debug mode; printed at the
    // normal end.
    std::string pendingDiagnostic;

    bool newlineOnStop() const;
};

RunState& Run();

}  // namespace pellam::wedge2
