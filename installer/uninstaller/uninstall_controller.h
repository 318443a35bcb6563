#pragma once
// The uninstaller: loads the newest log of its directory (or, started from
// the root of a drive, the log it brought there), lets the user undo it
// through one of three dialogs, and finishes: the log deleted, or, for the
// last installation of a directory, itself deleted from the root by the
// move helper, or moved back when the uninstallation is left incomplete.
//
// Unattended it shows no window: one pass without pacing, the questions
// answered from the answers file or by the cautious default, everything
// said in the unattended log. A rollback undoes the working log of a failed
// installation in the program's own directory the same way.

#include <optional>
#include <string>

#include "core/installer/oplog/oplog.h"
#include "core/installer/unattended/unattended_session.h"
#include "core/installer/uninstall/cvmain_switches.h"
#include "core/installer/uninstall/undo_session.h"
#include "installer/uninstaller/companion_files.h"

namespace pellam::installer {

struct UninstallSettings {
    // Set: no window; reports and the records undone go into this log.
    UnattendedSession* unattended = nullptr;
    // The answers file's path, handed on to the root of the drive.
    std::string answersPath;
    // Undo the working log "cvlog3.nnn" beside the program, asking nothing.
    bool rollback = false;
};

enum class UninstallLoad {
    Loaded,         // run() comes next
    Failed,         // the reason has been reported; nothing was undone
    HandedOver,     // this process ends; the copy in the root goes on
    NothingToUndo,  // a rollback without a working log
};

class UninstallController {
public:
    explicit UninstallController(UninstallSettings settings = {}) : settings_(std::move(settings)) {}

    UninstallLoad load();
    // True when the uninstallation is complete (and, with a rollback or in
    // the root, its finishing orders could be given).
    bool run();

    bool backMode() const { return backMode_; }
    // Whether any record was undone by this run.
    bool anyUndone() const;

private:
    bool fail(const char* format, const std::string& argument = std::string());
    // Reads the log; false (reported) when it is damaged, except for a
    // rollback's torn end, which is undone as far as it reads.
    bool readLog();
    // Whether the log is the one the installation kept the identity of.
    bool isTheInstallationsLog(const std::string& logName);
    UninstallLoad loadWorkingLog();
    bool leaveProgramDirectory();
    UninstallLoad leaveUnattended();
    bool runWindowless(UndoSession& session, UndoPassServices& services);
    bool finishComplete();
    void finishIncomplete();
    std::string programFile() const;
    std::string languageModuleName() const;

    UninstallSettings settings_;
    std::int32_t uninstallMode_ = 0;
    std::int32_t languageIndex_ = 0;
    std::int32_t undoStepMillis_ = 100;
    bool backMode_ = false;
    bool movedItself_ = false;  // unattended: this process moved its own file into the root
    bool languageLoaded_ = false;
    OpLogRecordList records_;
    std::string productName_;
    std::string logPath_;
    std::string programDir_;
    std::string programPath_;  // set once the program file has moved
    std::string backDir_;
    std::string readUpTo_;  // a rollback's working log: where its damage lies
    KeptAsideCompanions keptAside_;
};

// Started by cvmove in the root of a drive after an unattended run handed
// over there: the switches that run had, kept in win.ini's "CVMAIN" beside
// "b" ("u" = 1, "l" the log, "a" the answers file). Nothing otherwise.
std::optional<CvmainSwitches> SwitchesHandedToTheRoot();

}  // namespace pellam::installer
