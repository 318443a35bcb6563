#pragma once
// The GUI programs' one kind of message box: OK button, exclamation icon,
// captioned with the executable's name without its extension.

#include <windows.h>

#include <string>

namespace pellam::win32 {

// The running executable's file name without directory and extension
// ("pellam" for ...\bin\pellam.exe).
std::string ExecutableBaseName();

// Shows `text` in an OK box with the exclamation icon; `owner` may be null.
int ShowMessage(HWND owner, const std::string& text);

}  // namespace pellam::win32
