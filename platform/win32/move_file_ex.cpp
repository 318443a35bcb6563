#include "platform/win32/move_file_ex.h"

namespace pellam::win32 {

BOOL MoveFileExIfPresent(const char* from, const char* to, DWORD flags) {
    using MoveFileExFunction = BOOL(WINAPI*)(const char*, const char*, DWORD);
    // Looked up on the first call and kept, null included; kernel32 stays loaded, so the pointer
    // remains valid.
    static const auto moveFileEx = reinterpret_cast<MoveFileExFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "MoveFileExA")));
    if (moveFileEx == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return moveFileEx(from, to, flags);
}

}  // namespace pellam::win32
