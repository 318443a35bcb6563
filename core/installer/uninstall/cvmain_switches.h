#pragma once
// cvmain's own command line. Started by a person it has none; the switches
// are for deployments and for the bootstrap:
//
//   /unattended [/answers=<path>] [/log=<path>]   uninstall without a window
//   /rollback [/unattended] [/log=<path>]         undo the working log of a
//                                                 failed installation
//
// A switch begins with "/" or "--"; names compare without case; a value
// follows "=". README.md in installer/uninstaller describes them.

#include <optional>
#include <string>
#include <string_view>

namespace pellam::installer {

struct CvmainSwitches {
    bool given = false;       // any switch at all
    bool unattended = false;  // "/unattended"
    bool rollback = false;    // "/rollback"
    std::string answersPath;  // "/answers="
    std::string logPath;      // "/log=" (empty: the default log)

    // No window may be shown: errors go to the unattended log.
    bool windowless() const { return unattended || rollback; }
};

// Splits and reads the command line (without the program name). Nothing
// when a switch is unknown, malformed, repeated or does not go with the
// others; `error` then says why in a sentence, and `seen` still tells which
// switches were recognised (so that the error reaches the unattended log
// rather than a box when the caller asked for no window).
std::optional<CvmainSwitches> ParseCvmainSwitches(std::string_view commandLine, std::string& error,
                                                  CvmainSwitches& seen);

}  // namespace pellam::installer
