#include "installer/prompts/directory_entry.h"

namespace pellam::installer {

namespace {

std::string WithoutTrailingBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace

bool NeedsDirectoryConfirmation(const std::string& normalised, const std::string& typed) {
    return WithoutTrailingBackslash(normalised) != WithoutTrailingBackslash(typed);
}

}  // namespace pellam::installer
