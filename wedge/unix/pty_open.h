#pragma once
// Opening a pseudo terminal and giving it the wedge's terminal settings.
// The one place that knows where each system declares openpty().

namespace ptywedge {

struct PseudoTerminal {
    int master = -1;
    int slave = -1;
};

// The system's allocation call first, then the old /dev/ptyXY + /dev/ttyXY
// pairs. False when neither gives a pair.
bool OpenPseudoTerminal(PseudoTerminal& pty);

// Raw output and local modes, 8-bit characters at 9600 baud, input modes
// left alone, and a window of 80 columns by 10 rows. Only when `fd` is a terminal.
void ApplyWedgeTerminalSettings(int fd);

}  // namespace ptywedge
