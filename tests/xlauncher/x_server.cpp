/*
 * Runs a private Xvfb as a child process, keeps one client connection to it and plays the other
 * side of the launcher's protocol. start() must succeed before any method that talks to the server
 * is called, since they share the connection it opens. A request is a property on requester_
 * followed by a ClientMessage naming that window to the owner of _PELLAM_ACTIVE; the reply comes
 * back as an event on the same connection. Waiting is done against steady_clock deadlines.
 */
#include "tests/xlauncher/x_server.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <thread>

namespace pellam::test {

using namespace std::chrono_literals;

namespace {
// Xlib's default handler ends the process on an error such as BadWindow, which a test meets when a
// launcher's window vanishes between lookup and use.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

// The connection closes before the server is killed, because Xlib treats a lost server as fatal.
// Either pointer is still null if start() failed early.
XServer::~XServer() {
    if (display_) XCloseDisplay(display_);
    if (xvfb_) xvfb_->kill();
}

bool XServer::start(std::string& whyNot) {
    ChildOptions o;
    // -displayfd: the server takes the first free display and writes its
    // number to standard output, so parallel tests never collide.
    o.argv = {XVFB_PROGRAM, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24", "-noreset"};
    xvfb_ = ChildProcess::Start(o);
    if (!xvfb_) {
        whyNot = "cannot start " XVFB_PROGRAM;
        return false;
    }
    // The line feed marks the number as complete; without it "1" could be read from "12".
    if (!xvfb_->waitForOutput("\n", 20s)) {
        whyNot = "Xvfb gave no display number: " + xvfb_->errors();
        return false;
    }
    std::string number = xvfb_->output();
    number = number.substr(0, number.find('\n'));
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        whyNot = "cannot connect to " + name_;
        return false;
    }
    XSetErrorHandler(IgnoreXError);
    const int screen = DefaultScreen(display_);
    requester_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 10, 10, 0, 0, 0);
    // An event sent with a mask reaches only clients that selected it on the window, so this lets
    // replies sent with this mask arrive.
    XSelectInput(display_, requester_, SubstructureRedirectMask);
    XSync(display_, False);
    return true;
}

Window XServer::launcherWindow() { return XGetSelectionOwner(display_, atom("_PELLAM_ACTIVE")); }

// The owner is checked before the clock, so even a zero timeout gets one look.
Window XServer::waitForLauncher(std::chrono::milliseconds timeout, Window notThis) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Window owner = launcherWindow();
        if (owner != None && owner != notThis) return owner;
        if (std::chrono::steady_clock::now() >= deadline) return None;
        std::this_thread::sleep_for(10ms);
    }
}

bool XServer::waitForNoLauncher(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (launcherWindow() != None) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Empty when the property is missing or not in 8-bit units. The length 1024 counts 32-bit units,
// so at most 4096 bytes are returned.
std::string XServer::textProperty(Window window, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, window, atom(name), 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success && data) {
        if (format == 8) text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

// With NoEventMask the event goes to the client that created the window, whatever it selected.
void XServer::sendDeleteWindow(Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &e);
    XSync(display_, False);
}

void XServer::sendRequestEventOnly(Window sender) {
    Window owner = launcherWindow();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = owner;
    e.xclient.message_type = atom("_PELLAM_ACTIVE");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(sender);
    XSendEvent(display_, owner, False, SubstructureRedirectMask, &e);
    XSync(display_, False);
}

bool XServer::sendRawRequest(const std::string& bytes, std::chrono::milliseconds timeout, const char* type) {
    Atom active = atom("_PELLAM_ACTIVE");
    // The property must be set before the event goes out, because the event only names the window
    // to read from.
    XChangeProperty(display_, requester_, active, atom(type), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    Window owner = launcherWindow();
    if (owner == None) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = owner;
    e.xclient.message_type = active;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(requester_);
    XSendEvent(display_, owner, False, SubstructureRedirectMask, &e);
    XSync(display_, False);
    const Atom reply = atom("_PELLAM_REPLY");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Events may already sit in Xlib's queue, where poll() on the socket can't see them, so
        // the queue is drained first.
        while (XPending(display_) > 0) {
            XEvent next;
            XNextEvent(display_, &next);
            if (next.type == ClientMessage && next.xclient.message_type == reply) return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Leaving at zero also keeps a negative timeout, which means forever, away from poll().
        if (left.count() <= 0) return false;
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

}  // namespace pellam::test
