#include "wedge/pty/terminal_settings.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace pellam::wedge::pty {

void ApplyWedgeTerminalSettings(int fd) {
    if (!::isatty(fd)) return;
    termios settings;
    if (::tcgetattr(fd, &settings) == 0) {
        settings.c_oflag = 0;
        settings.c_lflag = 0;
        settings.c_cflag = CS8 | CREAD;
        ::cfsetispeed(&settings, B9600);
        ::cfsetospeed(&settings, B9600);
        ::tcsetattr(fd, TCSANOW, &settings);
    }
    // An 80-column terminal: programs that wrap or lay out to the terminal's
    // width would otherwise do so at 10 characters.
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 10;
    ::ioctl(fd, TIOCSWINSZ, &size);
}

}  // namespace pellam::wedge::pty
