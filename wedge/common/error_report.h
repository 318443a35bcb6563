#pragma once
// The wedges' messages with a system error, in one form for all of them:
//   "\n ----<component><message>\n<lead>error no <n> \"<system text>\".\n"
// and with error number 0 only the first line. Every message begins with a
// blank, so it reads as one line after the component's name. Portable.

#include <string>

namespace pellam::wedge {

struct ReportStyle {
    const char* component;  // "Pellam wedge", "Pellam wedge2"
    const char* errorLead;  // what the error number's line begins with
};

inline constexpr ReportStyle kFrontEndReports{"Pellam wedge", "     "};
inline constexpr ReportStyle kSecondStageReports{"Pellam wedge2", " ----   "};

// `systemText` is the system's text for the number, without its line break;
// when the system has none, "unknown error" is printed instead.
std::string ReportText(const ReportStyle& style, const std::string& message, unsigned long error,
                       const std::string& systemText);

}  // namespace pellam::wedge
