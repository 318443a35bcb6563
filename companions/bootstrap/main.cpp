// setup.exe, the bootstrap on the first distribution disk: runs cvmain
// from a temporary directory of its own and acts on its result. See
// README.md.

#include <windows.h>

#include <string>

#include "control_file.h"
#include "installer_files.h"
#include "program_run.h"
#include "result_actions.h"
#include "setup_status.h"
#include "temporary_directory.h"
#include "win32/user_report.h"

namespace pellam::bootstrap {

namespace {

void Report(const std::string& text) { win32::ReportToUser(kCaption, text); }

// The command line after the program's own name.
std::string Arguments() {
    const char* text = GetCommandLineA();
    if (*text == '"') {
        ++text;
        while (*text != '\0' && *text != '"') ++text;
        if (*text == '"') ++text;
    } else {
        while (*text != '\0' && *text != ' ' && *text != '\t') ++text;
    }
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

std::uint32_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return data.nFileSizeHigh != 0 ? 0xFFFFFFFFu : data.nFileSizeLow;
}

int Run() {
    char self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length == 0 || length >= MAX_PATH) {
        Report("The setup program cannot find its own file.");
        return kFailed;
    }
    const std::string sourcePath(self, length);
    const std::string sourceDirectory = sourcePath.substr(0, sourcePath.find_last_of('\\'));
    if (GetFileAttributesA((sourceDirectory + "\\" + kInstallerProgram).c_str()) == INVALID_FILE_ATTRIBUTES) {
        Report(std::string(kInstallerProgram) + " is not in " + sourceDirectory +
               ", beside the setup program. The installation cannot start.");
        return kFailed;
    }
    const ControlRequest request{sourcePath, FileSize(sourcePath), Arguments()};

    std::string problem;
    auto directory = TemporaryDirectory::Create(problem);
    if (!directory) {
        Report(problem + " The installation cannot start.");
        return kFailed;
    }
    const std::string controlFile = directory->file(kControlFileName);
    if (!CopyInstallerFiles(sourceDirectory, directory->path(), problem) ||
        !WriteControlFile(controlFile, request, problem)) {
        Report(problem + " The installation cannot start.");
        return kFailed;
    }
    DWORD exitCode = 0;
    if (!RunAndWait(directory->file(kInstallerProgram), directory->path(), exitCode, problem)) {
        Report(problem + " The installation cannot start.");
        return kFailed;
    }
    std::string written;
    const auto result = ReadResult(controlFile, written);
    // Nothing of the installer is needed any more, whatever follows.
    const std::string temporary = directory->path();
    if (!directory->remove()) {
        Report("The installer's temporary directory " + temporary + " cannot be removed; it may be deleted by hand.");
    }
    if (!result) {
        Report(written.empty() ? "The installer ended without a result (exit code " + std::to_string(exitCode) +
                                     "). The installation is incomplete."
                               : "The installer's result \"" + written + "\" is not a number. The installation "
                                                                         "may be incomplete.");
        return kFailed;
    }
    switch (*result) {
    case 0:
        return kInstalled;
    case 1:
        // The installer has told the user why.
        return kFailed;
    case 2:
    case 4:
    case 5:
        return OfferRestart(*result);
    case 6: {
        const SetupStatus status = CarryOutRollback(problem);
        if (status != kRolledBack) {
            Report("The installation failed, and what it changed cannot be undone: " + problem +
                   " Run the uninstaller from the installation directory.");
        }
        return status;
    }
    default:
        Report("The installer's result " + std::to_string(*result) + " is not one it gives. The installation may "
                                                                      "be incomplete.");
        return kFailed;
    }
}

}  // namespace

}  // namespace pellam::bootstrap

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return pellam::bootstrap::Run(); }
