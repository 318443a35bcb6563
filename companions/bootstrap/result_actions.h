#pragma once
// What the bootstrap does with cvmain's result once the installer has
// ended: a restart result asks the user whether to restart now; the
// rollback result carries out the order the installer left in
// "cvmove.ini": the uninstaller it names is started where it is, and
// undoes what the failed installation changed.

#include <string>

#include "setup_status.h"

namespace pellam::bootstrap {

constexpr const char* kCaption = "Setup";

// Results 2, 4 and 5: asks; restarts Windows only when the user agrees.
SetupStatus OfferRestart(int result);

// Result 6. kRollbackNotDone (and the reason) when there is no fit order
// or its program cannot be started; the order is left for a look then.
SetupStatus CarryOutRollback(std::string& problem);

}  // namespace pellam::bootstrap
