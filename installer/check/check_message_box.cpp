#include "installer/check/check_message_box.h"

#include <windows.h>

#include "core/installer/check/check.h"

namespace pellam::installer {

namespace {

void ShowCheckFailure(const char* text) {
    // A null caption makes Windows title the box "Error".
    MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

}  // namespace

void InstallCheckMessageBox() { SetCheckReporter(ShowCheckFailure); }

}  // namespace pellam::installer
