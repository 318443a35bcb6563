#pragma once
// Starting the target connected as the mode says, and the report of a start
// that failed.

#include "wedge/wedge2/run_state.h"
#include "wedge/wedge2/startup_checks.h"

#include <windows.h>

#include <string>

namespace pellam::wedge2 {

// 0, kStartNotFound, kStartReported, or the system error of process creation.
// On success the run holds the target's handles and the target runs.
DWORD StartTarget(RunState& run, const std::string& fileName, const std::string& argumentText);

// Closes what the run opened for the target and says why it did not start.
void ReportStartFailure(RunState& run, DWORD result, const Arguments& args);

}  // namespace pellam::wedge2
