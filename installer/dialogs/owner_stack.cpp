#include "installer/dialogs/owner_stack.h"

namespace pellam::installer {

bool OwnerStack::push(HWND window) {
    if (size_ == kCapacity) return false;
    windows_[size_++] = window;
    return true;
}

void OwnerStack::pop(HWND window) {
    for (std::size_t i = size_; i > 0; --i) {
        if (windows_[i - 1] != window) continue;
        // Later entries shift down one, keeping the opening order; an unknown window changes
        // nothing.
        for (std::size_t j = i; j < size_; ++j) windows_[j - 1] = windows_[j];
        windows_[--size_] = nullptr;
        return;
    }
}

HWND OwnerStack::top() const { return size_ == 0 ? nullptr : windows_[size_ - 1]; }

OwnerStack& Owners() {
    static OwnerStack stack;
    return stack;
}

}  // namespace pellam::installer
