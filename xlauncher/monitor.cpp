#include "xlauncher/monitor.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xlauncher/posix_system.h"

namespace pellam::xlauncher {

namespace {

const char kWindowName[] = "Pellam exec";
const char kClosingText[] = "Closing this window will shut down Pellam.";
// Tried in order, from a specific family to almost anything; the first that loads is used.
const char* const kFontNames[] = {
    "-*-helvetica-bold-r-*-*-*-120-*-*-*-*-*-1",
    "-*-courier-bold-r-*-*-*-120-*-*-*-*-*-1",
    "-*-*-bold-r-*-*-*-120-*-*-*-*-*-1",
    "-*-*-*-*-*-*-*-120-*-*-*-*-*-1",
};

class Monitor {
public:
    Monitor(XLink& link, pid_t jvm, int jvmInput) : link_(link), display_(link.display()), jvm_(jvm), input_(jvmInput) {
        // An IDE that stops reading must not stop the monitor: what does not
        // fit into the pipe waits here, in order.
        ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    }

    [[noreturn]] void run() {
        Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        deleteWindow_ = deleteWindow;
        // With this protocol set, the window manager sends a message on close instead of cutting
        // the X connection, which leaves time to end the JVM.
        XSetWMProtocols(display_, link_.window(), &deleteWindow, 1);
        XStoreName(display_, link_.window(), kWindowName);
        XSetIconName(display_, link_.window(), kWindowName);
        prepareDrawing();

        // The hint has to be set before the window is mapped, because window managers read the
        // initial state at that moment.
        XWMHints* hints = XAllocWMHints();
        if (hints) {
            hints->flags = StateHint;
            hints->initial_state = IconicState;
            XSetWMHints(display_, link_.window(), hints);
            XFree(hints);
        }
        XMapWindow(display_, link_.window());
        XIconifyWindow(display_, link_.window(), DefaultScreen(display_));
        XFlush(display_);

        for (;;) {
            // Empties Xlib's own queue before the poll below: events already read from the socket
            // would not make the descriptor readable again.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == ClientMessage) {
                    handleMessage(event.xclient);
                } else if (event.type == Expose) {
                    if (!gc_) prepareDrawing();
                    if (gc_) {
                        XDrawString(display_, link_.window(), gc_, 5, ascent_ + 5, kClosingText,
                                    static_cast<int>(std::strlen(kClosingText)));
                    }
                }
            }
            if (jvmGone()) finish();
            flushInput();
            // Looks at the JVM every 10 ms, and at once when an event comes
            // or the pipe takes more.
            pollfd p[2] = {{link_.connection(), POLLIN, 0}, {input_, POLLOUT, 0}};
            ::poll(p, pending_.empty() ? 1 : 2, 10);
        }
    }

private:
    void prepareDrawing() {
        gc_ = XCreateGC(display_, link_.window(), 0, nullptr);
        if (!gc_) return;
        XSetForeground(display_, gc_, BlackPixel(display_, DefaultScreen(display_)));
        XFontStruct* font = nullptr;
        for (const char* name : kFontNames) {
            font = XLoadQueryFont(display_, name);
            if (font) break;
        }
        if (font) {
            XSetFont(display_, gc_, font->fid);
            // Leaves 5 pixels on each side of the text. With ascent 12 and descent 3 the height is
            // 25 and the baseline, drawn at ascent + 5, is 17.
            const int width = XTextWidth(font, kClosingText, static_cast<int>(std::strlen(kClosingText))) + 10;
            const int height = font->ascent + font->descent + 10;
            XResizeWindow(display_, link_.window(), static_cast<unsigned>(width), static_cast<unsigned>(height));
            ascent_ = font->ascent;
            // Frees only the client's description of the font; the font itself stays loaded for
            // the GC.
            XFreeFontInfo(nullptr, font, 1);
        } else {
            ascent_ = 20;
        }
    }

    void handleMessage(const XClientMessageEvent& message) {
        if (message.message_type == protocols_ && static_cast<Atom>(message.data.l[0]) == deleteWindow_) {
            shutDown();
        }
        link_.handleRequestMessage(message, [this](const std::string& text) { send(text); });
    }

    // The user closed the window: ask the IDE to quit, and make sure it does.
    [[noreturn]] void shutDown() {
        pending_ += "exit\n";
        flushInput();
        // X events are not served during these five seconds; each round flushes again in case the
        // pipe was full.
        for (int i = 0; i < 5; ++i) {
            ::sleep(1);
            flushInput();
            if (jvmGone()) finish();
        }
        std::fputs("Pellam exec: Pellam still alive after five seconds. Sending a hard kill.\n", stderr);
        ::kill(jvm_, SIGKILL);
        // Reaps the killed JVM, so that it is gone before the selection is given up.
        while (::waitpid(jvm_, nullptr, 0) < 0 && errno == EINTR) {
        }
        finish();
    }

    void send(const std::string& text) {
        // A request is queued whole or dropped whole, so the JVM never gets part of one because of
        // the limit.
        if (pending_.size() + text.size() > kMaxPending) {
            std::fprintf(stderr, "\n\nPellam exec error: Pellam does not read its requests; %lu bytes dropped.\n\n",
                         static_cast<unsigned long>(text.size()));
            return;
        }
        pending_ += text;
        flushInput();
    }

    void flushInput() {
        while (!pending_.empty()) {
            const ssize_t n = ::write(input_, pending_.data(), pending_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                // The JVM's end is closed: nobody will read this any more.
                pending_.clear();
                return;
            }
            // Keeps what a short write left over: after 4 of 10 bytes, the other 6 stay first in
            // line.
            pending_.erase(0, static_cast<size_t>(n));
        }
    }

    bool jvmGone() {
        int status = 0;
        const pid_t reaped = ::waitpid(jvm_, &status, WNOHANG);
        if (reaped == jvm_) return true;
        if (reaped == 0) return false;
        // Reached when waitpid fails, for instance because the child was already reaped; signal 0
        // only tests whether the process exists.
        return ::kill(jvm_, 0) != 0 && errno == ESRCH;
    }

    [[noreturn]] void finish() {
        // Closing the connection gives up the window and the selection, so
        // that the next launcher becomes the running one.
        link_.close();
        // exit does not destroy the caller's local objects, hence the explicit close before it.
        std::exit(0);
    }

    XLink& link_;
    Display* display_;
    pid_t jvm_;
    int input_;
    std::string pending_;
    static constexpr size_t kMaxPending = 4 * 1024 * 1024;
    GC gc_ = nullptr;
    int ascent_ = 20;
    Atom protocols_ = None;
    Atom deleteWindow_ = None;
};

}  // namespace

void RunMonitor(XLink& link, pid_t jvm, int jvmInput) {
    Monitor(link, jvm, jvmInput).run();
}

}  // namespace pellam::xlauncher
