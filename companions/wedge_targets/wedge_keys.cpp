// The user at wedge2's console window, for the console-mode tests: attaches
// to the console of a given process and types into it, clicks in it, or
// reads its title.
//
//   wedgekeys PID keys TEXT   key press and release per character (\r \n \\ escapes)
//   wedgekeys PID mouse       one mouse button event
//   wedgekeys PID title       prints the console's title
// Exit status 0 on success, 1 when the console cannot be reached or the
// command line is wrong (the usage, or a process id that is not a whole
// number above 0).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "wedge/common/environment_block.h"

namespace {

std::string Unescape(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' && p[1]) {
            ++p;
            out.push_back(*p == 'n' ? '\n' : *p == 'r' ? '\r' : *p);
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char usage[] = "usage: wedgekeys PID keys TEXT | mouse | title\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        fputs(usage, stdout);
        return 0;
    }
    const std::string action = argc >= 3 ? argv[2] : "";
    const int wanted = action == "keys" ? 4 : 3;
    if (argc != wanted || (action != "keys" && action != "mouse" && action != "title")) {
        fputs(usage, stderr);
        return 1;
    }
    // A process id is a whole number; 0 would attach to no process in particular.
    const std::string pidText = argv[1];
    const auto pidValue = pidText.find_first_of(" \t") != std::string::npos
                              ? std::nullopt
                              : pellam::wedge::ReadDecimal(pidText, nullptr, true);
    if (!pidValue || *pidValue <= 0) {
        fprintf(stderr, "wedgekeys: the process id must be a whole number above 0, not \"%s\"\n", argv[1]);
        return 1;
    }
    const DWORD pid = static_cast<DWORD>(*pidValue);
    FreeConsole();
    if (!AttachConsole(pid)) {
        fprintf(stderr, "wedgekeys: cannot attach to the console of %lu (%lu)\n", pid, GetLastError());
        return 1;
    }
    if (action == "title") {
        char title[1024] = "";
        GetConsoleTitleA(title, sizeof title);
        printf("%s\n", title);
        fflush(stdout);
        return 0;
    }
    HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "wedgekeys: no console input (%lu)\n", GetLastError());
        return 1;
    }
    std::vector<INPUT_RECORD> records;
    if (action == "mouse") {
        INPUT_RECORD record{};
        record.EventType = MOUSE_EVENT;
        record.Event.MouseEvent.dwMousePosition = {3, 3};
        record.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
        records.push_back(record);
    } else {
        for (char c : Unescape(argv[3])) {
            SHORT key = VkKeyScanA(c);
            for (int down = 1; down >= 0; --down) {
                INPUT_RECORD record{};
                record.EventType = KEY_EVENT;
                record.Event.KeyEvent.bKeyDown = down;
                record.Event.KeyEvent.wRepeatCount = 1;
                record.Event.KeyEvent.wVirtualKeyCode = LOBYTE(key);
                record.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyA(LOBYTE(key), 0));
                record.Event.KeyEvent.uChar.AsciiChar = c;
                record.Event.KeyEvent.dwControlKeyState = (HIBYTE(key) & 1) ? SHIFT_PRESSED : 0;
                records.push_back(record);
            }
        }
    }
    DWORD written = 0;
    if (!WriteConsoleInputA(input, records.data(), static_cast<DWORD>(records.size()), &written)) {
        fprintf(stderr, "wedgekeys: could not write console input (%lu)\n", GetLastError());
        return 1;
    }
    return 0;
}
