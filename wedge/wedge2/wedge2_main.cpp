// wedge2.exe: the second stage wedge.exe starts in a console of its own. It
// changes to the working directory, composes and finds the command, starts
// the target connected as the mode says, and watches two processes: the
// target, whose end it reports with the exit code, and wedge, whose end is
// the order to stop the target (gently first, by force last). Everything it
// says goes to its standard error, the stream the IDE reads.

#include "core/cmdline/split_command_line.h"
#include "platform/win32/environment.h"
#include "wedge/common/command_text.h"
#include "wedge/common/error_stream.h"
#include "wedge/common/wedge_flags.h"
#include "wedge/wedge2/normal_end.h"
#include "wedge/wedge2/run_state.h"
#include "wedge/wedge2/startup_checks.h"
#include "wedge/wedge2/stop_sequence.h"
#include "wedge/wedge2/target_start.h"
#include "wedge/wedge2/watching.h"

#include <windows.h>

#include <string>

namespace pellam::wedge2 {
namespace {

// TRUE marks the event as handled, so the default handler does not end this program on a Ctrl+C or
// Ctrl+Break in its console.
BOOL WINAPI IgnoreControlEvents(DWORD) { return TRUE; }

bool NtFamily() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    return !GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS;
}

void RunTarget(RunState& run) {
    Arguments args{SplitCommandLine(GetCommandLineA())};
    if (!StartUpChecks(run, args)) return;

    std::string argumentText = wedge::TargetArgumentText(args.commandArguments(), run.addClassPath,
                                                         win32::GetEnvironmentValue("CLASSPATH").value_or(""));
    std::string fileName = wedge::CommandFileName(args.command());
    run.commandText = wedge::CommandText(fileName, argumentText);

    DWORD result = StartTarget(run, fileName, argumentText);
    if (result != 0) {
        ReportStartFailure(run, result, args);
        return;
    }
    if (run.screenMode()) {
        run.targetTitle = "Pellam target: " + fileName;
        if (!SetConsoleTitleA(run.targetTitle.c_str())) wedge::Report(" warning: could not set console title.", GetLastError());
    }
    if (run.mode == wedge::MODE_MSDOS_WINDOW) wedge::Print(" ----Pellam wedge2: I/O in MSDOS window.\n");

    Watch(run);
    if (run.parentGone)
        StopTarget(run);
    else
        NormalEnd(run);
}

}  // namespace
}  // namespace pellam::wedge2

int main() {
    using namespace pellam::wedge2;
    pellam::wedge::UseReportStyle(pellam::wedge::kSecondStageReports);
    SetConsoleCtrlHandler(IgnoreControlEvents, TRUE);
    RunState& run = Run();
    run.ntFamily = NtFamily();
    RunTarget(run);
    run.closeLeftovers();
    CloseHandle(GetStdHandle(STD_INPUT_HANDLE));
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
    ExitProcess(0);
}
