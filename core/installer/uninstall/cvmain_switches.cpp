/*
 * Turns cvmain's arguments into switches, or into one error text. A bad argument does not end the
 * reading: the rest are still examined, so the error lists the problems together and the caller
 * learns which switches were recognised. Whether the switches go together is checked only once
 * each has passed by itself.
 */
#include "core/installer/uninstall/cvmain_switches.h"

#include <cctype>
#include <vector>

#include "core/cmdline/split_command_line.h"

namespace pellam::installer {

namespace {

constexpr char kKnown[] = "known: /unattended, /answers=<path>, /log=<path>, /rollback";

std::string Lower(std::string_view text) {
    std::string lower(text);
    // std::tolower is undefined for negative values, which a plain char above 0x7F can have; hence
    // the cast.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::optional<CvmainSwitches> ParseCvmainSwitches(std::string_view commandLine, std::string& error,
                                                  CvmainSwitches& seen) {
    seen = CvmainSwitches();
    std::vector<std::string> problems;
    bool answersGiven = false, logGiven = false;
    for (const std::string& argument : SplitCommandLine(commandLine)) {
        seen.given = true;
        std::size_t prefix = 0;
        // A single "-" is no prefix, so "-rollback" is refused, as are "/" and "--" with no name
        // after them.
        if (argument.rfind("--", 0) == 0) prefix = 2;
        else if (argument.rfind("/", 0) == 0) prefix = 1;
        if (prefix == 0 || argument.size() == prefix) {
            problems.push_back("\"" + argument + "\" is not a switch (" + kKnown + ")");
            continue;
        }
        // Only the first "=" splits: "/LOG=C:\a=b.log" gives the name "log" and the value
        // "C:\a=b.log", whose case is kept.
        const std::size_t equals = argument.find('=', prefix);
        const std::string name = Lower(argument.substr(prefix, equals == std::string::npos ? std::string::npos : equals - prefix));
        const bool hasValue = equals != std::string::npos;
        const std::string value = hasValue ? argument.substr(equals + 1) : std::string();
        bool* flag = name == "unattended" ? &seen.unattended : name == "rollback" ? &seen.rollback : nullptr;
        std::string* path = name == "answers" ? &seen.answersPath : name == "log" ? &seen.logPath : nullptr;
        // This points at logGiven for other names too, but it is used only when path is set.
        bool* given = name == "answers" ? &answersGiven : &logGiven;
        if (flag != nullptr) {
            // The flag is set even after a problem: "/unattended=1" is an error, yet windowless()
            // then holds for the caller.
            if (hasValue) problems.push_back("the switch \"" + argument + "\" takes no value");
            else if (*flag) problems.push_back("the switch \"" + argument + "\" is given twice");
            *flag = true;
        } else if (path != nullptr) {
            // The first path stays when a switch is repeated. An empty one counts as given too, so
            // "/log= /log=a" reports both problems and leaves the path empty.
            if (!hasValue || value.empty()) problems.push_back("the switch \"" + argument + "\" needs a path after \"=\"");
            else if (*given) problems.push_back("the switch \"" + argument + "\" is given twice");
            else *path = value;
            *given = true;
        } else {
            problems.push_back("unknown switch \"" + argument + "\" (" + std::string(kKnown) + ")");
        }
    }
    if (problems.empty()) {
        // A rollback is windowless by itself, so it may have a log without /unattended.
        if (seen.rollback && answersGiven) {
            problems.push_back("a rollback asks no questions: /answers= does not go with /rollback");
        } else if (!seen.windowless() && (answersGiven || logGiven)) {
            problems.push_back(std::string(answersGiven ? "/answers=" : "/log=") + " goes only with /unattended or /rollback");
        }
    }
    // An empty command line succeeds as well, with given false.
    if (problems.empty()) return seen;
    error.clear();
    for (const std::string& problem : problems) error += (error.empty() ? "" : "; ") + problem;
    error += ". Nothing was done.";
    return std::nullopt;
}

}  // namespace pellam::installer
