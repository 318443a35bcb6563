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
#include <vector>

#include "cvunpack_format.h"
#include "installer/copyrules/copy_rules.h"
#include "installer/media/disk_map.h"
#include "installer/script/script_disk_map.h"
#include "installer/script/script_reader.h"

namespace {

using namespace pellam::installer;

void Report(void*, const char* message) { std::fprintf(stderr, "direct_install: %s\n", message); }

class Package {
public:
    explicit Package(const std::string& path)
        : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
    ~Package() {
        if (valid()) CloseHandle(file_);
    }
    bool valid() const { return file_ != INVALID_HANDLE_VALUE; }
    // `size` bytes at `offset` into `out`.
    bool read(DWORD offset, DWORD size, std::vector<unsigned char>& out) {
        out.resize(size);
        if (offset != position_ && SetFilePointer(file_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset)
            return false;
        DWORD got = 0;
        if (size > 0 && (!ReadFile(file_, out.data(), size, &got, nullptr) || got != size)) return false;
        position_ = offset + size;
        return true;
    }

private:
    HANDLE file_;
    DWORD position_ = 0;
};

// The stored bytes of a compressed entry: magic, zlib stream, size trailer.
bool Inflate(const std::vector<unsigned char>& stored, std::vector<unsigned char>& out, std::size_t size) {
    out.resize(size);
    if (stored.size() < cvunpack::kMagicLength + cvunpack::kTrailerLength) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<unsigned char*>(stored.data()) + cvunpack::kMagicLength;
    z.avail_in = static_cast<uInt>(stored.size() - cvunpack::kMagicLength);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(size);
    const int result = inflate(&z, Z_FINISH);
    const bool ok = result == Z_STREAM_END && z.total_out == size;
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

bool WriteFileWithTime(const std::string& path, const std::vector<unsigned char>& bytes, const PortableDate& date) {
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(date.year);
    time.wMonth = static_cast<WORD>(date.month);
    time.wDay = static_cast<WORD>(date.day);
    time.wHour = static_cast<WORD>(date.hour);
    time.wMinute = static_cast<WORD>(date.minute);
    time.wSecond = static_cast<WORD>(date.second);
    FILETIME local, written;
    if (!SystemTimeToFileTime(&time, &local) || !LocalFileTimeToFileTime(&local, &written)) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD count = 0;
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) && count == bytes.size());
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
    std::vector<unsigned char> stored, bytes;
    int written = 0;
    for (const DiskMapEntry& entry : map.entries) {
        if (entry.auxiliary || entry.partCount != 1 || entry.diskIndex != 0) continue;
        const auto& project = document.buildSet.projectFiles.at(static_cast<std::size_t>(entry.projectFile));
        const std::string path = destination + "\\" + PathBelowBase(project.projectPath, *base, project.fileName);
        if (!package.read(static_cast<DWORD>(entry.dataOffset), static_cast<DWORD>(entry.packagedSize()), stored) ||
            !(entry.compressed ? Inflate(stored, bytes, static_cast<std::size_t>(entry.unpackedSize))
                               : (bytes.swap(stored), true)) ||
            !CreateParents(path, made) || !WriteFileWithTime(path, bytes, entry.fileTime)) {
            std::fprintf(stderr, "direct_install: %s could not be written\n", path.c_str());
            return 5;
        }
        ++written;
    }
    std::printf("direct_install: %d files\n", written);
    return 0;
}
