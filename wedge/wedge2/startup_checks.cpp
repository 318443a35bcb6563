#include "wedge/wedge2/startup_checks.h"

#include "platform/win32/environment.h"
#include "wedge/common/command_text.h"
#include "wedge/common/environment_block.h"
#include "wedge/common/error_stream.h"
#include "wedge/common/wedge_flags.h"
#include "wedge/wedge2/console.h"
#include "wedge/wedge2/target_windows.h"

namespace pellam::wedge2 {

bool StartUpChecks(RunState& run, const Arguments& args) {
    // Seven entries are the program name and six fixed arguments. This check must come first: the
    // accessors index up to 6 and commandArguments starts at 7, which gives an empty list when
    // there are exactly seven.
    if (args.all.size() < 7) {
        wedge::Print(" ----Pellam wedge2 internal error: too few arguments to wedge2.\n");
        return false;
    }
    // The target is created without a directory of its own and so inherits the one set here.
    if (!SetCurrentDirectoryA(args.workingDirectory().c_str())) {
        wedge::Report(" error: unable to change working directory to \"" + args.workingDirectory() + "\".", GetLastError());
        return false;
    }
    auto parentPid = wedge::ReadDecimal(args.all[1], nullptr, true);
    // A negative number would turn into a huge id in the cast below: -5 would become 4294967291.
    if (!parentPid || *parentPid < 0) {
        wedge::Print(" ----Pellam wedge2 internal error: bad pid argument to wedge2.\n");
        return false;
    }
    // TRUE makes the handle inheritable. The access right allows queries such as the exit code,
    // but not waiting on the process.
    run.parentProcess.reset(OpenProcess(PROCESS_QUERY_INFORMATION, TRUE, static_cast<DWORD>(*parentPid)));
    if (!run.parentProcess.isOpen()) {
        wedge::Report(" error: could not open parent process handle.", GetLastError());
        return false;
    }
    auto flags = wedge::ReadDecimal(args.all[2], nullptr, true);
    if (!flags) {
        wedge::Print(" ----Pellam wedge2 internal error: bad flags argument to wedge2.\n");
        run.parentProcess.close(1);
        return false;
    }
    auto wedgeToWedge = wedge::ReadDecimal(args.all[3], nullptr, true);
    if (!wedgeToWedge) {
        wedge::Print(" ----Pellam wedge2 internal error: bad wedge_to_wedge_flags argument to wedge2.\n");
        run.parentProcess.close(2);
        return false;
    }
    // Going through unsigned keeps the low 32 bits as a pattern; -1 stays all bits set.
    run.flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(*flags));
    run.mode = wedge::ConnectMode(run.flags);
    run.verbose = wedge::HasFlag(run.flags, wedge::VERBOSE);
    run.keepOnTop = wedge::HasFlag(run.flags, wedge::KEEP_ON_TOP);
    // Only the lowest bit counts: 3 asks for the class path, 2 does not. A class path already
    // among the command's arguments takes precedence.
    run.addClassPath = (*wedgeToWedge & 1) != 0 && !wedge::ArgumentsCarryClassPath(args.commandArguments());

    if (run.verbose) {
        wedge::Print(" ----PELLAM wedge2: pid for wedge2 is " + std::to_string(GetCurrentProcessId()) + ".\n");
        if (wedge::HasFlag(run.flags, wedge::SHOW_CLASSPATH))
            wedge::Print(" ----PELLAM wedge2: CLASSPATH is \"" + win32::GetEnvironmentValue("CLASSPATH").value_or("") +
                  "\".\n");
    }
    // screenMode reads run.mode, so this has to come after the mode is set.
    if (run.keepOnTop && run.screenMode()) RaiseOwnWindows();
    if (run.verbose) {
        if (run.mode == wedge::MODE_CONSOLE) wedge::Print(" ----PELLAM wedge2: connect mode is console.\n");
        if (run.mode == wedge::MODE_DEBUG) wedge::Print(" ----PELLAM wedge2: connect mode is debug.\n");
    }
    // Pipe mode needs no console and succeeds here. Opening the console comes last, so the
    // failures above have no console handles to clean up.
    return !run.consoleMode() || OpenConsoleHandles(run);
}

}  // namespace pellam::wedge2
