#pragma once
// The terminal every pseudo-terminal wedge gives its target.

namespace pellam::wedge::pty {

// Raw output and local modes (no CR before LF, no echo, no line editing, no
// signal characters), 8-bit characters at 9600 baud, input modes left alone,
// and a window of 80 columns by 10 rows. Only when `fd` is a terminal.
void ApplyWedgeTerminalSettings(int fd);

}  // namespace pellam::wedge::pty
