#pragma once
// wedge2's arguments and the checks before anything is started.

#include "wedge/wedge2/run_state.h"

#include <string>
#include <vector>

namespace pellam::wedge2 {

// The split command line: 1 wedge's pid, 2 flags, 3 wedge_to_wedge_flags,
// 4 the not-found hint, 5 working directory, 6 command, 7 on its arguments.
struct Arguments {
    std::vector<std::string> all;
    const std::string& notFoundMessage() const { return all[4]; }
    const std::string& workingDirectory() const { return all[5]; }
    const std::string& command() const { return all[6]; }
    std::vector<std::string> commandArguments() const { return {all.begin() + 7, all.end()}; }
};

// The checks in their order, filling the run; false (after the message)
// ends the program.
bool StartUpChecks(RunState& run, const Arguments& args);

}  // namespace pellam::wedge2
