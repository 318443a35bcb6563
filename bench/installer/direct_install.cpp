// The floor the installer benchmark holds cvmain to: the files of a
// distribution written from its package with nothing but what any
// installer must do. The script says where each entry lies; the package is
// read through one handle, each compressed entry inflated with zlib, each
// file created, written, given its time stamp and closed:
// CreateFileA, WriteFile, SetFileTime, CloseHandle (and CreateDirectoryA
// once per directory). No log, no checks, no window.
//
//   direct_install DISTRIBUTION DESTINATION
// The distribution is cvauthor's (compressed packages, one disk); the
// destination receives the files below the script's wildcard base, as the
// CopyFiles event of the benchmark's script puts them. Exit status 0 when
// every file was written.

#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <set>
#include <string>

#include "companions/cvunpack/cvunpack_format.h"
#include "core/installer/copyrules/copy_rules.h"
#include "core/installer/media/disk_map.h"
#include "core/installer/script/script_disk_map.h"
#include "core/installer/script/script_reader.h"

namespace {

using namespace pellam::installer;

void Report(void*, const char* message) { std::fprintf(stderr, "direct_install: %s\n", message); }

constexpr DWORD kBlock = 64 * 1024;

class Package {
public:
    explicit Package(const std::string& path)
        : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
    ~Package() {
        if (valid()) CloseHandle(file_);
    }
    bool valid() const { return file_ != INVALID_HANDLE_VALUE; }
    bool seek(DWORD offset) {
        if (offset == position_) return true;
        position_ = offset;
        return SetFilePointer(file_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset;
    }
    // Exactly `size` bytes from where the package stands.
    bool read(unsigned char* out, DWORD size) {
        DWORD got = 0;
        if (size > 0 && (!ReadFile(file_, out, size, &got, nullptr) || got != size)) return false;
        position_ += size;
        return true;
    }

private:
    HANDLE file_;
    DWORD position_ = 0;
};

bool WriteAll(HANDLE file, const unsigned char* data, DWORD size) {
    DWORD count = 0;
    return size == 0 || (WriteFile(file, data, size, &count, nullptr) && count == size);
}

// The entry's bytes from the package into `file`, in blocks: a compressed
// entry is its magic, a zlib stream and the size trailer.
bool CopyEntry(Package& package, const DiskMapEntry& entry, HANDLE file) {
    static unsigned char in[kBlock], out[kBlock];
    if (!package.seek(static_cast<DWORD>(entry.dataOffset))) return false;
    DWORD left = static_cast<DWORD>(entry.packagedSize());
    if (!entry.compressed) {
        while (left > 0) {
            const DWORD take = left < kBlock ? left : kBlock;
            if (!package.read(in, take) || !WriteAll(file, in, take)) return false;
            left -= take;
        }
        return true;
    }
    if (left < cvunpack::kMagicLength + cvunpack::kTrailerLength || !package.read(in, cvunpack::kMagicLength))
        return false;
    left -= cvunpack::kMagicLength;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    int result = Z_OK;
    bool ok = true;
    while (ok && result != Z_STREAM_END) {
        if (z.avail_in == 0) {
            const DWORD take = left < kBlock ? left : kBlock;
            if (take == 0 || !package.read(in, take)) {
                ok = false;
                break;
            }
            left -= take;
            z.next_in = in;
            z.avail_in = take;
        }
        z.next_out = out;
        z.avail_out = kBlock;
        result = inflate(&z, Z_NO_FLUSH);
        ok = (result == Z_OK || result == Z_STREAM_END) && WriteAll(file, out, kBlock - z.avail_out);
    }
    ok = ok && z.total_out == static_cast<uLong>(entry.unpackedSize);
    inflateEnd(&z);
    return ok;
}

bool CreateParents(const std::string& path, std::set<std::string>& made) {
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
        const std::string directory = path.substr(0, at);
        if (!made.insert(directory).second) continue;
        if (!CreateDirectoryA(directory.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return true;
}

bool Install(Package& package, const DiskMapEntry& entry, const std::string& path) {
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(entry.fileTime.year);
    time.wMonth = static_cast<WORD>(entry.fileTime.month);
    time.wDay = static_cast<WORD>(entry.fileTime.day);
    time.wHour = static_cast<WORD>(entry.fileTime.hour);
    time.wMinute = static_cast<WORD>(entry.fileTime.minute);
    time.wSecond = static_cast<WORD>(entry.fileTime.second);
    FILETIME local, written;
    if (!SystemTimeToFileTime(&time, &local) || !LocalFileTimeToFileTime(&local, &written)) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = CopyEntry(package, entry, file);
    ok = SetFileTime(file, nullptr, nullptr, &written) && ok;
    return CloseHandle(file) && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: direct_install DISTRIBUTION DESTINATION\n");
        return 2;
    }
    const std::string distribution = argv[1], destination = argv[2];
    InstallScript script;
    if (!script.load(distribution, Report, nullptr)) return 3;
    const ScriptDocument& document = script.document();
    DiskMap map;
    if (!BuildScriptDiskMap(document, map)) return 3;
    Package package(distribution + "\\setup.exe");
    if (!package.valid()) {
        Report(nullptr, "the package cannot be opened");
        return 4;
    }
    const auto base = WildcardBaseDirectory("+tree\\*");
    std::set<std::string> made;
    int written = 0;
    for (const DiskMapEntry& entry : map.entries) {
        if (entry.auxiliary || entry.partCount != 1 || entry.diskIndex != 0) continue;
        const auto& project = document.buildSet.projectFiles.at(static_cast<std::size_t>(entry.projectFile));
        const std::string path = destination + "\\" + PathBelowBase(project.projectPath, *base, project.fileName);
        if (!CreateParents(path, made) || !Install(package, entry, path)) {
            std::fprintf(stderr, "direct_install: %s could not be written\n", path.c_str());
            return 5;
        }
        ++written;
    }
    std::printf("direct_install: %d files\n", written);
    return 0;
}
