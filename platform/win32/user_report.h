#pragma once
// A message for the person who started a program without windows of its
// own: on standard error when the program has one (a test, a console, a
// script), else in a message box with the caption.

#include <string>

namespace pellam::win32 {

void ReportToUser(const char* caption, const std::string& text);

// The standard-error half of ReportToUser: false (nothing written) when the
// program has no standard error.
bool ReportToStandardError(const char* caption, const std::string& text);

// `text` as it is on standard error; false when there is none.
bool WriteToStandardError(const std::string& text);

}  // namespace pellam::win32
