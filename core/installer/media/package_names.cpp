/*
 * Builds the file and directory names used on the distribution disks by string work alone, without
 * looking at a disk. The packaging mode decides how an entry's first part is named, and the names
 * of later parts are derived from that one by swapping its extension for a number. The functions
 * keep no state, so they can be called in any order.
 */
#include "core/installer/media/package_names.h"

#include <cstdio>

namespace pellam::installer {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t NameStart(const std::string& path) {
    // The colon ends a directory here too, so the drive-relative "C:setup.exe" yields "setup.exe".
    const std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? 0 : last + 1;
}

// Position of the extension's dot in the name part, or npos.
std::size_t ExtensionDot(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // A dot before the name belongs to a directory: in "a.b\c" it is at 1 and the name starts at
    // 4, so there is no extension.
    return dot == std::string::npos || dot < NameStart(path) ? std::string::npos : dot;
}

std::string Numbered(const char* format, const std::string& text, int number) {
    // The longest number, "-2147483648", with a dot and the terminator takes 13 bytes.
    char digits[16];
    std::snprintf(digits, sizeof digits, format, number);
    return text + digits;
}

}  // namespace

std::string DiskDirectoryName(int diskIndex) { return Numbered("%03d", "disk", diskIndex + 1); }

std::string PackageBaseName(const std::string& sourcePath) {
    std::string name = sourcePath.substr(NameStart(sourcePath));
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string PackageFileName(const std::string& baseName, int diskIndex) {
    if (diskIndex == 0) return baseName + ".exe";
    return Numbered(".%03d", baseName, diskIndex);
}

std::string StandAloneFileName(const std::string& fileName, bool compressed) {
    if (!compressed) return fileName;
    const std::size_t dot = ExtensionDot(fileName);
    if (dot == std::string::npos) return fileName + "._";
    std::string name = fileName;
    // Counts the characters after the dot: "setup.dll" has 9 - 5 - 1 = 3 and becomes "setup.dl_",
    // while "x.html" has 4 and becomes "x.html_".
    if (name.size() - dot - 1 == 3) {
        name.back() = '_';
    } else {
        name += '_';
    }
    return name;
}

std::string EntryFirstPartName(std::int32_t packagingMode, const std::string& baseName,
                               const std::string& fileName, bool compressed, int diskIndex) {
    if (packagingMode != 0) return PackageFileName(baseName, diskIndex);
    return StandAloneFileName(fileName, compressed);
}

std::string PartFileName(const std::string& firstPartName, int number) {
    const std::size_t dot = ExtensionDot(firstPartName);
    const std::string stem = dot == std::string::npos ? firstPartName : firstPartName.substr(0, dot);
    return Numbered(".%03d", stem, number);
}

int PartNumber(std::int32_t packagingMode, int diskIndex, int part) {
    // Part 2 of an entry starting on disk index 1 is number 3 when packaged, the same number
    // PackageFileName gives that disk, and number 2 when stand-alone.
    return packagingMode != 0 ? diskIndex + part : part;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (IsSeparator(directory.back())) return directory + name;
    return directory + kSeparator + name;
}

}  // namespace pellam::installer
