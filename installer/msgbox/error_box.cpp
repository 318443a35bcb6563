#include "installer/msgbox/error_box.h"

#include <cstdarg>
#include <cstdio>

#include "installer/msgbox/message_box.h"

namespace pellam::installer {

int ShowErrorBox(HWND owner, const char* format, ...) {
    char text[MessageBox::kMessageLength + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);

    MessageBox box;
    // The text is already formatted; setMessage would interpret percent signs in it a second time.
    box.setMessageText(text);
    box.setIcon(MessageBox::kExclamation);
    box.setButtons(MessageBox::kOk);
    box.setModal(true);
    box.setCentre(true);
    return box.run(owner);
}

void ShowOutOfMemoryBox() {
    MessageBoxA(nullptr, "Fatal error: Out of memory", nullptr, MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
}

}  // namespace pellam::installer
