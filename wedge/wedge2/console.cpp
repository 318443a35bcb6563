#include "wedge/wedge2/console.h"

#include "wedge/common/error_stream.h"
#include "wedge/common/wedge_flags.h"
#include "wedge/wedge2/late_calls.h"

namespace pellam::wedge2 {

namespace {

HANDLE OpenDevice(const char* device) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE handle = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool WriteConsoleText(HANDLE console, const char* text) {
    DWORD written = 0;
    return WriteFile(console, text, static_cast<DWORD>(strlen(text)), &written, nullptr) != 0;
}

struct WaitTexts {
    const char* peekFailed;
    const char* parentFailed;
    const char* readFailed;
};

// Waits for a key event in the console, watching the IDE meanwhile. Mouse,
// focus and size events do not count. True when the IDE went away.
bool WaitForKey(RunState& run, const WaitTexts& texts) {
    // Peeking first keeps the loop from blocking in ReadConsoleInput on an empty queue, so the
    // parent is asked about every 50 ms or so. A failed peek or read returns false, as a key does:
    // the caller goes on instead of hanging.
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!PeekConsoleInputA(run.consoleInput.get(), &record, 1, &count)) {
            wedge::Report(texts.peekFailed, GetLastError());
            return false;
        }
        if (count == 0) {
            if (ParentGone(run, texts.parentFailed)) return true;
            Sleep(50);
            continue;
        }
        if (!ReadConsoleInputA(run.consoleInput.get(), &record, 1, &count)) {
            wedge::Report(texts.readFailed, GetLastError());
            return false;
        }
        // Key releases count too, since bKeyDown is not looked at; hence the flushes before each
        // wait.
        if (count == 1 && record.EventType == KEY_EVENT) return false;
    }
}

}  // namespace

bool OpenConsoleHandles(RunState& run) {
    const char* failure = nullptr;
    if (run.screenMode()) {
        run.consoleOutput.reset(OpenDevice("CONOUT$"));
        if (!run.consoleOutput.isOpen()) failure = " error: could not get console buffer handle.";
        if (!failure) {
            run.consoleOutput2.reset(OpenDevice("CONOUT$"));
            if (!run.consoleOutput2.isOpen()) failure = " error: could not get second console buffer handle.";
        }
    }
    if (!failure) {
        run.consoleInput.reset(OpenDevice("CONIN$"));
        if (!run.consoleInput.isOpen()) failure = " error: could not get console input handle.";
    }
    if (!failure) return true;
    // Reported before the closes, which may change the last error. For the same reason a failure
    // above skips the later opens.
    wedge::Report(failure, GetLastError());
    run.consoleOutput.close(1);
    run.consoleOutput2.close(1);
    run.consoleInput.close(1);
    run.parentProcess.close(1);
    return false;
}

bool ParentGone(RunState& run, const char* warning) {
    DWORD code = 0;
    if (!GetExitCodeProcess(run.parentProcess.get(), &code)) {
        wedge::Report(warning, GetLastError());
        return true;
    }
    return code != STILL_ACTIVE;
}

bool StartPrompt(RunState& run) {
    if (!WriteConsoleText(run.consoleOutput.get(), " ----Hit any key to start. \n"))
        wedge::Report(" warning: write console failed (2). Try hitting a key in the console to continue.", GetLastError());
    // Events that arrive in this half second, such as the release of an earlier key, are flushed
    // and cannot answer the prompt.
    Sleep(500);
    if (!FlushConsoleInputBuffer(run.consoleInput.get()))
        wedge::Report(" warning: could not flush console input (2).", GetLastError());
    bool gone = WaitForKey(run, {" warning: could not peek at console input. Starting.",
                                 " warning: could not get exit code of parent. Terminating operation.",
                                 " warning: could not read console input. Starting."});
    // Removes what is left of the answering key stroke, such as its release, so the target does
    // not read it as input.
    if (!FlushConsoleInputBuffer(run.consoleInput.get()))
        wedge::Report(" warning: could not flush console input (3).", GetLastError());
    return gone;
}

void EndPromptText(RunState& run) {
    if (!WriteConsoleText(run.consoleOutput.get(), "\n ----Hit any key to continue. "))
        wedge::Report(" warning: write console failed. Try hitting a key in the console to continue.", GetLastError());
}

void EndPromptWait(RunState& run) {
    Sleep(500);
    if (!FlushConsoleInputBuffer(run.consoleInput.get())) wedge::Report(" warning: could not flush console input.", GetLastError());
    // The result is dropped: a key, a failed read and a vanished IDE all just end the wait.
    WaitForKey(run, {" warning: could not peek at console input. Closing MSDOS window.",
                     " warning: could not get exit code of parent (2). Terminating operation.",
                     " warning: could not read console input. Closing MSDOS window."});
}

void BuildKeyPair(char ch, INPUT_RECORD (&pair)[2]) {
    SHORT key = late::VkKeyScanA(ch);
    BYTE virtualKey = LOBYTE(key);
    BYTE shiftState = HIBYTE(key);
    WORD scanCode = static_cast<WORD>(late::MapVirtualKeyA(virtualKey, 0));
    DWORD controlState = 0;
    if (shiftState & 1) controlState |= SHIFT_PRESSED;
    if (shiftState & 2) controlState |= RIGHT_CTRL_PRESSED;
    for (int i = 0; i < 2; ++i) {
        INPUT_RECORD& record = pair[i];
        record = INPUT_RECORD{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = i == 0;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
        record.Event.KeyEvent.wVirtualScanCode = scanCode;
        record.Event.KeyEvent.uChar.AsciiChar = ch;
        record.Event.KeyEvent.dwControlKeyState = controlState;
    }
}

bool WriteEnterKey(RunState& run) {
    INPUT_RECORD pair[2];
    BuildKeyPair('\r', pair);
    return run.consoleInput.write(pair, 2);
}

DWORD WINAPI InputThread(void* runState) {
    RunState& run = *static_cast<RunState*>(runState);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        wedge::Report(" error: failed to get stdin handle.", GetLastError());
        return 0;
    }
    bool afterCarriageReturn = false;
    for (;;) {
        char byte = 0;
        DWORD got = 0;
        if (!ReadFile(input, &byte, 1, &got, nullptr)) {
            // The IDE closing its end at the close of a run is no news.
            if (!run.consoleInput.typingStopped()) wedge::Report(" warning: console redirect read failed.", GetLastError());
            return 0;
        }
        if (got == 0) continue;
        // CR LF must be one Enter: the CR is typed and the LF right after it is dropped. The flag
        // is cleared with it, so in CR LF LF the second LF is typed.
        if (afterCarriageReturn && byte == '\n') {
            afterCarriageReturn = false;
            continue;
        }
        afterCarriageReturn = byte == '\r';
        INPUT_RECORD pair[2];
        BuildKeyPair(byte, pair);
        ConsoleInput::Typed typed = run.consoleInput.type(pair, 2);
        // Refused means typing was stopped or the handle is closed, so the thread ends; after a
        // failed write the loop goes on with the next byte.
        if (typed == ConsoleInput::Typed::Refused) return 0;
        if (typed == ConsoleInput::Typed::Failed) {
            // Saved first, as typingStopped() takes a lock and could change the last error.
            DWORD error = GetLastError();
            if (!run.consoleInput.typingStopped()) wedge::Report(" warning: console redirect write failed.", error);
        }
    }
}

}  // namespace pellam::wedge2
