#include "xlauncher/x_link.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>

#include "core/launch/xlauncher_request.h"
#include "xlauncher/posix_system.h"

namespace pellam::xlauncher {

namespace {

const char kActiveName[] = "_PELLAM_ACTIVE";
const char kReplyName[] = "_PELLAM_REPLY";

// Errors from other clients' windows (a requester that is gone, an owner
// that vanished while we sent) must not end the launcher: they are counted
// and looked at where they matter.
unsigned long g_xErrors = 0;

int CountXError(Display*, XErrorEvent*) {
    ++g_xErrors;
    return 0;
}

// Sends a client message with one word of data; false when Xlib could not
// convert the event for sending.
bool SendMessage(Display* display, Window to, Atom type, long first) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    return XSendEvent(display, to, False, SubstructureRedirectMask, &event) != 0;
}

// Waits until the X connection has something to read, at most `ms`.
void WaitForConnection(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, ms);
}

}  // namespace

XLink::~XLink() { close(); }

void XLink::close() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
}

bool XLink::openDisplay() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    XSetErrorHandler(CountXError);
    // The JVM must not keep the connection (and with it the selection) alive.
    SetCloseOnExec(ConnectionNumber(display_));
    return true;
}

bool XLink::setupCommunications() {
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 300, 50, 0,
                                  BlackPixel(display_, screen), WhitePixel(display_, screen));
    XSelectInput(display_, window_, ExposureMask | SubstructureRedirectMask);
    active_ = XInternAtom(display_, kActiveName, False);
    reply_ = XInternAtom(display_, kReplyName, False);
    return window_ != 0 && active_ != None && reply_ != None;
}

int XLink::connection() const { return ConnectionNumber(display_); }

bool XLink::hasRunningLauncher() const { return XGetSelectionOwner(display_, active_) != None; }

SendResult XLink::sendRequest(const std::string& text, int waitSeconds) {
    XChangeProperty(display_, window_, active_, active_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.c_str()), static_cast<int>(text.size() + 1));
    XSync(display_, False);

    const Window owner = XGetSelectionOwner(display_, active_);
    if (owner == None) return SendResult::NotDelivered;
    const unsigned long errorsBefore = g_xErrors;
    if (!SendMessage(display_, owner, active_, static_cast<long>(window_))) return SendResult::NotDelivered;
    XSync(display_, False);
    // The owner's window went away between the lookup and the send.
    if (g_xErrors != errorsBefore) return SendResult::NotDelivered;
    if (waitSeconds <= 0) return SendResult::Delivered;

    // Waits on the connection instead of sleeping whole seconds, so that an
    // answer ends the wait as soon as it arrives.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    bool answered = false;
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent next;
            XNextEvent(display_, &next);
            if (next.type == ClientMessage && next.xclient.message_type == reply_) answered = true;
        }
        if (answered) return SendResult::Delivered;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return SendResult::NoAnswer;
        WaitForConnection(connection(), static_cast<int>(left.count()));
    }
}

bool XLink::takeSelection() {
    XSetSelectionOwner(display_, active_, window_, CurrentTime);
    return XGetSelectionOwner(display_, active_) == window_;
}

bool XLink::readRequest(Window from, std::string& text) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, from, active_, 0, launch::kRequestFirstReadBytes / 4, True, active_, &type,
                           &format, &count, &after, &data) != Success) {
        return false;
    }
    std::string bytes;
    if (data) {
        if (type == active_ && format == 8) bytes.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        data = nullptr;
    }
    if (type != active_ || format != 8) return false;
    if (after > 0) {
        // Longer than the first read: take the rest in one more step, unless
        // it is too long to be a request; the property goes either way, so
        // that nothing of it is left for the next request.
        if (bytes.size() + after > launch::kMaxRequestBytes) {
            XDeleteProperty(display_, from, active_);
            std::fprintf(stderr, "\n\nPellam exec error: A request of %lu bytes is too long and was ignored.\n\n",
                         static_cast<unsigned long>(bytes.size() + after));
            return false;
        }
        unsigned long more = 0, left = 0;
        if (XGetWindowProperty(display_, from, active_, static_cast<long>(launch::kRequestFirstReadBytes / 4),
                               static_cast<long>((after + 3) / 4), True, active_, &type, &format, &more, &left,
                               &data) != Success) {
            return false;
        }
        const bool complete = data && type == active_ && format == 8 && left == 0;
        if (complete) bytes.append(reinterpret_cast<const char*>(data), more);
        if (data) XFree(data);
        if (!complete) {
            // Changed while it was read: neither part can be trusted.
            XDeleteProperty(display_, from, active_);
            return false;
        }
    }
    text = launch::RequestTextToForward(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return !bytes.empty();
}

bool XLink::handleRequestMessage(const XClientMessageEvent& event,
                                 const std::function<void(const std::string&)>& forward) {
    if (event.message_type != active_) return false;
    const Window from = static_cast<Window>(event.data.l[0]);
    std::string text;
    if (readRequest(from, text) && !text.empty()) forward(text);
    SendMessage(display_, from, reply_, 0);
    XFlush(display_);
    return true;
}

void XLink::sync() { XSync(display_, False); }

void XLink::abandon() {
    if (display_) ::close(ConnectionNumber(display_));
    display_ = nullptr;
}

}  // namespace pellam::xlauncher
