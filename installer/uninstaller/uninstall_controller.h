#pragma once
// The uninstaller: loads the newest log of its directory (or, started from
// the root of a drive, the log it brought there), lets the user undo it
// through one of three dialogs, and finishes: the log deleted, or, for the
// last installation of a directory, itself deleted from the root by the
// move helper, or moved back when the uninstallation is left incomplete.

#include <string>

#include "installer/oplog/oplog.h"
#include "installer/uninstall/undo_session.h"

namespace pellam::installer {

class UninstallController {
public:
    // False ends the program (exit code 1); the reason has been shown.
    bool load();
    // True when the uninstallation is complete.
    bool run();

    bool backMode() const { return backMode_; }

private:
    bool fail(const char* format, const std::string& argument = std::string());
    bool leaveProgramDirectory();
    void finishComplete();
    void finishIncomplete();
    std::string programFile() const;
    std::string languageModuleName() const;

    std::int32_t uninstallMode_ = 0;
    std::int32_t languageIndex_ = 0;
    std::int32_t undoStepMillis_ = 100;
    bool backMode_ = false;
    bool languageLoaded_ = false;
    OpLogRecordList records_;
    std::string productName_;
    std::string logPath_;
    std::string programDir_;
    std::string backDir_;
};

}  // namespace pellam::installer
