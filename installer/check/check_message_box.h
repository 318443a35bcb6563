#pragma once
// Makes failed internal checks show a message box with the stop icon; the
// installer calls this once at start. A configured diagnostics file still
// takes precedence (see installer/check/check.h in the core).

namespace pellam::installer {

void InstallCheckMessageBox();

}  // namespace pellam::installer
