#include "wedge/cygwin/argument_text.h"

namespace pellam::wedgec {

std::string QuotedArgumentText(const std::vector<std::string>& commandArguments, bool addClassPath,
                               const std::string& classPath) {
    std::string text;
    if (addClassPath) {
        text = "-J-cp \"-J" + classPath + "\"";
        // No trailing blank when the class path stands alone.
        if (!commandArguments.empty()) text += ' ';
    }
    for (size_t i = 0; i < commandArguments.size(); ++i) {
        if (i > 0) text += ' ';
        text += '"' + commandArguments[i] + '"';
    }
    return text;
}

}  // namespace pellam::wedgec
