#include "platform/win32/message_loop.h"

namespace pellam::win32 {

namespace {

void Dispatch(MSG& message, const MessageFilter& filter, KeyTranslation keys) {
    if (filter && filter(message)) return;
    if (keys == KeyTranslation::On) TranslateMessage(&message);
    DispatchMessageA(&message);
}

// Leaves the quit request for the loop that owns it.
void PostQuitAgain(const MSG& quit) { PostQuitMessage(static_cast<int>(quit.wParam)); }

}  // namespace

std::optional<int> RunMessageLoop(KeyTranslation keys) { return RunMessageLoop(nullptr, keys); }

std::optional<int> RunMessageLoop(const MessageFilter& filter, KeyTranslation keys) {
    MSG message = {};
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) return std::nullopt;
        Dispatch(message, filter, keys);
    }
}

bool RunMessageLoopUntil(const std::function<bool()>& done, const MessageFilter& filter, KeyTranslation keys) {
    MSG message = {};
    while (!done()) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == -1) return false;
        if (got == 0) {
            PostQuitAgain(message);
            return false;
        }
        Dispatch(message, filter, keys);
    }
    return true;
}

void DispatchWaitingMessages(KeyTranslation keys) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) Dispatch(message, nullptr, keys);
}

bool DispatchWaitingMessagesBeforeQuit(const MessageFilter& filter, KeyTranslation keys) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitAgain(message);
            return false;
        }
        Dispatch(message, filter, keys);
    }
    return true;
}

bool DispatchWaitingMessagesThenWait(DWORD milliseconds, const MessageFilter& filter, KeyTranslation keys) {
    const bool beforeQuit = DispatchWaitingMessagesBeforeQuit(filter, keys);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    return beforeQuit;
}

void WaitDispatchingMessages(HANDLE handle, KeyTranslation keys) {
    while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        DispatchWaitingMessages(keys);
}

}  // namespace pellam::win32
