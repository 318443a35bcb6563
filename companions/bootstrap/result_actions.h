#pragma once
// What the bootstrap does with cvmain's result once the installer has
// ended: a restart result asks the user whether to restart now; a failure
// has the installer undo its working log; the rollback result carries out
// the order the installer left in "cvmove.ini": the uninstaller it names is
// started where it is, and undoes what the failed installation changed.

#include <string>

#include "companions/bootstrap/setup_report.h"
#include "companions/bootstrap/setup_status.h"

namespace pellam::bootstrap {

// Results 2, 4 and 5, attended only: asks; restarts Windows only when the
// user agrees.
SetupStatus OfferRestart(int result, const SetupReport& report);

// Result 1, while the installer's temporary directory `directory` is still
// there: "cvmain.exe /rollback" undoes the working log it left there (also
// unattended when the run is). kFailed when it is undone or there was
// nothing to undo; else kRollbackNotDone and the reason.
SetupStatus UndoFailedInstallation(const std::string& directory, const SetupReport& report, std::string& problem);

// Result 6. The uninstaller runs unattended when the installation did, with
// the same answers file (empty: none) and log, and its exit status counts;
// attended it has told the user itself. kRollbackNotDone (and the reason)
// when there is no fit order, its program cannot be started, or the
// unattended uninstaller did not undo everything; an unfit order is left
// for a look.
SetupStatus CarryOutRollback(const SetupReport& report, const std::string& answersPath, std::string& problem);

}  // namespace pellam::bootstrap
