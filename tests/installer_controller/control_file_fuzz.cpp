// What the installer makes of "cvmain.ini" on arbitrary text: the file is
// read as the system's profile functions read section "x" (here through the
// installer's own INI engine, the values cut to the program's buffers of 260
// and 512 bytes), then the source path goes through the steps the
// controller takes with it: its directory and last name, the media mode for
// every drive class, the sibling disk directories and the package name.
// None may fail on any value; the directory is a prefix of the path, and a
// floppy never gets disk directories.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/installer/controller/install_media.h"
#include "core/installer/media/package_names.h"
#include "core/installer/txtfile/txtfile.h"

using namespace pellam::installer;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string Entry(std::string_view text, const char* key, std::size_t buffer) {
    IniQueryRequest request;
    request.kind = IniQueryKind::EntryValue;
    request.section = "x";
    request.key = key;
    const IniQueryResult result = QueryIniText(text, request);
    if (!result.found) return std::string();
    std::string value = result.value.substr(0, result.value.find('\0'));
    return value.substr(0, buffer - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string source = Entry(text, "p", 260);
    Entry(text, "cmdl", 512);
    std::strtol(Entry(text, "sz", 32).c_str(), nullptr, 10);
    if (Entry(text, "unattended", 32) == "1") {
        Entry(text, "answers", 260);
        Entry(text, "log", 260);
    }
    if (source.empty()) return 0;
    const std::string directory = SourceDirectoryOf(source);
    Require(source.compare(0, directory.size(), directory) == 0);
    const std::string last = LastPathName(directory);
    for (int driveClass = 0; driveClass <= 4; ++driveClass) {
        MediaMode mode = MediaMode::SingleDirectory;
        const bool usable = ChooseMediaMode(driveClass, directory, mode);
        if (driveClass == 0) Require(!usable || mode != MediaMode::DiskDirectories);
        if (usable && mode == MediaMode::DiskDirectories) {
            for (int disk = 0; disk < 3; ++disk) Require(!SiblingDiskDirectory(directory, disk).empty());
        }
    }
    PackageBaseName(source);
    JoinPath(directory, LastPathName(source));
    return 0;
}
