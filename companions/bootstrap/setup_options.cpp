#include "setup_options.h"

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
    "                   without it \"pellam-setup.log\" in the temporary directory\n"
    "  /?, /help        this text; nothing is installed\n"
    "\n"
    "Relative paths count from the current directory. Other words are the\n"
    "installation's own arguments; they must not begin with \"/\" or \"--\".\n"
    "\n"
    "Exit status:\n"
    "  0  installed\n"
    "  1  failed; everything was undone, or nothing was changed\n"
    "  2  installed; Windows (or the computer) must be restarted\n"
    "  3  failed after the uninstaller was installed; the uninstaller undid it\n"
    "  4  failed, and not everything could be undone\n";

namespace {

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The option's name without its "/" or "--", or nothing for a word of the
// installation's own.
bool OptionName(const std::string& word, std::string& name) {
    if (word.compare(0, 2, "--") == 0) {
        name = word.substr(2);
    } else if (!word.empty() && word[0] == '/') {
        name = word.substr(1);
    } else {
        return false;
    }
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
        if (!OptionName(word, name)) continue;
        const std::size_t equals = name.find('=');
        const bool hasValue = equals != std::string::npos;
        const std::string value = hasValue ? name.substr(equals + 1) : std::string();
        name = Lowered(name.substr(0, equals));
        if (name == "?" || name == "help") {
            options.help = true;
        } else if (name == "unattended") {
            if (hasValue) {
                refuse("The option " + word + " takes no value; give /unattended.");
            } else {
                options.unattended = true;
            }
        } else if (name == "answers" || name == "log") {
            std::string& path = name == "answers" ? options.answers : options.log;
            if (value.empty()) {
                refuse("The option " + word + " needs a path: /" + name + "=<path>.");
            } else if (!path.empty()) {
                refuse("The option /" + name + " is given twice.");
            } else {
                path = value;
            }
        } else {
            refuse("The option " + word + " is not one of the setup program's (see setup /?).");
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
