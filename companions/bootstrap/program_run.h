#pragma once
// Starting a program and waiting for it to end while answering window
// messages, so that the bootstrap never holds up a broadcast (DDE, a
// shutdown query) that the started program makes.

#include <windows.h>

#include <string>

namespace pellam::bootstrap {

// `program` in `directory` as its working directory, with `arguments` (command
// line text) after its quoted path. False (and the reason) when it cannot be
// started.
bool RunAndWait(const std::string& program, const std::string& arguments, const std::string& directory,
                DWORD& exitCode, std::string& problem);

}  // namespace pellam::bootstrap
