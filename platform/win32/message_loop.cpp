#include "platform/win32/message_loop.h"

namespace pellam::win32 {

namespace {

void Dispatch(MSG& message, KeyTranslation keys) {
    if (keys == KeyTranslation::On) TranslateMessage(&message);
    DispatchMessageA(&message);
}

}  // namespace

int RunMessageLoop(KeyTranslation keys) {
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) Dispatch(message, keys);
    return static_cast<int>(message.wParam);
}

void DispatchWaitingMessages(KeyTranslation keys) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) Dispatch(message, keys);
}

void WaitDispatchingMessages(HANDLE handle, KeyTranslation keys) {
    while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        DispatchWaitingMessages(keys);
}

}  // namespace pellam::win32
