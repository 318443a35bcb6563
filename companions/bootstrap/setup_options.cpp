#include "companions/bootstrap/setup_options.h"

#include <cctype>

namespace pellam::bootstrap {

const char* const kUsageText =
    "Usage: setup [options] [arguments of the installation]\n"
    "\n"
    "Installs the product from this distribution: runs its installer from a\n"
    "temporary directory and removes that directory again. Every failed\n"
    "installation is undone.\n"
    "\n"
    "Options (\"--name\" as well as \"/name\", names in any case):\n"
    "  /unattended      install without a person: no window waits for anyone,\n"
    "                   the answers file answers the installer's questions,\n"
    "                   and messages go to the log (and to standard error)\n"
    "  /answers=<path>  the answers file of an unattended installation\n"
    "  /log=<path>      the log of an unattended installation, appended to;\n"
    "                   without it \"%s\" in the temporary directory\n"
    "                   (\"<product>-setup.log\", after the product installed)\n"
    "  /?, /help        this text; nothing is installed\n"
    "\n"
    "Relative paths count from the current directory. Every other word, also\n"
    "one that begins with \"/\" or \"--\", is the installation's own and\n"
    "reaches its install script unchanged.\n"
    "\n"
    "Exit status:\n"
    "  0  installed\n"
    "  1  failed; everything was undone, or nothing was changed\n"
    "  2  installed; Windows (or the computer) must be restarted\n"
    "  3  failed after the uninstaller was installed; the uninstaller undid it\n"
    "  4  failed, and not everything could be undone\n";

std::string UsageText(const std::string& defaultLogName) {
    std::string text = kUsageText;
    const std::size_t at = text.find("%s");
    return text.replace(at, 2, defaultLogName);
}

namespace {

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A word of setup.exe's own: "/" or "--", one of its option names in any
// case, then nothing or "=" and a value. Every other word is the
// installation's, also "/dir" or "--logfile=x": an install script reads its
// own arguments from the command line, and setup.exe must not stand in the
// way of the words it has always passed on.
bool OwnOption(const std::string& word, std::string& name, bool& hasValue, std::string& value) {
    std::string rest;
    if (word.compare(0, 2, "--") == 0) {
        rest = word.substr(2);
    } else if (!word.empty() && word[0] == '/') {
        rest = word.substr(1);
    } else {
        return false;
    }
    const std::size_t equals = rest.find('=');
    name = Lowered(rest.substr(0, equals));
    if (name != "?" && name != "help" && name != "unattended" && name != "answers" && name != "log") return false;
    hasValue = equals != std::string::npos;
    value = hasValue ? rest.substr(equals + 1) : std::string();
    return true;
}

}  // namespace

bool ParseSetupOptions(const std::vector<std::string>& words, SetupOptions& options, std::string& problem) {
    problem.clear();
    // Every word is read, also after a refused one: whether the run was
    // meant to be unattended decides where the refusal is reported.
    const auto refuse = [&problem](const std::string& reason) {
        if (problem.empty()) problem = reason;
    };
    for (const std::string& word : words) {
        std::string name;
        std::string value;
        bool hasValue = false;
        if (!OwnOption(word, name, hasValue, value)) continue;
        if (name == "?" || name == "help") {
            options.help = true;
        } else if (name == "unattended") {
            if (hasValue) {
                refuse("The option " + word + " takes no value; give /unattended.");
            } else if (options.unattended) {
                refuse("The option /unattended is given twice.");
            } else {
                options.unattended = true;
            }
        } else {
            std::string& path = name == "answers" ? options.answers : options.log;
            if (value.empty()) {
                refuse("The option " + word + " needs a path: /" + name + "=<path>.");
            } else if (!path.empty()) {
                refuse("The option /" + name + " is given twice.");
            } else {
                path = value;
            }
        }
    }
    if (options.help) {
        problem.clear();
        return true;
    }
    if (problem.empty() && !options.unattended && (!options.answers.empty() || !options.log.empty())) {
        problem = std::string("The option /") + (options.answers.empty() ? "log" : "answers") +
                  " is for an unattended installation; give /unattended as well.";
    }
    return problem.empty();
}

}  // namespace pellam::bootstrap
