#pragma once
// The one run of wedge2: what the main thread, the relay thread, the console
// input thread and the window thread share. Every handle is owned here with
// the label its close warning names; the stop flags only ever go from false
// to true. The run lives as long as the process (the threads are not
// joined), so it is never destroyed: `closeLeftovers` closes what a path
// left open.

#include "wedge/common/reported_handle.h"
#include "wedge/wedge2/console_input.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace pellam::wedge2 {

// Start results besides 0 and system errors.
constexpr DWORD kStartNotFound = 2;
constexpr DWORD kStartReported = 100000;  // a failure already reported inside the start

struct RunState {
    wedge::ReportedHandle parentProcess{"parent handle"};  // wedge, for query only, inheritable
    std::int32_t flags = 0;
    std::uint32_t mode = 0;
    bool verbose = false;
    bool keepOnTop = false;
    bool addClassPath = false;
    bool ntFamily = true;

    wedge::ReportedHandle consoleOutput{"console output handle"};
    wedge::ReportedHandle consoleOutput2{"second console output handle"};
    ConsoleInput consoleInput;  // with the input thread's stop flag
    std::string targetTitle;    // set after a successful start (MSDOS window, debug)
    std::string commandText;    // "\"file\" arguments", for messages

    wedge::ReportedHandle targetProcess{"target process handle"};
    wedge::ReportedHandle targetThread{"target thread handle"};
    DWORD targetPid = 0;

    wedge::ReportedHandle outputRelayThread{"output relay thread handle"};
    wedge::ReportedHandle inputThread{"input thread handle"};
    wedge::ReportedHandle windowThread{"window thread handle"};
    // Not inheritable. While the relay thread may still read the read end, it
    // is not closed under it but left to the end of the process.
    wedge::ReportedHandle outputPipeRead{"output pipe read handle"};
    wedge::ReportedHandle inputPipeWrite{"input pipe write handle"};

    DWORD exitCode = STILL_ACTIVE;
    bool targetEnded = false;
    bool exitWithoutEnd = false;
    bool parentGone = false;
    std::atomic<bool> stopWindowThread{false};

    // Left by the console output capture of the debug mode; printed at the
    // normal end.
    std::string pendingDiagnostic;

    bool newlineOnStop() const;
    // MSDOS window and debug: the target writes to the console's screen.
    bool screenMode() const;
    // Every mode but the pipe: the console handles are open.
    bool consoleMode() const;

    // Closes whatever is still open.
    void closeLeftovers();
};

RunState& Run();

}  // namespace pellam::wedge2
