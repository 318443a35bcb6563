#include "wedge/common/error_stream.h"

#include "platform/win32/critical_section.h"
#include "platform/win32/system_error.h"

namespace pellam::wedge {

namespace {

ReportStyle g_style = kSecondStageReports;

// Lines from the relay, input and window threads never interleave.
win32::CriticalSection& StreamLock() {
    static win32::CriticalSection lock;
    return lock;
}

bool WriteAll(HANDLE stream, const char* data, size_t size) {
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return false;
    // WriteFile may take only part of the data, so the loop goes on from where it stopped; zero
    // bytes written counts as failure, which prevents endless looping.
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(stream, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

void UseReportStyle(const ReportStyle& style) { g_style = style; }

bool Print(const std::string& text) {
    win32::ScopedLock guard(StreamLock());
    return WriteAll(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
}

bool WriteRelayed(HANDLE stream, const char* data, DWORD size) {
    win32::ScopedLock guard(StreamLock());
    return WriteAll(stream, data, size);
}

void Report(const std::string& message, DWORD error) {
    Print(ReportText(g_style, message, error, error == 0 ? std::string() : win32::SystemErrorTextTrimmed(error)));
}

void CloseReported(HANDLE& handle, const std::string& label) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        handle = nullptr;
        return;
    }
    HANDLE closing = handle;
    // Emptied before closing, so even a failed close is not tried again.
    handle = nullptr;
    if (!CloseHandle(closing)) Report(" warning: could not close " + label + ".", GetLastError());
}

}  // namespace pellam::wedge
