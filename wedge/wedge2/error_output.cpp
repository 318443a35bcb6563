/*
 * Writes messages and relayed bytes to a stream, one caller at a time. Print and WriteRelayed take
 * the same lock and hand over to WriteAll, which repeats until the text is out or the stream
 * refuses. Report and CloseReported build on Print and take no lock themselves.
 */
#include "error_output.h"

#include "win32/critical_section.h"
#include "win32/system_error.h"

namespace pellam::wedge2 {

namespace {

// Lines from the relay, input and window threads never interleave.
win32::CriticalSection& StreamLock() {
    static win32::CriticalSection lock;
    return lock;
}

bool WriteAll(HANDLE stream, const char* data, size_t size) {
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return false;
    while (size > 0) {
        DWORD written = 0;
        // A write may take only part: of 10 bytes with 4 written, the next round starts at byte 4
        // with 6 left. Success with 0 bytes counts as refusal, since the loop would otherwise
        // never end.
        if (!WriteFile(stream, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

bool Print(const std::string& text) {
    win32::ScopedLock guard(StreamLock());
    return WriteAll(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size());
}

bool WriteRelayed(HANDLE stream, const char* data, DWORD size) {
    win32::ScopedLock guard(StreamLock());
    return WriteAll(stream, data, size);
}

void Report(const std::string& message, DWORD error) {
    if (error == 0) {
        Print("\n ----Pellam wedge2" + message + "\n");
        return;
    }
    std::string text = win32::SystemErrorTextTrimmed(error);
    if (text.empty()) text = "unknown error";
    // The message is joined into one string first, so a single Print holds the lock for all of it.
    // The cast shows large codes as signed: 0x80004005 appears as -2147467259.
    Print("\n ----Pellam wedge2" + message + "\n ----   error no " + std::to_string(static_cast<int>(error)) + " \"" +
          text + "\".\n");
}

void CloseReported(HANDLE& handle, const std::string& label) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        handle = nullptr;
        return;
    }
    HANDLE closing = handle;
    // Emptied before the close, so the caller's variable no longer holds the old value even when
    // the close fails.
    handle = nullptr;
    if (!CloseHandle(closing)) Report(" warning: could not close " + label + ".", GetLastError());
}

}  // namespace pellam::wedge2
