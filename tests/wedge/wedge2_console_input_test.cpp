// The console input handle that the input thread types into and the main
// thread closes: no write may overlap the close or come after it.

#include "wedge/wedge2/console_input.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace pellam::wedge2 {
namespace {

// A stand-in for WriteConsoleInputA that counts its calls and, when asked,
// stays inside the call for a while, watching whether the handle gets
// closed meanwhile.
struct WriterProbe {
    static inline volatile LONG calls = 0;
    static inline volatile LONG inside = 0;
    static inline volatile LONG closeReturned = 0;
    static inline volatile LONG closedDuringWrite = 0;
    static inline DWORD holdMs = 0;

    static BOOL WINAPI Write(HANDLE, const INPUT_RECORD*, DWORD count, LPDWORD written) {
        InterlockedIncrement(&calls);
        InterlockedExchange(&inside, 1);
        for (DWORD waited = 0; waited < holdMs; waited += 10) {
            if (closeReturned) {
                InterlockedExchange(&closedDuringWrite, 1);
                break;
            }
            Sleep(10);
        }
        InterlockedExchange(&inside, 0);
        *written = count;
        return TRUE;
    }
    static void Clear(DWORD hold) {
        calls = inside = closeReturned = closedDuringWrite = 0;
        holdMs = hold;
    }
};

// A real handle for the input to own and close.
HANDLE SomeHandle() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

INPUT_RECORD g_keys[2] = {};

TEST(ConsoleInput, StoppedTypingRefusesTheInputThreadButNotTheEnterKey) {
    WriterProbe::Clear(0);
    ConsoleInput input(WriterProbe::Write);
    input.reset(SomeHandle());
    EXPECT_EQ(input.type(g_keys, 2), ConsoleInput::Typed::Written);
    input.stopTyping();
    EXPECT_TRUE(input.typingStopped());
    EXPECT_EQ(input.type(g_keys, 2), ConsoleInput::Typed::Refused);
    EXPECT_TRUE(input.write(g_keys, 2));
    EXPECT_EQ(WriterProbe::calls, 2);
}

TEST(ConsoleInput, NothingIsWrittenOnceClosed) {
    WriterProbe::Clear(0);
    ConsoleInput input(WriterProbe::Write);
    input.reset(SomeHandle());
    input.close();
    EXPECT_FALSE(input.isOpen());
    EXPECT_EQ(input.type(g_keys, 2), ConsoleInput::Typed::Refused);
    EXPECT_FALSE(input.write(g_keys, 2));
    EXPECT_EQ(WriterProbe::calls, 0);
}

DWORD WINAPI TypeOnce(void* input) {
    static_cast<ConsoleInput*>(input)->type(g_keys, 2);
    return 0;
}

// The main thread closes while the input thread is inside its write: the
// close waits for the write to end.
TEST(ConsoleInput, CloseWaitsForAWriteInProgress) {
    WriterProbe::Clear(300);
    ConsoleInput input(WriterProbe::Write);
    input.reset(SomeHandle());
    HANDLE thread = CreateThread(nullptr, 0, TypeOnce, &input, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 500 && !WriterProbe::inside; ++i) Sleep(2);
    ASSERT_TRUE(WriterProbe::inside) << "the write never began";
    input.close();
    InterlockedExchange(&WriterProbe::closeReturned, 1);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_FALSE(WriterProbe::closedDuringWrite) << "the handle was closed under a write";
}

}  // namespace
}  // namespace pellam::wedge2
