#pragma once
// Starting the target on the terminal: the command's resolution (drive
// paths verbatim, else the current directory, then PATH), the refusal of
// 16-bit programs, the spawn under a watchdog, and the report of a start
// that failed.

namespace pellam::wedgec {

struct WedgecRun;

// 0 when the target runs (run.targetPid), else the error that stopped it:
// a Win32 error number, or kSixteenBit.
constexpr int kSixteenBit = 100000;
int StartTarget(WedgecRun& run);

// The messages for a failed start, by its error; then the handles go.
void ReportStartFailure(WedgecRun& run, int error);

}  // namespace pellam::wedgec
