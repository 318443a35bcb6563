#pragma once
// The windows that own new dialogs and message boxes: every dialog of the
// installer pushes itself while it is open, so a box opened from inside it
// is owned by it, and the top of the stack is the default owner.

#include <windows.h>

#include <cstddef>

namespace pellam::installer {

class OwnerStack {
public:
    static constexpr std::size_t kCapacity = 20;

    // A push beyond the capacity is refused (answers false).
    bool push(HWND window);
    // Removes `window`: normally the top; a window further down (a dialog
    // destroyed out of order) is taken out where it is.
    void pop(HWND window);
    // The newest window, or null when the stack is empty.
    HWND top() const;
    std::size_t size() const { return size_; }
    // The window at `index`, 0 the oldest.
    HWND at(std::size_t index) const { return index < size_ ? windows_[index] : nullptr; }

private:
    HWND windows_[kCapacity] = {};
    std::size_t size_ = 0;
};

// The process's one stack (the installer is single-threaded).
OwnerStack& Owners();

}  // namespace pellam::installer
