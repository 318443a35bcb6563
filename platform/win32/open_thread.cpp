#include "platform/win32/open_thread.h"

namespace pellam::win32 {

HANDLE OpenThreadById(DWORD access, DWORD threadId) {
    using OpenThreadFunction = HANDLE(WINAPI*)(DWORD, BOOL, DWORD);
    static const auto openThread = reinterpret_cast<OpenThreadFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "OpenThread")));
    // FALSE keeps child processes from inheriting the handle; the caller must close it.
    return openThread ? openThread(access, FALSE, threadId) : nullptr;
}

}  // namespace pellam::win32
