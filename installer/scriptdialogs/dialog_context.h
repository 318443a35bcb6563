#pragma once
// What every dialog of a script event needs from the running installation:
// the owner window (normally the install screen), the setup icon of the
// title bars and the product's name for captions.

#include <windows.h>

#include <string>

namespace pellam::installer {

struct DialogContext {
    HWND owner = nullptr;       // null: the top of the owner stack
    HICON setupIcon = nullptr;  // not owned
    std::string productName;
};

// The text of `number` from the language module, or `english` before one is
// loaded (and when it lacks the number).
std::string TextOr(int number, const char* english);

}  // namespace pellam::installer
