#include "wedge/common/error_report.h"

namespace pellam::wedge {

std::string ReportText(const ReportStyle& style, const std::string& message, unsigned long error,
                       const std::string& systemText) {
    std::string text = "\n ----";
    text += style.component;
    text += message;
    text += '\n';
    if (error == 0) return text;
    text += style.errorLead;
    // The cast prints large codes as signed numbers: 0x80004005 appears as -2147467259.
    text += "error no " + std::to_string(static_cast<int>(error)) + " \"";
    text += systemText.empty() ? "unknown error" : systemText;
    text += "\".\n";
    return text;
}

}  // namespace pellam::wedge
