#pragma once
// Running wedge on the Cygwin road: a stand-in cygwin1.dll and the native
// targets on PATH through the environment block, as an IDE user would set
// it, and the Unix paths Wine gives the test's Windows paths.

#include "tests/wedge/wedge_run_support.h"

#include <string>
#include <vector>

namespace pellam::wedgec::test {

using pellam::wedge::test::IdeResult;

std::string TargetsDirectory();  // ptytarget.exe, shimprobe.exe
std::string StandinDirectory();  // cygwin1.dll
std::string FaultsDirectory();   // the wedgec that can stall its spawn

// A path as the block carries it: every backslash escaped.
std::string InBlock(const std::string& text);
// A block that puts `directories` and the stand-in cygwin1.dll in front of
// PATH, then `entries` (already in block form), then the end marker.
std::string CygwinBlock(const std::vector<std::string>& directories, const std::string& entries = "");
// The same with the native targets' directory.
std::string TargetBlock(const std::string& entries = "");

// Wine's Unix path for a Windows path; empty when it has none.
std::string UnixPath(const std::string& windowsPath);

// A host program copied to `directory` under `name`.exe, as a Cygwin
// installation names its programs (for example /bin/sh as sh.exe).
std::string CopyHostProgram(const std::string& unixPath, const std::string& directory, const std::string& name);

// The state letter of a Unix process from /proc (through Z:), 0 when it is
// gone.
char UnixProcessState(long pid);
bool UnixProcessAlive(long pid);

}  // namespace pellam::wedgec::test
