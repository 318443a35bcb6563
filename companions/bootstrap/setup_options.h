#pragma once
// setup.exe's own options among the words of its command line: "/" or "--"
// and one of the names below, in any case. Every other word belongs to the
// installation and reaches cvmain untouched, as all of the command line
// does.

#include <string>
#include <vector>

namespace pellam::bootstrap {

struct SetupOptions {
    bool help = false;        // "/?", "/help": the usage text, nothing started
    bool unattended = false;  // "/unattended"
    std::string answers;      // "/answers=<path>", as given
    std::string log;          // "/log=<path>", as given
};

// The usage text that "/?" shows, with "%s" for the default log's name.
extern const char* const kUsageText;
// The usage text naming `defaultLogName` as the default log.
std::string UsageText(const std::string& defaultLogName);

// False (and the reason, naming the word) for an option without its value
// or with one it does not take, an option given twice, or "/answers" or
// "/log" without "/unattended". "/?" wins over all of these.
// `options` holds what could be read of every word even then, so that a
// refusal still goes where an unattended run's messages go.
bool ParseSetupOptions(const std::vector<std::string>& words, SetupOptions& options, std::string& problem);

}  // namespace pellam::bootstrap
