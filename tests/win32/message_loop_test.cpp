// The message loops on this thread's own queue: what a filter takes, key
// translation, where each loop stops and what it leaves for the loop that
// owns the quit request.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/message_loop.h"
#include "platform/win32/owned_handle.h"

namespace pellam::test {
namespace {

using win32::KeyTranslation;

constexpr UINT kNote = WM_APP + 1;

// The messages the window received, in order.
std::vector<UINT> g_received;

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_CHAR || message == kNote) g_received.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

// A hidden window on this thread that records what reaches it, over a
// queue emptied before and after each case.
class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "MessageLoopTestWindow";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        Drain();
        g_received.clear();
    }
    void TearDown() override {
        DestroyWindow(window_);
        Drain();
    }

    void PostNote(int number) { PostMessageA(window_, kNote, static_cast<WPARAM>(number), 0); }
    void PostKeyA() { PostMessageA(window_, WM_KEYDOWN, 'A', 0x001E0001); }

    // The exit code of a WM_QUIT waiting in the queue, or -1.
    static int WaitingQuit() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
        }
        return -1;
    }
    static void Drain() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND window_ = nullptr;
};

struct FilterCase {
    const char* name;
    KeyTranslation keys;
    bool filterTakesKeys;
    std::vector<UINT> received;
};

TEST_F(MessageLoopTest, TheFilterAndKeyTranslationDecideWhatReachesTheWindow) {
    const FilterCase cases[] = {
        // The character is posted behind what waits already.
        {"translated", KeyTranslation::On, false, {WM_KEYDOWN, kNote, WM_CHAR}},
        {"untranslated", KeyTranslation::Off, false, {WM_KEYDOWN, kNote}},
        {"keys taken by the filter", KeyTranslation::On, true, {kNote}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_received.clear();
        PostKeyA();
        PostNote(1);
        const bool beforeQuit = win32::DispatchWaitingMessagesBeforeQuit(
            [&c](MSG& message) { return c.filterTakesKeys && message.message == WM_KEYDOWN; }, c.keys);
        EXPECT_TRUE(beforeQuit);
        EXPECT_EQ(g_received, c.received);
    }
}

TEST_F(MessageLoopTest, WaitingMessagesStopAtAQuitAndLeaveItForItsOwner) {
    PostNote(1);
    PostQuitMessage(3);
    PostNote(2);
    // The quit comes once the posted messages are taken.
    EXPECT_FALSE(win32::DispatchWaitingMessagesBeforeQuit(nullptr));
    EXPECT_EQ(g_received, (std::vector<UINT>{kNote, kNote}));
    EXPECT_EQ(WaitingQuit(), 3);

    // The plain form takes the quit like any other message.
    PostQuitMessage(4);
    win32::DispatchWaitingMessages();
    EXPECT_EQ(WaitingQuit(), -1);

    // The owner's loop ends with the quit's code.
    PostNote(5);
    PostQuitMessage(6);
    EXPECT_EQ(win32::RunMessageLoop(), 6);
    EXPECT_EQ(g_received.size(), 3u);
}

TEST_F(MessageLoopTest, TheLoopUntilDoneAsksBeforeEachWait) {
    // Done already: nothing is taken.
    PostNote(1);
    EXPECT_TRUE(win32::RunMessageLoopUntil([] { return true; }, nullptr));
    EXPECT_TRUE(g_received.empty());

    // Done after the second message: the third stays queued.
    PostNote(2);
    PostNote(3);
    EXPECT_TRUE(win32::RunMessageLoopUntil([] { return g_received.size() >= 2; }, nullptr));
    Drain();
    EXPECT_EQ(g_received.size(), 2u);

    // A quit ends it unfinished and stays for the loop that owns it.
    PostQuitMessage(5);
    EXPECT_FALSE(win32::RunMessageLoopUntil([] { return false; }, nullptr));
    EXPECT_EQ(WaitingQuit(), 5);
}

DWORD WINAPI PostNoteLater(void* window) {
    Sleep(50);
    PostMessageA(static_cast<HWND>(window), kNote, 7, 0);
    return 0;
}

TEST_F(MessageLoopTest, ThePumpThenWaitWakesWhenAMessageArrivesAndLeavesIt) {
    PostNote(1);
    win32::OwnedHandle poster(CreateThread(nullptr, 0, PostNoteLater, window_, 0, nullptr));
    ASSERT_TRUE(poster);
    const DWORD start = GetTickCount();
    EXPECT_TRUE(win32::DispatchWaitingMessagesThenWait(60000, nullptr));
    // Far below the minute it may wait: it returned for the new message.
    EXPECT_LT(GetTickCount() - start, 30000u);
    EXPECT_EQ(g_received, std::vector<UINT>{kNote});
    EXPECT_TRUE(win32::DispatchWaitingMessagesBeforeQuit(nullptr));
    EXPECT_EQ(g_received, (std::vector<UINT>{kNote, kNote}));
    WaitForSingleObject(poster.get(), INFINITE);
}

}  // namespace
}  // namespace pellam::test
