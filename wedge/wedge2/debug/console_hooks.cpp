#include "wedge/wedge2/debug/console_hooks.h"

#include "wedge/common/error_stream.h"
#include "wedge/wedge2/debug/target_memory.h"

#include <memory>

namespace pellam::wedge2::debug {

const char* const kUnicodeDiagnostic =
    "\n ----Pellam wedge2: unicode output from process.\n ----   Unicode is not supported.\n"
    " ----   Try running in an MSDOS window.\n\n";
const char* const kTerminalDiagnostic =
    "\n ----Pellam wedge2: process does not treat the console as a terminal.\n"
    " ----   Try running in an MSDOS window.\n\n";
const char* const kCursorDiagnostic =
    "\n ----Pellam wedge2: either the user moved the cursor in the console\n"
    " ----   (arrow key, backspace, etc.), or process does not\n"
    " ----   treat the console as a terminal.\n"
    " ----   Try running in an MSDOS window if the latter is true.\n\n";

namespace {

constexpr size_t kLocalBuffer = 1024;

// The cursor when SetConsoleCursorPosition was entered.
COORD g_savedCursor{};

void WriteToStream(const char* data, DWORD size) { wedge::WriteRelayed(GetStdHandle(STD_ERROR_HANDLE), data, size); }

// The bytes a successful WriteConsoleA call wrote, unchanged.
void ForwardWrittenBytes(RunState& run, ProcessRecord& process, ThreadRecord& thread, DWORD result, Phase) {
    if (result == 0 || thread.argumentCount < 4) return;
    HANDLE target = process.processHandle.get();
    // Starts as the requested length, which stands when the target passed no pointer for the
    // written count; otherwise the real count replaces it.
    DWORD count = thread.arguments[2];
    if (thread.arguments[3] != 0 &&
        !ReadKnownTarget(target, thread.arguments[3], &count, sizeof count, "CHARACTERS WRITTEN", false))
        return;
    if (count == 0) return;
    char local[kLocalBuffer];
    std::unique_ptr<char[]> large;
    char* buffer = local;
    // Up to 1023 bytes use the stack; longer text, whose length the target decides, goes to the
    // heap and is dropped if memory is short.
    if (count >= kLocalBuffer) {
        large.reset(new (std::nothrow) char[count + 1]);
        if (!large) return;
        buffer = large.get();
    }
    // The call has read the buffer, so it is there to be read.
    if (!ReadKnownTarget(target, thread.arguments[1], buffer, count, "CONSOLE TEXT", false)) return;
    if (run.pendingDiagnostic.empty()) WriteToStream(buffer, count);
}

void CursorRule(RunState& run, ProcessRecord&, ThreadRecord& thread, DWORD result, Phase phase) {
    if (phase == Phase::Entry) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        // Taken on entry, because after the call the old position is gone and the move could not
        // be measured.
        if (GetConsoleScreenBufferInfo(run.consoleOutput.get(), &info))
            g_savedCursor = info.dwCursorPosition;
        else
            wedge::Report(" warning: could not get console cursor position (2).", GetLastError());
        return;
    }
    if (result == 0 || thread.argumentCount < 2) return;
    // The COORD arrives packed in one argument, column low and row high: 0x00050000 is column 0,
    // row 5.
    DWORD position = thread.arguments[1];
    SHORT column = static_cast<SHORT>(LOWORD(position));
    SHORT row = static_cast<SHORT>(HIWORD(position));
    if (column == g_savedCursor.X && row == g_savedCursor.Y) return;
    if (column != 0) {
        run.pendingDiagnostic = kCursorDiagnostic;
        return;
    }
    if (!run.pendingDiagnostic.empty()) return;
    // From row 3 to row 5 this writes two line feeds. A move up, or along the same row to column
    // 0, writes none.
    for (int i = g_savedCursor.Y; i < row; ++i) WriteToStream("\n", 1);
}

void UnicodeOutput(RunState& run, ProcessRecord&, ThreadRecord&, DWORD, Phase) {
    // Replaces a diagnostic already pending, so the last one set is kept; the call's result is not
    // looked at.
    run.pendingDiagnostic = kUnicodeDiagnostic;
}

void ScreenPositionOutput(RunState& run, ProcessRecord&, ThreadRecord&, DWORD, Phase) {
    run.pendingDiagnostic = kTerminalDiagnostic;
}

}  // namespace

// CursorRule needs both notifications; the other actions run only once the call has returned.
const ConsoleHook kConsoleHooks[] = {
    {"WriteConsoleA", 5, ForwardWrittenBytes, kNotifyReturn},
    {"SetConsoleCursorPosition", 2, CursorRule, kNotifyEntry | kNotifyReturn},
    {"WriteConsoleW", 5, UnicodeOutput, kNotifyReturn},
    {"WriteConsoleOutputA", 5, ScreenPositionOutput, kNotifyReturn},
    {"WriteConsoleOutputW", 5, ScreenPositionOutput, kNotifyReturn},
    {"WriteConsoleOutputCharacterA", 5, ScreenPositionOutput, kNotifyReturn},
    {"WriteConsoleOutputCharacterW", 5, ScreenPositionOutput, kNotifyReturn},
};
const int kConsoleHookCount = sizeof kConsoleHooks / sizeof kConsoleHooks[0];

}  // namespace pellam::wedge2::debug
