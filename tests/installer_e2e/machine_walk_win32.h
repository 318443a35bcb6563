#pragma once
// The machine as the installer's road can change it, taken with the system's
// own calls: every file and directory of drive C: (size and content hash),
// the registry under HKEY_LOCAL_MACHINE\Software, HKEY_CURRENT_USER and
// HKEY_CLASSES_ROOT (keys, and values with type and data), and the entries
// of win.ini and system.ini. Whatever the filter names is left out.

#include "tests/installer_e2e/machine_snapshot.h"

namespace pellam::test {

// What Wine and the test itself change while a test runs, whatever the
// installer does; README.md gives the reason of each rule.
SnapshotFilter WineVolatilePaths();

MachineSnapshot TakeMachineSnapshot(const SnapshotFilter& filter);

}  // namespace pellam::test
