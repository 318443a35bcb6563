#include "installer/controller/control_file.h"

#include <windows.h>

#include "installer/langset/language_module.h"

namespace pellam::installer {

namespace {
constexpr const char* kSection = "x";
}

std::string ControlFilePath() { return ProgramDirectory() + "\\" + kControlFileName; }

ControlFile ReadControlFile(const std::string& path) {
    ControlFile file;
    char source[MAX_PATH] = {};
    // A value longer than the buffer is cut, with room kept for the NUL.
    GetPrivateProfileStringA(kSection, "p", "", source, sizeof source, path.c_str());
    file.sourcePath = source;
    char arguments[512] = {};
    GetPrivateProfileStringA(kSection, "cmdl", "", arguments, sizeof arguments, path.c_str());
    file.argumentText = arguments;
    file.sizeValue = static_cast<int>(GetPrivateProfileIntA(kSection, "sz", 0, path.c_str()));
    // Only the value 1 counts; 2, for instance, leaves the installation attended.
    file.unattended = GetPrivateProfileIntA(kSection, "unattended", 0, path.c_str()) == 1;
    if (file.unattended) {
        char answers[MAX_PATH] = {};
        GetPrivateProfileStringA(kSection, "answers", "", answers, sizeof answers, path.c_str());
        file.answersPath = answers;
        char log[MAX_PATH] = {};
        GetPrivateProfileStringA(kSection, "log", "", log, sizeof log, path.c_str());
        // An empty or missing "log" falls back to the default, so an unattended run has a log path
        // in either case.
        file.logPath = log[0] != '\0' ? std::string(log) : ProgramDirectory() + "\\cvunatt.log";
    }
    return file;
}

bool WriteInstallResult(const std::string& path, int result) {
    const std::string text = std::to_string(result);
    return WritePrivateProfileStringA(kSection, "r", text.c_str(), path.c_str()) != 0;
}

}  // namespace pellam::installer
