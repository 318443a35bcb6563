#pragma once
// What one wedgec run holds from its checks to its end.

#include "platform/win32/owned_handle.h"

#include <windows.h>

#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

namespace pellam::wedgec {

struct WedgecRun {
    std::vector<std::string> args;  // the split command line, program name first
    bool verbose = false;
    bool newlineOnStop = false;
    bool addClassPath = false;
    // wedge, for query; closed where the run says with the label it gives.
    pellam::win32::OwnedHandle parentProcess;
    // Kept duplicates of the standard descriptors (close-on-exec): the IDE's
    // input and the IDE's stream, whatever 0, 1 and 2 become.
    int inputDuplicate = -1;
    int outputDuplicate = -1;
    int errorDuplicate = -1;
    int master = -1;
    int slave = -1;
    pid_t targetPid = -1;
    std::string commandText;
    std::string argumentText;
    bool parentGone = false;
    std::atomic<bool> spawnDone{false};
};

}  // namespace pellam::wedgec
