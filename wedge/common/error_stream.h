#pragma once
// The one stream the IDE reads (a wedge's standard error), shared by a
// program's threads. Every formatted message and every relayed chunk is
// written under one lock, so a relayed chunk never lands inside a message.
// Writes go straight to the handle: there is no buffer to flush, and a slow
// IDE blocks the writer, as it should. Windows only.

#include "wedge/common/error_report.h"

#include <windows.h>

#include <string>

namespace pellam::wedge {

// The program's component name and error line, set once at its start
// (wedge2's by default).
void UseReportStyle(const ReportStyle& style);

// The whole text, or false once the stream refuses.
bool Print(const std::string& text);

// Raw bytes of a relay thread.
bool WriteRelayed(HANDLE stream, const char* data, DWORD size);

// A message with a system error (see error_report.h).
void Report(const std::string& message, DWORD error);

// Closes a handle and empties it; an empty handle is skipped; a failed close
// is reported as " warning: could not close <label>.".
void CloseReported(HANDLE& handle, const std::string& label);

}  // namespace pellam::wedge
