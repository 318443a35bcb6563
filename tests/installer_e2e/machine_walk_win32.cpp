/*
 * Walks drive C:, parts of the registry and two INI files, and puts what it finds into one
 * MachineSnapshot. TakeMachineSnapshot drives it: WalkDirectory and WalkKey call themselves for
 * what lies below and ask the same filter before they record or enter anything they find. What
 * cannot be opened is left out or listed with less detail, and the walk goes on. File hashes are
 * kept in a map shared by all snapshots of the process; it has no lock, so snapshots have to be
 * taken one at a time.
 */
#include "tests/installer_e2e/machine_walk_win32.h"

#include <windows.h>

#include <map>
#include <vector>

#include "platform/win32/owned_handle.h"

namespace pellam::test {

namespace {

// The buffer starts zeroed, so a failed call gives an empty string. Callers append "\win.ini" and
// the like themselves.
std::string WindowsDirectory() {
    char path[MAX_PATH] = {};
    GetWindowsDirectoryA(path, sizeof path);
    return path;
}

// The times by which a file's content can be known unchanged without
// reading it: the last write, and the last change of any kind (the system
// sets it on every write, rename or attribute change, and nobody can set it
// back). Asked for by name: it is newer than the programs' Windows.
struct FileTimes {
    // The system fills this in by position, so the four times and the attributes must keep the
    // order and sizes of FILE_BASIC_INFO.
    LARGE_INTEGER creation, lastAccess, lastWrite, change;
    DWORD attributes;
};

bool ChangeTimes(HANDLE file, FileTimes& times) {
    using Query = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    // Looked up once per process. If kernel32.dll does not have the function, ChangeTimes returns
    // false and HashFile reads files in full each time.
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
    return query != nullptr && query(file, 0 /* FileBasicInfo */, &times, sizeof times) != 0;
}

struct KnownHash {
    // Size and both times as they were when the hash was made; the hash is reused just when all
    // three still agree.
    std::uint64_t size;
    LONGLONG lastWrite, change;
    std::uint64_t hash;
};

// Hashes of the files read so far, by path: a later snapshot reads again
// only what has changed since (most of drive C: is Wine's own and stays).
std::map<std::string, KnownHash>& KnownHashes() {
    // Created at first use and kept until the process ends. Entries of deleted files stay, which
    // does no harm because lookups start from files found on disk.
    static std::map<std::string, KnownHash> known;
    return known;
}

// Returns false if the file cannot be opened, measured or read to its end. Size and hash may be
// half set by then; WalkDirectory overwrites both.
bool HashFile(const std::string& path, std::uint64_t& size, std::uint64_t& hash) {
    // Sharing reading, writing and deletion lets the open succeed beside programs that already
    // hold the file for any of these.
    win32::OwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file.get(), &length)) return false;
    size = static_cast<std::uint64_t>(length.QuadPart);
    FileTimes times{};
    // Taken before the content is read: a write during the reading then leaves the stored times
    // behind the file's own, and the next snapshot reads it again.
    const bool timed = ChangeTimes(file.get(), times);
    auto known = KnownHashes().find(path);
    if (timed && known != KnownHashes().end() && known->second.size == size &&
        known->second.lastWrite == times.lastWrite.QuadPart && known->second.change == times.change.QuadPart) {
        hash = known->second.hash;
        return true;
    }
    std::vector<char> buffer(1 << 16);
    std::uint64_t read = 0;
    // With no bytes this returns the hash's starting value. An empty file gets that and not 0, the
    // value WalkDirectory gives a file it could not read.
    hash = HashBytes(nullptr, 0);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
        // A successful read of no bytes is the end of the file.
        if (got == 0) break;
        read += got;
        hash = HashBytes(buffer.data(), got, hash);
    }
    // The bytes really hashed, which can differ from the length asked for above if the file grew
    // or shrank meanwhile.
    size = read;
    if (timed) KnownHashes()[path] = KnownHash{size, times.lastWrite.QuadPart, times.change.QuadPart, hash};
    return true;
}

// Takes the directory without a trailing backslash: "C:" becomes the search "C:\*" and gives paths
// such as "C:\windows".
void WalkDirectory(const std::string& directory, const SnapshotFilter& filter, const std::string& skippedInis,
                   MachineSnapshot& snapshot) {
    WIN32_FIND_DATAA found;
    win32::OwnedFind search(FindFirstFileA((directory + "\\*").c_str(), &found));
    // A directory that cannot be searched was already listed by its parent, so it appears without
    // contents.
    if (!search) return;
    std::vector<std::string> subdirectories;
    do {
        const std::string name = found.cFileName;
        // Following these two would lead back to the same directory and its parent without end.
        if (name == "." || name == "..") continue;
        const std::string path = directory + "\\" + name;
        // Tested before anything is recorded, so an excluded directory is not entered either.
        if (filter.excludes(path)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            snapshot.addDirectory(path);
            // A link to elsewhere (Wine's shell folders can point into the
            // Unix home) is listed but not followed.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) subdirectories.push_back(path);
            continue;
        }
        // Applies to the two files directly in the Windows directory, case ignored; files of the
        // same name elsewhere are hashed like the rest.
        if (lstrcmpiA(path.c_str(), (skippedInis + "\\win.ini").c_str()) == 0 ||
            lstrcmpiA(path.c_str(), (skippedInis + "\\system.ini").c_str()) == 0)
            continue;  // listed by their entries instead
        std::uint64_t size = 0, hash = 0;
        if (!HashFile(path, size, hash)) {
            // A file held open without sharing: its size, and no hash.
            size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            hash = 0;
        }
        snapshot.addFile(path, size, hash);
    } while (FindNextFileA(search.get(), &found));
    // Closed before going deeper, so the depth of the tree does not add open searches. That is why
    // the subdirectories were collected first.
    search.close();
    for (const std::string& subdirectory : subdirectories) WalkDirectory(subdirectory, filter, skippedInis, snapshot);
}

void WalkKey(HKEY key, const std::string& path, const SnapshotFilter& filter, MachineSnapshot& snapshot) {
    // Added before the query, so a key whose details cannot be read is still listed.
    snapshot.addKey(path);
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // The reported longest lengths leave out the terminating NUL of names, so the buffers get room
    // beyond them.
    std::vector<char> name(longestName + 2);
    std::vector<char> data(longestData + 2);
    for (DWORD i = 0;; ++i) {
        // Set again for each call, because the call replaces the sizes with the lengths it
        // returned.
        DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
        const LONG status = RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data.data()), &dataSize);
        if (status == ERROR_MORE_DATA) {
            // Grown since the count was taken: ask again with room for it.
            name.resize(name.size() * 2 + 256);
            data.resize(data.size() * 2 + 4096);
            // Undoes the loop's step so that the same value is asked for again. At 0 the unsigned
            // index wraps round and the step brings it back to 0.
            --i;
            continue;
        }
        // Reached at the end of the values; any other error ends the list in the same way, keeping
        // what was read.
        if (status != ERROR_SUCCESS) break;
        const std::string valueName(name.data(), nameSize);
        // The default value reaches the filter with an empty last component, not as "(default)",
        // the name addValue shows.
        if (filter.excludes(path + "\\" + valueName)) continue;
        // The data goes on with its stored length, terminators included; DescribeValue strips them
        // for the string types.
        snapshot.addValue(path, valueName, type, std::string(data.data(), dataSize));
    }
    std::vector<std::string> children;
    std::vector<char> child(longestSubkey + 2);
    for (DWORD i = 0;; ++i) {
        DWORD childSize = static_cast<DWORD>(child.size());
        const LONG status = RegEnumKeyExA(key, i, child.data(), &childSize, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) {
            child.resize(child.size() * 2 + 256);
            // Steps back as in the loop over the values, to ask for the same subkey with a larger
            // buffer.
            --i;
            continue;
        }
        if (status != ERROR_SUCCESS) break;
        children.emplace_back(child.data(), childSize);
    }
    for (const std::string& name : children) {
        const std::string childPath = path + "\\" + name;
        if (filter.excludes(childPath)) continue;
        win32::OwnedKey opened;
        // A subkey that may not be opened is listed by name, without values or subkeys.
        if (RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, opened.receive()) != ERROR_SUCCESS) {
            snapshot.addKey(childPath);
            continue;
        }
        WalkKey(opened.get(), childPath, filter, snapshot);
    }
}

// The path is the name shown in entries and seen by the filter, independent of the handle. A null
// subkey opens the root itself, and a root that cannot be opened adds nothing.
void WalkRoot(HKEY root, const char* subkey, const std::string& path, const SnapshotFilter& filter,
              MachineSnapshot& snapshot) {
    win32::OwnedKey opened;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, opened.receive()) != ERROR_SUCCESS) return;
    WalkKey(opened.get(), path, filter, snapshot);
}

std::string FileText(const std::string& path) {
    win32::OwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    // A file that cannot be opened reads as empty and so yields no INI entries, the same as an
    // empty file.
    if (!file) return std::string();
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

}  // namespace

SnapshotFilter WineVolatilePaths() {
    SnapshotFilter filter;
    // Patterns must begin as the walk names its roots, "C:", "HKLM\Software", "HKCU" or "HKCR", or
    // they match nothing. Leaving out a key leaves out all below it.
    filter.rules = {
        {"C:\\users\\*\\Temp\\pellam-test-*", "the test program's own scratch directories"},
        {"C:\\users\\*\\AppData\\Local\\Temp\\pellam-test-*", "the test program's own scratch directories"},
        // Walked once, as HKEY_CLASSES_ROOT, which shows it.
        {"HKLM\\Software\\Classes", "seen through HKCR"},
        {"HKCU\\Software\\Wine\\Temporary System Parameters", "Wine's settings of the running session"},
        {"HKCU\\Software\\Wine\\Fonts\\Cache", "Wine's cache of the fonts it has loaded"},
        // Tests of other programs running meanwhile make Wine report
        // Windows 98 to their programs' copies by these, and remove them.
        {"HKCU\\Software\\Wine\\AppDefaults", "Wine's per-program settings, which the harness and other tests write"},
        {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer",
         "the shell's own state, changed by the folder windows it opens for new groups"},
    };
    return filter;
}

MachineSnapshot TakeMachineSnapshot(const SnapshotFilter& filter) {
    MachineSnapshot snapshot;
    const std::string windows = WindowsDirectory();
    // Given without a backslash because WalkDirectory adds it. The Windows directory is passed
    // along so that its two INI files are skipped there.
    WalkDirectory("C:", filter, windows, snapshot);
    WalkRoot(HKEY_LOCAL_MACHINE, "Software", "HKLM\\Software", filter, snapshot);
    WalkRoot(HKEY_CURRENT_USER, nullptr, "HKCU", filter, snapshot);
    WalkRoot(HKEY_CLASSES_ROOT, nullptr, "HKCR", filter, snapshot);
    // Recorded under the bare file name, as in "win.ini [windows] load", and without asking the
    // filter.
    snapshot.addIniText("win.ini", FileText(windows + "\\win.ini"));
    snapshot.addIniText("system.ini", FileText(windows + "\\system.ini"));
    return snapshot;
}

}  // namespace pellam::test
