// A launcher that has hung: it owns the selection "_PELLAM_ACTIVE" like a
// running xlauncher but never answers a request. It prints "ready" once it
// owns the selection and lives until standard input closes or it is killed.

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] = "usage: xlauncher_silent_peer\n"
                      "Takes the X selection _PELLAM_ACTIVE of DISPLAY, prints \"ready 0x<window>\" and leaves every\n"
                      "request unanswered until its standard input closes.\n";

}  // namespace

int main(int argc, char** argv) {
    // Arguments are refused before the display is touched: a peer started by
    // mistake must not take the selection from a launcher.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "silent peer: it takes no arguments, not \"%s\"\n%s", argv[1], kUsage);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("silent peer: cannot open the display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 10, 10, 0,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    // Selects what a launcher selects, so that requests are delivered here
    // and then left unanswered.
    XSelectInput(display, window, ExposureMask | SubstructureRedirectMask);
    Atom active = XInternAtom(display, "_PELLAM_ACTIVE", False);
    XSetSelectionOwner(display, active, window, CurrentTime);
    if (XGetSelectionOwner(display, active) != window) {
        std::fputs("silent peer: cannot own the selection\n", stderr);
        return 1;
    }
    std::printf("ready 0x%lx\n", static_cast<unsigned long>(window));
    std::fflush(stdout);

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);  // taken and dropped
        }
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents) {
            char c;
            if (read(STDIN_FILENO, &c, 1) <= 0) break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
