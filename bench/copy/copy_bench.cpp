// The copy engine against the system's CopyFileA, in one run under Wine:
//   - from an uncompressed package: every entry through the package reader
//     and the create writer;
//   - from a compressed package: the same through "cvunpack.dll";
// each against CopyFileA of the same files lying on their own. Prints the
// times and the ratios (CopyFileA time / engine time: 1 is as fast, the goal
// is at least 0.8). Each figure is the best of three interleaved rounds;
// the destinations are removed between rounds, so every copy creates.
// "cvunpack.dll" stays loaded for the whole run and each package part open
// across its entries, as the installer holds them.
//
//   copy_bench [files=1000] [megabytes=100]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "companions/cvunpack/cvpack.h"
#include "core/installer/media/disk_map.h"
#include "core/installer/media/package_names.h"
#include "core/installer/media/package_reader.h"
#include "installer/operations/copy_engine.h"
#include "installer/operations/install_operations.h"

namespace {

using namespace pellam::installer;
using Clock = std::chrono::steady_clock;

// The steady clock cannot be set back, so a change of the system time during a copy does not reach
// the figures.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// GetTempPathA returns a path that ends in a backslash, so the directory's name follows it
// directly.
std::string Temp() {
    char path[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, path);
    return std::string(path) + "pellam-copy-bench";
}

// Cuts the running program's path after its last backslash and puts `name` there:
// "C:\b\copy_bench.exe" with "cvunpack.dll" gives "C:\b\cvunpack.dll". The library is thus found
// whatever the current directory is.
std::string Beside(const char* name) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory(path);
    return directory.substr(0, directory.find_last_of('\\') + 1) + name;
}

// Replaces a file that already exists. A short write counts as failure, and so does a size beyond
// 32 bits: the cast shortens it, and `written` then differs from `size`.
bool Write(const std::string& path, const void* data, std::size_t size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

// Deletes only the files directly in `directory`. "." and ".." carry the directory attribute and
// are skipped like any subdirectory. A directory that is not there is no error, since the search
// then finds nothing.
void RemoveFiles(const std::string& directory) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((directory + "\\" + entry.cFileName).c_str());
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

// One disk, whose package part stays open across the entries, as the
// installer holds it.
class BenchDisk : public DiskSwitcher {
public:
    explicit BenchDisk(std::string directory) : directory_(std::move(directory)) {}
    std::string diskDirectory() override { return directory_; }
    bool switchDisk(int diskIndex) override { return diskIndex == 0; }
    PackageStream* heldStream() override { return &held_; }

private:
    std::string directory_;
    PackageStream held_;
};

// One installation's files: source-like text for most, random bytes for
// every third, sizes spread around the mean.
std::vector<std::string> MakeFiles(int count, std::size_t total) {
    std::vector<std::string> files;
    // The generator starts from a fixed state and runs on from one random file to the next, so
    // equal arguments give equal bytes in every run.
    unsigned state = 12345;
    for (int i = 0; i < count; ++i) {
        const std::size_t mean = total / static_cast<std::size_t>(count);
        // Sizes go from half the mean to just under one and a half times it. With the defaults the
        // mean is 104857 bytes: file 0 gets 52428, and file 1 gets 52428 + 919 * 104857 / 1000 =
        // 148791, as 7919 % 1000 is 919.
        const std::size_t size = mean / 2 + static_cast<std::size_t>((i * 7919) % count) * mean / static_cast<std::size_t>(count);
        std::string bytes;
        bytes.reserve(size);
        while (bytes.size() < size) {
            if (i % 3 == 2) {
                state = state * 1103515245u + 12345u;
                // The low bits of such a generator repeat after short periods, so the byte is
                // taken from bits 16 to 23.
                bytes += static_cast<char>(state >> 16);
            } else {
                // The numbers change from line to line and from file to file, so the text packs
                // well without being one line repeated.
                bytes += "    int value" + std::to_string(bytes.size() % 977) + " = compute(state, " +
                         std::to_string(i) + ");\n";
            }
        }
        // A text line can run past the wanted size; the excess is cut off here.
        bytes.resize(size);
        files.push_back(std::move(bytes));
    }
    return files;
}

// What the engine needs to find the files again: the map says where each entry lies within the
// package, the directory where the package lies.
struct Package {
    DiskMap map;
    std::string directory;
};

// Builds the package in memory and writes it in one go, with the map kept beside it instead of in
// the file. Offsets and sizes are signed 32-bit numbers, so the whole package has to stay below 2
// GB.
Package WritePackage(const std::string& root, const std::vector<std::string>& files, bool compressed) {
    Package package;
    package.directory = root;
    package.map.packagingMode = 1;
    CreateDirectoryA(root.c_str(), nullptr);
    // Nine bytes stand before the first entry, so data does not begin at offset 0: file 0 lies at
    // 9, and if 52428 bytes are stored for it, file 1 lies at 52437.
    std::string bytes = "bootstrap";
    for (std::size_t i = 0; i < files.size(); ++i) {
        DiskMapEntry entry;
        entry.fileName = "file" + std::to_string(i) + ".dat";
        entry.compressed = compressed;
        entry.unpackedSize = static_cast<std::int32_t>(files[i].size());
        // Has to be taken before the data is appended, while the length of `bytes` is still the
        // position where this entry begins.
        entry.dataOffset = static_cast<std::int32_t>(bytes.size());
        if (compressed) {
            const auto packed = cvunpack::PackBytes(files[i].data(), files[i].size());
            entry.storedSize = static_cast<std::int32_t>(packed.size());
            bytes.append(packed.begin(), packed.end());
        } else {
            entry.storedSize = entry.unpackedSize;
            bytes += files[i];
        }
        entry.projectFile = static_cast<std::int32_t>(i);
        package.map.entries.push_back(entry);
    }
    // "SETUP" and disk 0 give the name under which CopyWithTheEngine's reader looks for the
    // package; both places must agree.
    Write(JoinPath(root, PackageFileName("SETUP", 0)), bytes.data(), bytes.size());
    return package;
}

// Making the names falls within the measured time, as it does for the engine. A failed copy ends
// the program with 3, so the time of an incomplete round is not printed.
double CopyWithTheSystem(const std::string& from, const std::string& to, std::size_t count) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "\\file" + std::to_string(i) + ".dat";
        if (!CopyFileA((from + name).c_str(), (to + name).c_str(), FALSE)) std::exit(3);
    }
    return Seconds(start);
}

double CopyWithTheEngine(InstallOperations& operations, Package& package, const std::string& to, bool unpack,
                         UnpackLibrary& library) {
    BenchDisk disk(package.directory);
    const auto start = Clock::now();
    for (const DiskMapEntry& entry : package.map.entries) {
        PackagedEntrySource source(EntryPackageReader(disk, package.map, entry, "SETUP"), unpack, entry.fileName,
                                   kUnpackLibraryName, entry.unpackedSize, &library);
        ComparisonRule rule(0, 2);
        CreateWriter writer;
        MessageNotifier notifier;
        NoPostStep none;
        CopyJob job(source, rule, writer, notifier, none);
        job.destPath = to + "\\" + entry.fileName;
        if (!RunCopyReported(operations, job)) std::exit(4);
    }
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::size_t megabytes = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 100;
    const std::string root = Temp();
    CreateDirectoryA(root.c_str(), nullptr);
    const std::vector<std::string> files = MakeFiles(count, megabytes << 20);
    std::size_t total = 0;
    const std::string plain = root + "\\plain", out = root + "\\out";
    CreateDirectoryA(plain.c_str(), nullptr);
    CreateDirectoryA(out.c_str(), nullptr);
    for (std::size_t i = 0; i < files.size(); ++i) {
        Write(plain + "\\file" + std::to_string(i) + ".dat", files[i].data(), files[i].size());
        total += files[i].size();
    }
    Package stored = WritePackage(root + "\\stored", files, false);
    Package packed = WritePackage(root + "\\packed", files, true);

    // The installer holds the library loaded for the whole run, and its
    // copies use it.
    UnpackLibrary held;
    if (!held.loadFrom(Beside("cvunpack.dll"))) return 2;
    InstallOperations operations;
    operations.setQuiet(true);
    double system = 1e9, fromStored = 1e9, fromPacked = 1e9;
    for (int round = 0; round < 3; ++round) {
        RemoveFiles(out);
        system = std::min(system, CopyWithTheSystem(plain, out, files.size()));
        RemoveFiles(out);
        fromStored = std::min(fromStored, CopyWithTheEngine(operations, stored, out, false, held));
        RemoveFiles(out);
        fromPacked = std::min(fromPacked, CopyWithTheEngine(operations, packed, out, true, held));
    }
    if (operations.errorOccurred()) return 5;
    std::printf("copy_bench: %d files, %.1f MB\n", count, static_cast<double>(total) / (1 << 20));
    std::printf("  CopyFileA of the files:          %.3f s\n", system);
    std::printf("  engine, uncompressed package:    %.3f s  ratio %.2f\n", fromStored, system / fromStored);
    std::printf("  engine, compressed package:      %.3f s  ratio %.2f\n", fromPacked, system / fromPacked);
    for (const char* sub : {"\\out", "\\plain", "\\stored", "\\packed"}) {
        RemoveFiles(root + sub);
        RemoveDirectoryA((root + sub).c_str());
    }
    RemoveDirectoryA(root.c_str());
    return 0;
}
