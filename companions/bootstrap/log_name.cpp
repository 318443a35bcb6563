#include "companions/bootstrap/log_name.h"

#include "core/installer/script/script_reader.h"

namespace pellam::bootstrap {

namespace {

constexpr char kFallbackName[] = "setup.log";
// Long product names are cut: the log's path must stay within MAX_PATH.
constexpr std::size_t kLongestProductPart = 64;

}  // namespace

std::string LogNameForProduct(const std::string& product) {
    std::string name;
    for (const char c : product.substr(0, kLongestProductPart)) {
        const bool refused = static_cast<unsigned char>(c) < 0x20 || std::string("\\/:*?\"<>|").find(c) != std::string::npos;
        name += refused ? '_' : c;
    }
    // Windows drops blanks and dots at a name's end; one at its start hides it.
    const std::size_t first = name.find_first_not_of(" .");
    if (first == std::string::npos) return kFallbackName;
    name = name.substr(first, name.find_last_not_of(" .") - first + 1);
    return name + "-" + kFallbackName;
}

std::string DefaultLogName(const std::string& directory) {
    for (const char* script : {"install.inf", "setup.inf"}) {
        installer::ScriptSettings settings;
        if (installer::LoadScriptSettings(directory + "\\" + script, settings).ok())
            return LogNameForProduct(settings.productName);
    }
    return kFallbackName;
}

}  // namespace pellam::bootstrap
