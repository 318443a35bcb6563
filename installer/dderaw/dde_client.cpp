#include "installer/dderaw/dde_client.h"

#include <dde.h>

#include <algorithm>
#include <cstring>

namespace pellam::installer {

namespace {

const char kWindowClass[] = "CVDDEHiddenWindowClass";
constexpr int kInitiateAttempts = 10;
// Longest sleep between two looks at the queue while waiting.
constexpr DWORD kPollMs = 20;

bool RegisterWindowClass(WNDPROC procedure) {
    WNDCLASSA existing;
    if (GetClassInfoA(GetModuleHandleA(nullptr), kWindowClass, &existing)) return true;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// What a DDEDATA block holds after its header: the text up to its NUL,
// never beyond the block.
std::string BlockText(const DDEDATA* data, SIZE_T blockSize) {
    // Value is a one-byte array where the text itself begins, so its offset is used rather than
    // sizeof. With the text at offset 4, a 10-byte block leaves 6 bytes to search, and text
    // without a NUL ends there.
    SIZE_T offset = offsetof(DDEDATA, Value);
    if (blockSize <= offset) return {};
    const char* text = reinterpret_cast<const char*>(data->Value);
    SIZE_T limit = blockSize - offset;
    SIZE_T length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return std::string(text, length);
}

}  // namespace

namespace {

// The shell's desktop window (Windows 2000 on; taken by name, as the
// Windows 98 family has none).
HWND ShellWindow() {
    using Function = HWND(WINAPI*)();
    static const auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetShellWindow")));
    return function != nullptr ? function() : nullptr;
}

bool BelongsToTheShell(HWND window) {
    DWORD process = 0;
    if (!window || !GetWindowThreadProcessId(window, &process)) return false;
    // Wine's desktop window belongs to the shell's process too.
    for (HWND shell : {ShellWindow(), GetDesktopWindow()}) {
        DWORD shellProcess = 0;
        if (shell && GetWindowThreadProcessId(shell, &shellProcess) && shellProcess == process) return true;
    }
    return false;
}

}  // namespace

bool DdeClient::serverIsShell() const {
    return BelongsToTheShell(server_);
}

DdeClient::DdeClient(DWORD timeoutMs) : timeoutMs_(timeoutMs) {}

DdeClient::~DdeClient() {
    Terminate();
}

LRESULT CALLBACK DdeClient::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // User data is still null while CreateWindowExA runs, so messages sent during creation take
    // the default path.
    auto* client = reinterpret_cast<DdeClient*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (client) return client->handle(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT DdeClient::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND sender = reinterpret_cast<HWND>(wParam);
    if (message == WM_DDE_ACK && initiating_) {
        // A later answer replaces an earlier one, except that the shell
        // standing in for a program gives way to the program itself; the
        // conversation not taken is ended rather than left open.
        if (server_ && server_ != sender && BelongsToTheShell(sender) && !BelongsToTheShell(server_)) {
            PostMessageA(sender, WM_DDE_TERMINATE, (WPARAM)window, 0);
        } else {
            if (server_ && server_ != sender) PostMessageA(server_, WM_DDE_TERMINATE, (WPARAM)window, 0);
            server_ = sender;
        }
        GlobalDeleteAtom(LOWORD(lParam));
        GlobalDeleteAtom(HIWORD(lParam));
        return 0;
    }
    if (message == WM_DDE_TERMINATE) {
        if (sender == server_ && server_) {
            PostMessageA(server_, WM_DDE_TERMINATE, (WPARAM)window, 0);
            server_ = nullptr;
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool DdeClient::createWindow() {
    if (window_) return true;
    if (!RegisterWindowClass(&DdeClient::WindowProcedure)) return false;
    window_.reset(CreateWindowExA(0, kWindowClass, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr));
    if (!window_) return false;
    SetWindowLongPtrA(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

bool DdeClient::Connect(const std::string& application, const std::string& topic) {
    if (connected()) Terminate();
    if (!createWindow()) return false;
    win32::OwnedGlobalAtom applicationAtom(GlobalAddAtomA(application.c_str()));
    win32::OwnedGlobalAtom topicAtom(GlobalAddAtomA(topic.c_str()));
    if (!applicationAtom || !topicAtom) return false;
    for (int attempt = 0; attempt < kInitiateAttempts && !connected(); ++attempt) {
        initiating_ = true;
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(HWND_BROADCAST, WM_DDE_INITIATE, (WPARAM)window_.get(),
                            MAKELPARAM(applicationAtom.get(), topicAtom.get()), SMTO_ABORTIFHUNG, timeoutMs_,
                            &ignored);
        initiating_ = false;
    }
    return connected();
}

// Peeks, then sleeps until something arrives or kPollMs has passed. Each call starts its own
// clock, so a caller that loops past a stray message gets the full timeoutMs_ again.
std::optional<MSG> DdeClient::waitFor(UINT low, UINT high) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        if (PeekMessageA(&message, window_.get(), low, high, PM_REMOVE)) return message;
        // A server that ends the conversation will not answer any more.
        if (PeekMessageA(&message, window_.get(), WM_DDE_TERMINATE, WM_DDE_TERMINATE, PM_REMOVE)) {
            DispatchMessageA(&message);
            if (!connected()) return std::nullopt;
        }
        // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. At 5990 of 6000 ms the next sleep is 10 ms, not 20.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs_) return std::nullopt;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min(timeoutMs_ - elapsed, kPollMs),
                                  QS_POSTMESSAGE | QS_SENDMESSAGE);
    }
}

void DdeClient::discard(const MSG& message) {
    UINT_PTR low = 0;
    UINT_PTR high = 0;
    if (!UnpackDDElParam(message.message, message.lParam, &low, &high)) return;
    if (message.message == WM_DDE_DATA) {
        HGLOBAL block = reinterpret_cast<HGLOBAL>(low);
        bool ackRequested = false;
        bool release = false;
        if (auto* data = static_cast<DDEDATA*>(block ? GlobalLock(block) : nullptr)) {
            ackRequested = data->fAckReq;
            release = data->fRelease;
            GlobalUnlock(block);
        }
        if (ackRequested) {
            // Refused: the item atom goes back with the acknowledgement.
            PostMessageA(reinterpret_cast<HWND>(message.wParam), WM_DDE_ACK, (WPARAM)window_.get(),
                         ReuseDDElParam(message.lParam, WM_DDE_DATA, WM_DDE_ACK, 0, high));
            return;
        }
        GlobalDeleteAtom(static_cast<ATOM>(high));
        if (release && block) GlobalFree(block);
    } else if (message.message == WM_DDE_ACK) {
        // The high part is either an item atom or the handle of a command block. Only a handle
        // found in the list is freed, and it is erased at once so that Terminate does not free it
        // again.
        auto late = std::find(unacknowledged_.begin(), unacknowledged_.end(), reinterpret_cast<HGLOBAL>(high));
        if (late != unacknowledged_.end()) {
            GlobalFree(*late);
            unacknowledged_.erase(late);
        }
    }
    FreeDDElParam(message.message, message.lParam);
}

// WM_DDE_ACK and WM_DDE_DATA are adjacent message numbers, so the range takes just these two and
// leaves a WM_DDE_TERMINATE queued for waitFor.
void DdeClient::discardStaleMessages() {
    MSG message;
    while (PeekMessageA(&message, window_.get(), WM_DDE_ACK, WM_DDE_DATA, PM_REMOVE)) discard(message);
}

bool DdeClient::Execute(const std::string& command) {
    lastUnanswered_ = false;
    if (!connected()) return false;
    discardStaleMessages();
    win32::OwnedGlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, command.size() + 1));
    if (!block) return false;
    if (void* text = GlobalLock(block.get())) {
        std::memcpy(text, command.c_str(), command.size() + 1);
        GlobalUnlock(block.get());
    } else {
        return false;
    }
    if (!PostMessageA(server_, WM_DDE_EXECUTE, (WPARAM)window_.get(), reinterpret_cast<LPARAM>(block.get()))) {
        return false;
    }
    for (;;) {
        std::optional<MSG> message = waitFor(WM_DDE_ACK, WM_DDE_ACK);
        if (!message) {
            // The handle moves from the local owner to the list, so returning does not free it
            // under the server.
            unacknowledged_.push_back(block.release());
            lastUnanswered_ = true;
            return false;
        }
        UINT_PTR status = 0;
        UINT_PTR commands = 0;
        UnpackDDElParam(WM_DDE_ACK, message->lParam, &status, &commands);
        if (reinterpret_cast<HGLOBAL>(commands) != block.get()) {
            // Not the acknowledgement of this command.
            discard(*message);
            continue;
        }
        FreeDDElParam(WM_DDE_ACK, message->lParam);
        // The top bit means accepted: 0x8000 gives true, while 0 (refused) and 0x4000 (busy) give
        // false.
        return (status & 0x8000) != 0;
    }
}

std::optional<std::string> DdeClient::Request(const std::string& item, UINT format) {
    if (!connected()) return std::nullopt;
    discardStaleMessages();
    // The reference added here travels with the request. It is deleted below when the post fails,
    // when a refusal brings it back, or when data needs no acknowledgement; otherwise the
    // acknowledgement returns it to the server.
    ATOM itemAtom = GlobalAddAtomA(item.c_str());
    if (!itemAtom) return std::nullopt;
    if (!PostMessageA(server_, WM_DDE_REQUEST, (WPARAM)window_.get(), MAKELPARAM(format, itemAtom))) {
        GlobalDeleteAtom(itemAtom);
        return std::nullopt;
    }
    for (;;) {
        std::optional<MSG> message = waitFor(WM_DDE_ACK, WM_DDE_DATA);
        if (!message) return std::nullopt;
        UINT_PTR low = 0;
        UINT_PTR high = 0;
        UnpackDDElParam(message->message, message->lParam, &low, &high);
        if (static_cast<ATOM>(high) != itemAtom) {
            discard(*message);
            continue;
        }
        if (message->message == WM_DDE_ACK) {
            // Only a negative acknowledgement refuses; a positive one before
            // the data is not an answer.
            FreeDDElParam(WM_DDE_ACK, message->lParam);
            if (low & 0x8000) continue;
            GlobalDeleteAtom(itemAtom);
            return std::nullopt;
        }
        HGLOBAL block = reinterpret_cast<HGLOBAL>(low);
        auto* data = static_cast<DDEDATA*>(block ? GlobalLock(block) : nullptr);
        if (!data) {
            discard(*message);
            return std::nullopt;
        }
        // Only CF_TEXT is accepted: for another requested format even matching data is refused,
        // and the result is empty.
        bool accepted = data->cfFormat == static_cast<short>(format) && format == CF_TEXT;
        std::optional<std::string> text;
        if (accepted) text = BlockText(data, GlobalSize(block));
        bool ackRequested = data->fAckReq;
        bool release = data->fRelease;
        GlobalUnlock(block);
        if (ackRequested) {
            // ReuseDDElParam turns the received lParam into the outgoing one, so this branch must
            // not free it as the other one does.
            PostMessageA(server_, WM_DDE_ACK, (WPARAM)window_.get(),
                         ReuseDDElParam(message->lParam, WM_DDE_DATA, WM_DDE_ACK, accepted ? 0x8000 : 0, itemAtom));
        } else {
            GlobalDeleteAtom(itemAtom);
            FreeDDElParam(WM_DDE_DATA, message->lParam);
        }
        // Released data is the client's to free once accepted, or when no
        // acknowledgement tells the server to keep it.
        if (release && (accepted || !ackRequested)) GlobalFree(block);
        return text;
    }
}

void DdeClient::Terminate() {
    if (connected()) {
        PostMessageA(server_, WM_DDE_TERMINATE, (WPARAM)window_.get(), 0);
        server_ = nullptr;
    }
    // Runs even without a conversation, because the server may have ended it while blocks were
    // still waiting.
    for (HGLOBAL block : unacknowledged_) GlobalFree(block);
    unacknowledged_.clear();
    window_.reset();
}

}  // namespace pellam::installer
