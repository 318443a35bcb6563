#pragma once
// The installer's message pump. Long work pumps between its steps, and the
// modeless dialogs registered here keep their keyboard navigation while it
// does. Each message goes through, in order: the hook, the MDI system
// accelerators, the accelerator table, IsDialogMessage of each registered
// dialog, then TranslateMessage and DispatchMessage.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace pellam::installer {

class MessagePump {
public:
    static constexpr std::size_t kCapacity = 20;
    // Answers true when it has handled the message itself.
    using Hook = bool (*)(MSG& message);

    // A 21st dialog is not registered (answers false).
    bool addModeless(HWND dialog);
    void removeModeless(HWND dialog);
    bool isRegistered(HWND dialog) const;
    std::size_t modelessCount() const { return count_; }

    void setAccelerators(HACCEL table, HWND window);
    void setMdiClient(HWND client) { mdiClient_ = client; }
    void setHook(Hook hook) { hook_ = hook; }

    // Every waiting message, up to a WM_QUIT, which is posted again for the
    // loop that owns it.
    void pumpPending();
    // Until `done` answers true (asked before each wait) or a WM_QUIT
    // arrives, posted again as above; answers whether `done` ended it.
    bool runUntil(const std::function<bool()>& done);
    // GetMessage loop until WM_QUIT; answers its exit code, or nothing when
    // GetMessage fails.
    std::optional<int> run();

private:
    // The filters before dispatch: whether one of them took the message.
    bool takes(MSG& message);

    HWND modeless_[kCapacity] = {};
    std::size_t count_ = 0;
    HACCEL accelerators_ = nullptr;
    HWND acceleratorWindow_ = nullptr;
    HWND mdiClient_ = nullptr;
    Hook hook_ = nullptr;
};

// The process's one pump.
MessagePump& Pump();

}  // namespace pellam::installer
