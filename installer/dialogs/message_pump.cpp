#include "installer/dialogs/message_pump.h"

namespace pellam::installer {

bool MessagePump::addModeless(HWND dialog) {
    if (count_ == kCapacity || isRegistered(dialog)) return false;
    modeless_[count_++] = dialog;
    return true;
}

void MessagePump::removeModeless(HWND dialog) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (modeless_[i] != dialog) continue;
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

void MessagePump::process(MSG& message) {
    if (hook_ != nullptr && hook_(message)) return;
    if (mdiClient_ != nullptr && TranslateMDISysAccel(mdiClient_, &message)) return;
    if (accelerators_ != nullptr && TranslateAcceleratorA(acceleratorWindow_, accelerators_, &message)) return;
    for (std::size_t i = 0; i < count_; ++i) {
        if (IsWindow(modeless_[i]) && IsDialogMessageA(modeless_[i], &message)) return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

bool MessagePump::pumpOne() {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return false;
    }
    process(message);
    return true;
}

void MessagePump::pumpPending() {
    while (pumpOne()) {
    }
}

int MessagePump::run() {
    MSG message;
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        process(message);
    }
    return static_cast<int>(message.wParam);
}

MessagePump& Pump() {
    static MessagePump pump;
    return pump;
}

}  // namespace pellam::installer
