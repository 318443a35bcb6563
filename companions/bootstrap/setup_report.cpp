#include "companions/bootstrap/setup_report.h"

#include <windows.h>

#include "platform/win32/owned_handle.h"
#include "platform/win32/user_report.h"

namespace pellam::bootstrap {

namespace {

// One line, opened and closed each time: cvmain appends to the same log
// while the bootstrap waits for it.
void AppendToLog(const std::string& path, const std::string& text, const char* kind = "error: setup: ") {
    std::string line = kind;
    for (char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    line += "\r\n";
    win32::OwnedHandle log(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The log is where the unattended run reports; when it cannot be
    // written there is nowhere left to say so but standard error, which has
    // the message already.
    if (!log) return;
    SetFilePointer(log.get(), 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Expects bare line feeds: "a\nb" becomes "a\r\nb", while a text that already has "\r\n" would get
// a second "\r".
std::string WithLineEnds(const std::string& text) {
    std::string converted;
    for (char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

}  // namespace

void SetupReport::beUnattended(const std::string& logPath) {
    unattended_ = true;
    logPath_ = logPath;
}

void SetupReport::message(const std::string& text) const {
    if (!unattended_) {
        win32::ReportToUser(kCaption, text);
        return;
    }
    win32::ReportToStandardError(kCaption, text);
    if (!logPath_.empty()) AppendToLog(logPath_, text);
}

void SetupReport::note(const std::string& text) const {
    if (!unattended_) {
        if (!win32::ReportToStandardError(kCaption, text)) {
            MessageBoxA(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        }
        return;
    }
    win32::ReportToStandardError(kCaption, text);
    if (!logPath_.empty()) AppendToLog(logPath_, text, "setup: ");
}

void SetupReport::usage(const std::string& text) const {
    // The box appears only when standard error did not take the text and the run is attended.
    if (win32::WriteToStandardError(WithLineEnds(text)) || unattended_) return;
    MessageBoxA(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
}

}  // namespace pellam::bootstrap
