/*
 * Works out from the source path and drive class how the distribution disks are reached, and words
 * the messages about a missing one. The path helpers cut strings without touching the file system,
 * and both the mode choice and the sibling directory build on them. Message texts come from the
 * language module with an English fallback, then take the disk's label and directory.
 */
#include "core/installer/controller/install_media.h"

#include <cstdio>

#include "core/installer/langset/language_texts.h"
#include "core/installer/oplog/text_format.h"

namespace pellam::installer {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Only `a` is folded to lower case, so `b` must already be lower case.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        if (x != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

// Drops the last component, then the separators before it: "c:\setup.exe" gives "c:", and a bare
// file name gives an empty string.
std::string SourceDirectoryOf(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) --end;
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

std::string LastPathName(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !IsSeparator(path[start - 1]) && path[start - 1] != ':') --start;
    return path.substr(start, end - start);
}

bool ChooseMediaMode(int driveClass, const std::string& sourceDirectory, MediaMode& mode) {
    const bool diskDirectory = EqualsIgnoringCase(LastPathName(sourceDirectory), "disk001");
    if (driveClass < 1 || driveClass > 4) {
        // `mode` is left as it was when the combination is refused.
        if (diskDirectory) return false;
        mode = MediaMode::PromptForDisks;
        return true;
    }
    mode = diskDirectory ? MediaMode::DiskDirectories : MediaMode::SingleDirectory;
    return true;
}

// Expects no trailing separator, since the last component is what gets replaced:
// "d:\setup\disk001" with index 2 gives "d:\setup\disk003".
std::string SiblingDiskDirectory(const std::string& sourceDirectory, int diskIndex) {
    char name[16];
    std::snprintf(name, sizeof name, "disk%03d", diskIndex + 1);
    const std::string parent = SourceDirectoryOf(sourceDirectory);
    return parent.empty() ? std::string(name) : parent + "\\" + name;
}

std::string MediaText(const NumberedText& text) {
    std::string found;
    return FindLanguageText(text.number, found) ? found : std::string(text.english);
}

std::string DiskLabel(const std::vector<std::string>& labels, int diskIndex) {
    if (diskIndex >= 0 && static_cast<std::size_t>(diskIndex) < labels.size() &&
        !labels[static_cast<std::size_t>(diskIndex)].empty()) {
        return labels[static_cast<std::size_t>(diskIndex)];
    }
    return "Disk " + std::to_string(diskIndex + 1);
}

std::string MissingDiskText(const std::string& label, const std::string& directory) {
    // The label fills the first %s and the directory the second, so a translated text must keep
    // that order.
    return FormatText(MediaText(kTextDiskMissing), {label, directory});
}

std::string MissingDiskPrompt(const std::string& label, const std::string& directory) {
    return MissingDiskText(label, directory) + "\n\n" + MediaText(kTextDiskMissingChoice);
}

}  // namespace pellam::installer
