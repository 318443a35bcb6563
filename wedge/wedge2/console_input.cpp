#include "wedge/wedge2/console_input.h"

#include "wedge/common/error_stream.h"

namespace pellam::wedge2 {

void ConsoleInput::reset(HANDLE handle) {
    // Comes before the guard because close() takes the lock itself. stopped_ is not reset, so
    // type() stays refused even with a new handle.
    close();
    win32::ScopedLock guard(lock_);
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

ConsoleInput::Typed ConsoleInput::type(const INPUT_RECORD* records, DWORD count) {
    win32::ScopedLock guard(lock_);
    if (stopped_ || handle_ == nullptr) return Typed::Refused;
    DWORD written = 0;
    return writer_(handle_, records, count, &written) ? Typed::Written : Typed::Failed;
}

bool ConsoleInput::write(const INPUT_RECORD* records, DWORD count) {
    win32::ScopedLock guard(lock_);
    if (handle_ == nullptr) return false;
    DWORD written = 0;
    return writer_(handle_, records, count, &written) != 0;
}

void ConsoleInput::stopTyping() {
    win32::ScopedLock guard(lock_);
    stopped_ = true;
}

bool ConsoleInput::typingStopped() {
    win32::ScopedLock guard(lock_);
    return stopped_;
}

void ConsoleInput::close(int site) {
    HANDLE closing = nullptr;
    {
        win32::ScopedLock guard(lock_);
        // The lock has waited for a write in progress, and once handle_ is null no new one can
        // start.
        closing = handle_;
        handle_ = nullptr;
    }
    // Closed outside the lock: the report writes to the shared stream.
    wedge::CloseReported(closing, site == 0 ? std::string("console input handle")
                                     : "console input handle (" + std::to_string(site) + ")");
}

}  // namespace pellam::wedge2
