#pragma once
// The console input handle, which two threads use: the input thread types
// the IDE's input into it, and the main thread offers an Enter key in the
// stop sequence and closes it. Every write and the close are made under one
// lock, so no write can reach the handle once it is closed (its number may
// already name something else), and once typing has been stopped the input
// thread's writes are refused.

#include "platform/win32/critical_section.h"

#include <windows.h>

#include <string>

namespace pellam::wedge2 {

class ConsoleInput {
public:
    using KeyWriter = BOOL(WINAPI*)(HANDLE, const INPUT_RECORD*, DWORD, LPDWORD);

    explicit ConsoleInput(KeyWriter writer = WriteConsoleInputA) : writer_(writer) {}
    ~ConsoleInput() { close(); }
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // Takes over an opened handle.
    void reset(HANDLE handle);
    // For the main thread, which alone closes it: the target's standard
    // input, the prompts' reads.
    HANDLE get() const { return handle_; }
    bool isOpen() const { return handle_ != nullptr; }

    enum class Typed { Written, Failed, Refused };
    // The input thread's write: refused once typing is stopped or the handle
    // is closed.
    Typed type(const INPUT_RECORD* records, DWORD count);
    // The main thread's write (the stop sequence's Enter key): refused only
    // once the handle is closed.
    bool write(const INPUT_RECORD* records, DWORD count);

    // From now on the input thread types nothing. Only goes one way.
    void stopTyping();
    bool typingStopped();

    // Closes the handle after any write in progress; a failed close is
    // reported as for any handle of the run, with the place when given.
    void close(int site = 0);

private:
    win32::CriticalSection lock_;
    KeyWriter writer_;
    HANDLE handle_ = nullptr;
    bool stopped_ = false;
};

}  // namespace pellam::wedge2
