#pragma once
// Internal consistency checks of the installer. A check that fails is
// reported as "Check failed at line %d in file %s" (the line and the stem of
// the source file) and execution continues. Where the report goes:
//  - to the diagnostics file, one line appended per failure, when one is
//    configured (tests configure one);
//  - otherwise to the reporter the program installed (the Windows program
//    installs one that shows a message box with the stop icon);
//  - otherwise to standard error.

#include <string>

namespace pellam::installer {

// "Check failed at line <line> in file <stem of sourceFile>".
std::string CheckFailureText(int line, const char* sourceFile);

// Reports one failed check at `line` of `sourceFile` (normally __FILE__).
void ReportCheckFailure(int line, const char* sourceFile);

// Receives the formatted text of each failed check.
using CheckReporter = void (*)(const char* text);
// Installs the reporter (nullptr: none); answers the previous one.
CheckReporter SetCheckReporter(CheckReporter reporter);

// Appends reports to `path` from now on; an empty path stops that.
void SetCheckDiagnosticsFile(const std::string& path);
const std::string& CheckDiagnosticsFile();

}  // namespace pellam::installer

// Evaluates to the condition; a false condition is reported at this line.
#define CV_CHECK(condition) \
    ((condition) ? true : (::pellam::installer::ReportCheckFailure(__LINE__, __FILE__), false))
