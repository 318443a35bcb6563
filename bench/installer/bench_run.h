#pragma once
// Starting the programs the installer benchmarks compare, under Wine:
// Win32 programs with a bound on their time, and Linux commands (the
// peer's build tool), which Wine starts without a handle to wait on.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace pellam::bench {

struct Ran {
    bool started = false;
    bool finished = false;  // within the bound
    DWORD exitCode = 0;
    double seconds = 0;
};

// Runs `commandLine` in `workingDirectory` (empty: this one) and waits at
// most `timeoutMs`; its standard output and error go to `outputFile` (empty:
// nowhere). It inherits nothing else.
Ran RunProgram(const std::string& commandLine, const std::string& workingDirectory, DWORD timeoutMs,
               const std::string& outputFile = std::string());

// Starts `commandLine` in `workingDirectory` without waiting and without
// handing it any handle (what it starts in turn holds nothing of ours).
bool StartProgram(const std::string& commandLine, const std::string& workingDirectory);

// Runs `script` with the Linux /bin/sh (no double quotes in it) and waits
// at most `timeoutMs` for it; its exit status. `doneFile` is where the shell
// leaves the status.
std::optional<int> RunLinuxShell(const std::string& script, const std::string& doneFile, DWORD timeoutMs);

// The Linux path of a Windows path whose directory exists.
std::optional<std::string> LinuxPath(const std::string& windowsPath);
// 'path' for /bin/sh (a path without single quotes).
std::string ShellQuoted(const std::string& path);

// "path" for a Win32 command line.
std::string Quoted(const std::string& path);

using pellam::test::PathExists;
double Median(std::vector<double> values);
std::string JoinedSeconds(const std::vector<double>& values);

}  // namespace pellam::bench
