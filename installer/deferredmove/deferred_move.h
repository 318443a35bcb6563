#pragma once
// Acting on files that are in use: an order for the move helper
// "cvmove.exe", carried out once the program that wrote it has ended, and
// replacing a file when Windows next starts.
//
// The order lives in "cvmove.ini" in the Windows directory, section "x":
// "f" the file to act on, "t" the directory to move it into (empty: it is not
// moved; with "x" clear it is deleted), "x" "1" to start it afterwards.
// Both paths are written in short form. There is one order at a time.

#include <string>

namespace pellam::installer {

struct DeferredMove {
    std::string from;
    std::string to;  // empty: not moved
    bool start = false;
};

// The order file's path: "cvmove.ini" in the Windows directory.
std::string MoveOrderFile();

// Writes the order over any earlier one. The profile functions report no
// failure that could be acted on; nothing is returned.
void WriteMoveOrder(const DeferredMove& order);

// Writes the order, then starts "cvmove.exe" from the Windows directory with
// WinExec, SW_SHOWNORMAL and this process's id as its one argument, so that
// the helper waits for exactly this process to end. True when WinExec gives a
// value above 31; otherwise the order stays in the file.
bool WriteMoveOrderAndStartHelper(const DeferredMove& order);

// Has `source` moved over `target` when Windows next starts: by the scheduled
// move (MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) on the NT
// family, by the entry target=source in the "rename" section of
// "wininit.ini", both in short form, on the Windows 95 family (which has no
// scheduled move and is the only one that reads that file). False when the
// move could not be scheduled; on the NT family GetLastError() then tells why.
bool ReplaceAtRestart(const std::string& source, const std::string& target);

// Whether this is the Windows 95 family (95, 98, Me).
bool RunsOnWindows95Family();

}  // namespace pellam::installer
