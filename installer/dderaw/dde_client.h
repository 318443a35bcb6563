#pragma once
// A small client of the Windows DDE message protocol: one conversation with
// one server through a hidden window, commands executed and items requested
// as text, every step bounded by a time-out.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"

namespace pellam::installer {

// How long a server may take to acknowledge or answer.
constexpr DWORD kDdeTimeoutMs = 6000;

class DdeClient {
public:
    explicit DdeClient(DWORD timeoutMs = kDdeTimeoutMs);
    ~DdeClient();
    DdeClient(const DdeClient&) = delete;
    DdeClient& operator=(const DdeClient&) = delete;

    // Asks every top-level window for a server of the application and topic
    // (ten broadcasts at most); a hung window does not hold the broadcast up.
    bool Connect(const std::string& application, const std::string& topic);
    // Runs a command; true when the server acknowledged it positively.
    bool Execute(const std::string& command);
    // The server's text for the item; nothing when it refuses, does not
    // answer in time, or answers in another format.
    std::optional<std::string> Request(const std::string& item, UINT format = CF_TEXT);
    // Ends the conversation and destroys the hidden window.
    void Terminate();

    bool connected() const { return server_ != nullptr; }
    // Whether the last Execute got no acknowledgement at all within the
    // time-out (not a refusal): the server took the conversation but does
    // not answer its commands.
    bool lastCommandUnanswered() const { return lastUnanswered_; }
    HWND server() const { return server_; }
    // Whether the server is a window of the shell's own process (the
    // desktop's), which answers for the Program Manager on systems that
    // have none.
    bool serverIsShell() const;
    HWND window() const { return window_.get(); }

private:
    bool lastUnanswered_ = false;
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool createWindow();
    // The next message in [low, high] for the hidden window; nothing on
    // time-out or when the server ends the conversation meanwhile.
    std::optional<MSG> waitFor(UINT low, UINT high);
    // Leftovers of an earlier exchange (a late acknowledgement, the extra
    // acknowledgement some servers post after their data) are cleaned up
    // before the next exchange, so they cannot pass for its answer.
    void discardStaleMessages();
    void discard(const MSG& message);

    DWORD timeoutMs_;
    win32::OwnedWindow window_;
    HWND server_ = nullptr;
    bool initiating_ = false;
    // Command blocks whose acknowledgement did not come in time: the server
    // may still read them, so they are freed when it acknowledges them late
    // or when the conversation ends.
    std::vector<HGLOBAL> unacknowledged_;
};

}  // namespace pellam::installer
