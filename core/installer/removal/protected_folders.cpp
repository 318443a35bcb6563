#include "core/installer/removal/protected_folders.h"

#include "core/installer/fpath/path_name.h"

#include <utility>

namespace pellam::installer {

namespace {

// The normalized text, or nothing when it is not a full path.
std::optional<std::string> FullNormalized(std::string_view path) {
    const std::string text = NormalizedPathText(path);
    const bool drive = text.size() >= 3 && text[1] == ':' && text[2] == '\\';
    const bool network = text.size() > 2 && text[0] == '\\' && text[1] == '\\';
    if (!drive && !network) return std::nullopt;
    return text;
}

bool Inside(const std::string& inner, const std::string& outer) {
    const std::string prefix = outer.back() == '\\' ? outer : outer + "\\";
    return inner.size() > prefix.size() && inner.compare(0, prefix.size(), prefix) == 0;
}

std::string ParentOf(const std::string& normalized) {
    const std::size_t slash = normalized.find_last_of('\\');
    return slash == std::string::npos ? std::string() : normalized.substr(0, slash);
}

bool IsRootText(const std::string& normalized) {
    const auto path = PathName::From(normalized);
    return path && isRoot(*path);
}

}  // namespace

bool IsDriveRoot(std::string_view path) {
    const auto text = FullNormalized(path);
    if (text) return IsRootText(*text);
    // "C:" alone is the drive, not a full path; still its root.
    const std::string normalized = NormalizedPathText(path);
    return normalized.size() == 2 && normalized[1] == ':';
}

std::optional<std::string> RemovalRefusal(std::string_view path, const std::vector<ProtectedFolder>& folders) {
    const std::string given(path);
    if (IsDriveRoot(path)) return given + " is the root of a drive";
    const auto text = FullNormalized(path);
    if (!text) return given + " is not a full path";
    std::vector<std::pair<const ProtectedFolder*, std::string>> known;
    for (const ProtectedFolder& folder : folders) {
        if (const auto protectedText = FullNormalized(folder.path)) known.emplace_back(&folder, *protectedText);
    }
    // The folder itself first, then a child of one, then a holder: the
    // nearest name says most.
    for (const auto& [folder, protectedText] : known) {
        if (*text == protectedText) return given + " is " + folder->what;
    }
    for (const auto& [folder, protectedText] : known) {
        if (folder->itsChildrenToo && ParentOf(*text) == protectedText) return given + " is " + folder->whatChild;
    }
    for (const auto& [folder, protectedText] : known) {
        if (Inside(protectedText, *text)) return given + " holds " + folder->path + ", " + folder->what;
    }
    return std::nullopt;
}

}  // namespace pellam::installer
