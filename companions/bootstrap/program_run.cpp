#include "companions/bootstrap/program_run.h"

#include "platform/win32/message_loop.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/system_error.h"

namespace pellam::bootstrap {

bool RunAndWait(const std::string& program, const std::string& arguments, const std::string& directory,
                DWORD& exitCode, std::string& problem) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                        &startup, &started)) {
        const DWORD code = GetLastError();
        problem = program + " cannot be started: error " + std::to_string(code) + ", " +
                  win32::SystemErrorTextTrimmed(code);
        return false;
    }
    win32::OwnedHandle process(started.hProcess);
    win32::OwnedHandle thread(started.hThread);
    win32::WaitDispatchingMessages(process.get());
    // The process has ended and its handle is ours: the call cannot fail;
    // should it, 0 stands, and the result in the control file decides.
    exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    return true;
}

}  // namespace pellam::bootstrap
