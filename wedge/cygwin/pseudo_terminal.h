#pragma once
// The target's pseudo terminal: the master from /dev/ptmx, granted and
// unlocked, the slave opened by its name; both close-on-exec (the target
// gets the slave as its standard descriptors only), the master non-blocking.

namespace pellam::wedgec {

struct WedgecRun;

// Fills run.master and run.slave; false (after printing what failed) when
// there is no terminal.
bool OpenPseudoTerminal(WedgecRun& run);

}  // namespace pellam::wedgec
