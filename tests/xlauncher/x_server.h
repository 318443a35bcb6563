#pragma once
// An X server of the test's own (Xvfb on a display it picks itself), and the
// bits of the launchers' protocol a test speaks directly.

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/support/child_process.h"

namespace pellam::test {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb and connects to it; false (with a reason) when it fails.
    bool start(std::string& whyNot);
    const std::string& displayName() const { return name_; }
    Display* display() const { return display_; }

    // The owner of the selection "_PELLAM_ACTIVE": the running launcher's
    // window, or None.
    Window launcherWindow();
    // Waits until the owner is something (`wanted` None: any) other than
    // `not` within the time; gives the owner or None.
    Window waitForLauncher(std::chrono::milliseconds timeout, Window notThis = None);
    bool waitForNoLauncher(std::chrono::milliseconds timeout);

    // A window property as text (for STRING properties such as WM_NAME).
    std::string textProperty(Window window, const char* name);

    // Sends the window manager's close request to the window.
    void sendDeleteWindow(Window window);

    // Sends a request as a launcher does, with `bytes` as the whole property
    // (a well-formed request ends with its NUL), and tells whether the
    // running launcher answered within the time.
    bool sendRawRequest(const std::string& bytes, std::chrono::milliseconds timeout, const char* type = "_PELLAM_ACTIVE");

    // Only the request event, naming `sender` as the requester's window.
    void sendRequestEventOnly(Window sender);

private:
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    std::unique_ptr<ChildProcess> xvfb_;
    std::string name_;
    Display* display_ = nullptr;
    Window requester_ = None;
};

}  // namespace pellam::test
