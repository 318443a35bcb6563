#pragma once
// The system's own text for an error number.

#include <windows.h>

#include <string>

namespace pellam::win32 {

// The text FormatMessage gives for the number, exactly as the system gives it
// (usually ending in "\r\n"); empty when the system has no text for it.
std::string SystemErrorText(DWORD code);

// The same text without trailing line breaks, blanks and full stops' trailing
// whitespace: for messages that continue after it on the same line.
std::string SystemErrorTextTrimmed(DWORD code);

}  // namespace pellam::win32
