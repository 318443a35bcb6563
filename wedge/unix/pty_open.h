#pragma once
// Opening ptywedge's pseudo terminal. The one place that knows where each
// system declares openpty().

namespace ptywedge {

struct PseudoTerminal {
    int master = -1;
    int slave = -1;
};

// The system's allocation call first, then the old /dev/ptyXY + /dev/ttyXY
// pairs. False when neither gives a pair.
bool OpenPseudoTerminal(PseudoTerminal& pty);

}  // namespace ptywedge
