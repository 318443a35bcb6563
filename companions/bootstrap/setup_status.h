#pragma once
// What the bootstrap's exit status says of the installation.

namespace pellam::bootstrap {

enum SetupStatus : int {
    kInstalled = 0,        // cvmain reported 0 (and "/?" shown)
    kFailed = 1,           // failed, and its working log undone; or it could not start, ended without a
                           // result, or the command line was refused: nothing was changed
    kNeedsRestart = 2,     // installed; Windows (or DOS) must be restarted: 2, 4 or 5
    kRolledBack = 3,       // cvmain reported 6 and the uninstaller it named has undone the installation
    kRollbackNotDone = 4,  // failed, and not everything could be undone: the working log's undo failed,
                           // the rollback order could not be carried out, or the unattended uninstaller failed
};

}  // namespace pellam::bootstrap
