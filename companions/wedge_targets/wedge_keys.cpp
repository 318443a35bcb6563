// The user at wedge2's console window, for the console-mode tests: attaches
// to the console of a given process and types into it, clicks in it, or
// reads its title.
//
//   wedgekeys PID keys TEXT   key press and release per character (\r \n \\ escapes)
//   wedgekeys PID mouse       one mouse button event
//   wedgekeys PID title       prints the console's title
// Exit status 0 on success, 1 when the console cannot be reached.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    if (argc < 3) {
        fprintf(stderr, "usage: wedgekeys PID keys TEXT | mouse | title\n");
        return 1;
    }
    DWORD pid = strtoul(argv[1], nullptr, 10);
    std::string action = argv[2];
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
    } else if (action == "keys" && argc > 3) {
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
    } else {
        fprintf(stderr, "wedgekeys: unknown action %s\n", action.c_str());
        return 1;
    }
    DWORD written = 0;
    if (!WriteConsoleInputA(input, records.data(), static_cast<DWORD>(records.size()), &written)) {
        fprintf(stderr, "wedgekeys: could not write console input (%lu)\n", GetLastError());
        return 1;
    }
    return 0;
}
