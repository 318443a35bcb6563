#pragma once
// The launcher's X resources and the request transport between launchers:
// one window, the atoms "_PELLAM_ACTIVE" and "_PELLAM_REPLY", the selection
// "_PELLAM_ACTIVE", a property on the sender's window and client messages.

#include <X11/Xlib.h>

#include <functional>
#include <string>

namespace pellam::xlauncher {

enum class SendResult {
    NotDelivered = 0,  // no running launcher, or the event could not be sent
    Delivered = 1,     // sent and, when waiting, answered
    NoAnswer = 2,      // no answer within the wait
};

class XLink {
public:
    XLink() = default;
    ~XLink();
    XLink(const XLink&) = delete;
    XLink& operator=(const XLink&) = delete;

    // Opens the display named by the environment.
    bool openDisplay();
    // Creates the (unmapped) window and interns the two atoms.
    bool setupCommunications();

    bool hasRunningLauncher() const;
    // Sends `text` (its NUL included) to the selection owner and waits up to
    // waitSeconds for the answer.
    SendResult sendRequest(const std::string& text, int waitSeconds);
    bool takeSelection();

    // A client message for the window: a request (handed to `forward` and
    // answered) or anything else. Gives false for messages it does not know.
    bool handleRequestMessage(const XClientMessageEvent& event, const std::function<void(const std::string&)>& forward);

    // Writes out everything queued and waits for the server to handle it.
    void sync();
    // Gives up the connection in a process that shares it with another
    // (after fork): nothing is sent, only the descriptor is closed.
    void abandon();
    // Closes the connection; the window and the selection go with it.
    void close();

    Display* display() const { return display_; }
    Window window() const { return window_; }
    int connection() const;

private:
    bool readRequest(Window from, std::string& text);

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom active_ = None;
    Atom reply_ = None;
};

}  // namespace pellam::xlauncher
