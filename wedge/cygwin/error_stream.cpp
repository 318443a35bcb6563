#include "wedge/cygwin/error_stream.h"

#include "platform/win32/system_error.h"

namespace pellam::wedgec {

namespace {
FILE* g_stream = nullptr;
}

bool OpenErrorStream(int errorDuplicate) {
    g_stream = ::fdopen(errorDuplicate, "wb");
    if (!g_stream) return false;
    // Each message leaves in one write, at once.
    std::setvbuf(g_stream, nullptr, _IONBF, 0);
    return true;
}

FILE* ErrorStream() { return g_stream; }

void CloseErrorStream() {
    // fclose also closes the descriptor that was given to fdopen, so the caller must not close it
    // again.
    if (g_stream) std::fclose(g_stream);
    g_stream = nullptr;
}

void Print(const std::string& text) {
    if (g_stream) std::fwrite(text.data(), 1, text.size(), g_stream);
}

void Report(const std::string& message, int number, const std::string& text) {
    Print("\n ----Pellam cygwin wedge2" + message + "\n ----   error no " + std::to_string(number) + " \"" + text +
          "\".\n");
}

void ReportWin32(const std::string& message, DWORD error) {
    std::string text = pellam::win32::SystemErrorTextTrimmed(error);
    Report(message, static_cast<int>(error), text.empty() ? "unknown error" : text);
}

void CloseReported(pellam::win32::OwnedHandle& handle, const char* label) {
    if (!handle.close()) ReportWin32(std::string(" warning: could not close ") + label + ".", GetLastError());
}

}  // namespace pellam::wedgec
