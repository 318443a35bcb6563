#pragma once
// What the bootstrap's exit status says of the installation.

namespace pellam::bootstrap {

enum SetupStatus : int {
    kInstalled = 0,         // cvmain reported 0
    kFailed = 1,            // cvmain reported 1, could not start, or ended without a result
    kNeedsRestart = 2,      // installed; Windows (or DOS) must be restarted: 2, 4 or 5
    kRolledBack = 3,        // cvmain reported 6 and the uninstaller it named has run
    kRollbackNotDone = 4,   // cvmain reported 6 but its rollback order could not be carried out
};

}  // namespace pellam::bootstrap
