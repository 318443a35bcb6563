#include "installer/dialogs/message_pump.h"

#include "platform/win32/message_loop.h"

namespace pellam::installer {

bool MessagePump::addModeless(HWND dialog) {
    if (count_ == kCapacity || isRegistered(dialog)) return false;
    modeless_[count_++] = dialog;
    return true;
}

void MessagePump::removeModeless(HWND dialog) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (modeless_[i] != dialog) continue;
        // Closing the gap keeps the dialogs in the order they were added, which is the order
        // process asks them in.
        for (std::size_t j = i + 1; j < count_; ++j) modeless_[j - 1] = modeless_[j];
        modeless_[--count_] = nullptr;
        return;
    }
}

bool MessagePump::isRegistered(HWND dialog) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (modeless_[i] == dialog) return true;
    }
    return false;
}

void MessagePump::setAccelerators(HACCEL table, HWND window) {
    accelerators_ = table;
    acceleratorWindow_ = window;
}

bool MessagePump::takes(MSG& message) {
    if (hook_ != nullptr && hook_(message)) return true;
    if (mdiClient_ != nullptr && TranslateMDISysAccel(mdiClient_, &message)) return true;
    if (accelerators_ != nullptr && TranslateAcceleratorA(acceleratorWindow_, accelerators_, &message)) return true;
    for (std::size_t i = 0; i < count_; ++i) {
        if (IsWindow(modeless_[i]) && IsDialogMessageA(modeless_[i], &message)) return true;
    }
    return false;
}

void MessagePump::pumpPending() {
    win32::DispatchWaitingMessagesBeforeQuit([this](MSG& message) { return takes(message); });
}

bool MessagePump::runUntil(const std::function<bool()>& done) {
    return win32::RunMessageLoopUntil(done, [this](MSG& message) { return takes(message); });
}

std::optional<int> MessagePump::run() {
    return win32::RunMessageLoop([this](MSG& message) { return takes(message); });
}

MessagePump& Pump() {
    static MessagePump pump;
    return pump;
}

}  // namespace pellam::installer
