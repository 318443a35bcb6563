#pragma once
// The one stream the IDE reads (this program's standard error), shared by
// the main thread and the relay threads. Every formatted message and every
// relayed chunk is written under one lock, so a relayed chunk never lands
// inside a message. Writes go straight to the handle: there is no buffer to
// flush, and a slow IDE blocks the writer, as it should.

#include <windows.h>

#include <string>

namespace pellam::wedge2 {

// The whole text, or false once the stream refuses.
bool Print(const std::string& text);

// Raw bytes of a relay thread.
bool WriteRelayed(HANDLE stream, const char* data, DWORD size);

// A message with a system error. Every message begins with a blank:
//   "\n ----Pellam wedge2<message>\n ----   error no <n> \"<system text>\".\n"
// and with error 0 only the first line.
void Report(const std::string& message, DWORD error);

// Closes a handle and empties it; an empty handle is skipped; a failed close
// is reported as " warning: could not close <label>.".
void CloseReported(HANDLE& handle, const std::string& label);

}  // namespace pellam::wedge2
