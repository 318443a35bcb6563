#pragma once
// A handle of a wedge's run that keeps the label naming it in the close warning:
// closed exactly once, through the reporting close, either where the run
// closes it (with the number of that place) or by the last sweep.

#include "wedge/common/error_stream.h"

#include <windows.h>

#include <string>
#include <utility>

namespace pellam::wedge {

class ReportedHandle {
public:
    explicit ReportedHandle(const char* label) : label_(label) {}
    ~ReportedHandle() { close(); }
    ReportedHandle(const ReportedHandle&) = delete;
    ReportedHandle& operator=(const ReportedHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool isOpen() const { return handle_ != nullptr; }

    // Takes over `handle` (an invalid one counts as none), closing the one
    // held before.
    void reset(HANDLE handle) {
        close();
        handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }
    // For calls that fill in a handle.
    HANDLE* receive() {
        close();
        return &handle_;
    }
    // Gives the handle up without closing it.
    HANDLE release() { return std::exchange(handle_, nullptr); }

    // " warning: could not close <label>." or, with a place, "<label> (<site>)".
    void close(int site = 0) {
        if (!handle_) return;
        CloseReported(handle_, site == 0 ? label_ : label_ + " (" + std::to_string(site) + ")");
    }

private:
    std::string label_;
    HANDLE handle_ = nullptr;
};

}  // namespace pellam::wedge
