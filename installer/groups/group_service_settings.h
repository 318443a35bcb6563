#pragma once
// Where the group services find their peers. The defaults are the system's
// own; tests point them at stand-ins and shorten the DDE time-out.

#include <windows.h>

#include <string>

#include "installer/dderaw/dde_client.h"

namespace pellam::installer {

struct GroupServiceSettings {
    std::string ddeService = "PROGMAN";          // application and topic
    std::string progmanWindowClass = "PROGMAN";  // the window minimised while connected
    std::string progmanCommand = "progman.exe";  // started when none answers (NT family)
    DWORD ddeTimeoutMs = kDdeTimeoutMs;
    // Empty: the user's Programs folder as the registry gives it.
    std::string programsFolder;
};

}  // namespace pellam::installer
