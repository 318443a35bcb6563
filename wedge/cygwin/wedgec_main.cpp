// wedgec.exe: the second stage wedge starts for a Cygwin connection. It
// gives a POSIX target a pseudo terminal, relays the terminal to the IDE's
// streams and the IDE's input to the terminal, and reports how the target
// ended. A Winelib program: the POSIX side (terminal, spawn, wait, signals)
// and the Win32 side (wedge's process, the search, the shell's executable
// type) in one process.
//
//   wedgec <wedge pid> <flags> <wedge_to_wedge_flags> <not-found message>
//          <working directory> <command> [arguments...]

#include "core/cmdline/split_command_line.h"
#include "wedge/common/command_text.h"
#include "wedge/common/environment_block.h"
#include "wedge/common/wedge_flags.h"
#include "wedge/cygwin/argument_text.h"
#include "wedge/cygwin/error_stream.h"
#include "wedge/cygwin/pseudo_terminal.h"
#include "wedge/cygwin/relay.h"
#include "wedge/cygwin/run_state.h"
#include "wedge/cygwin/target_start.h"
#include "wedge/cygwin/winelib_shim.h"
#include "wedge/pty/io.h"

#include <windows.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace pellam::wedgec;
namespace wedge = pellam::wedge;

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The start-up checks; false when the run ends there.
bool Check(WedgecRun& run) {
    const auto& args = run.args;
    if (args.size() < 7) {
        Print(" ----Pellam cygwin wedge2 internal error: too few arguments to wedge2.\n");
        return false;
    }
    if (!ChangeWorkingDirectory(args[5])) {
        ReportWin32(" error: unable to change working directory to \"" + args[5] + "\".", GetLastError());
        return false;
    }
    auto parentPid = wedge::ReadDecimal(args[1], nullptr, true);
    if (!parentPid) {
        Print(" ----Pellam cygwin wedge2 internal error: bad pid argument to wedge2.\n");
        return false;
    }
    run.parentProcess.reset(OpenProcess(PROCESS_QUERY_INFORMATION, TRUE, static_cast<DWORD>(*parentPid)));
    if (!run.parentProcess) {
        ReportWin32(" error: could not open parent process handle.", GetLastError());
        return false;
    }
    auto flags = wedge::ReadDecimal(args[2], nullptr, true);
    if (!flags) {
        Print(" ----Pellam cygwin wedge2 internal error: bad flags argument to wedge2.\n");
        CloseReported(run.parentProcess, "parent handle");
        return false;
    }
    auto wedgeToWedge = wedge::ReadDecimal(args[3], nullptr, true);
    if (!wedgeToWedge) {
        Print(" ----Pellam cygwin wedge2: bad wedge_to_wedge_flags argument to cygwin wedge2.\n");
        CloseReported(run.parentProcess, "parent handle");
        return false;
    }
    auto flagWord = static_cast<std::int32_t>(*flags);
    run.verbose = wedge::HasFlag(flagWord, wedge::VERBOSE);
    run.newlineOnStop = wedge::HasFlag(flagWord, wedge::NEWLINE_ON_STOP);
    std::vector<std::string> commandArguments(args.begin() + 7, args.end());
    run.addClassPath = (*wedgeToWedge & 1) != 0 && !wedge::ArgumentsCarryClassPath(commandArguments);
    if (run.verbose) {
        Print(" ----Pellam cygwin wedge2: pid for wedge2 is " + std::to_string(GetCurrentProcessId()) + ".\n");
        if (wedge::HasFlag(flagWord, wedge::SHOW_CLASSPATH))
            Print(" ----PELLAM cygwin wedge2: CLASSPATH is \"" + EnvironmentValue("CLASSPATH") + "\".\n");
    }
    run.argumentText = QuotedArgumentText(commandArguments, run.addClassPath, EnvironmentValue("CLASSPATH"));
    return true;
}

void Run(WedgecRun& run) {
    if (!Check(run)) return;
    if (!OpenPseudoTerminal(run)) {
        Print(" ----Pellam cygwin wedge2: Unable to open pseudo terminal or create pipe.\n");
        CloseReported(run.parentProcess, "parent handle (2)");
        return;
    }
    run.commandText = wedge::CommandText(wedge::CommandFileName(run.args[6]), run.argumentText);
    int error = StartTarget(run);
    if (error != 0) {
        ReportStartFailure(run, error);
        return;
    }
    RelayUntilTheEnd(run);
}

int KeepDuplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

}  // namespace

int main() {
    StartWinelibShim();
    WedgecRun run;
    run.inputDuplicate = KeepDuplicate(STDIN_FILENO);
    run.outputDuplicate = KeepDuplicate(STDOUT_FILENO);
    run.errorDuplicate = KeepDuplicate(STDERR_FILENO);
    OpenErrorStream(run.errorDuplicate);
    run.args = pellam::SplitCommandLine(GetCommandLineA());

    Run(run);

    CloseErrorStream();  // closes the duplicate of standard error with it
    pellam::wedge::pty::CloseRetrying(run.inputDuplicate);
    pellam::wedge::pty::CloseRetrying(run.outputDuplicate);
    ExitThroughWin32(0);
}
