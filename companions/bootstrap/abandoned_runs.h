#pragma once
// Earlier runs of setup.exe (of any distribution) that never ended: killed,
// or gone with the machine, their installer's working log still in their
// temporary directory, and nobody left to undo it. A run that is alive
// holds its directory's lock, and its directory is never touched.

#include "companions/bootstrap/setup_report.h"

namespace pellam::bootstrap {

// Undoes, before this run installs, each abandoned installation's working
// log through the installer in its directory (the user is told first;
// unattended the log says so), and removes the directories; one whose undo
// fails stays, reported, for a later look.
void UndoAbandonedRuns(const SetupReport& report);

}  // namespace pellam::bootstrap
