#pragma once
// The installer's error report: a centred modal box with the exclamation
// icon and "&OK", captioned "Error" (text 81 of the language module once one
// is loaded); and the last-resort box when memory runs out.

#include <windows.h>

namespace pellam::installer {

// A null owner means the top of the owner stack. Answers the box's result
// (-1 when it could not be shown).
int ShowErrorBox(HWND owner, const char* format, ...);

// The system's own box, system-modal, which needs no memory of ours.
void ShowOutOfMemoryBox();

}  // namespace pellam::installer
