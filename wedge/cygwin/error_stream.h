#pragma once
// wedgec's messages: all go to one unbuffered stream on the kept duplicate
// of standard error, so they reach the IDE even after the standard
// descriptors have been pointed at the terminal.

#include "platform/win32/owned_handle.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace pellam::wedgec {

// Opens the stream ("wb", unbuffered) on `errorDuplicate`.
bool OpenErrorStream(int errorDuplicate);
FILE* ErrorStream();
void CloseErrorStream();

void Print(const std::string& text);

// "\n ----Pellam cygwin wedge2<message>\n ----   error no <n> \"<text>\".\n"
void Report(const std::string& message, int number, const std::string& text);
// With a Win32 error number and the system's text for it.
void ReportWin32(const std::string& message, DWORD error);

// Closes a handle now; a failed close is reported as
// " warning: could not close <label>.".
void CloseReported(pellam::win32::OwnedHandle& handle, const char* label);

}  // namespace pellam::wedgec
