#pragma once
// A drive letter of the running Wine session mapped to a directory, with a
// drive type of the test's choosing: the media an installer is started from.

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

namespace pellam::test {

// A drive letter that Wine's mount manager maps to a directory with a drive
// type of our choosing, for as long as the object lives. The request is
// Wine's own extension of the mount manager (what its configuration program
// sends); on anything else it fails and the drive is not defined.
class WineDrive {
public:
    // `letter` 0: the first free one from P: on.
    WineDrive(UINT type, const std::string& directory, char letter = 0) : letter_(letter) {
        using UnixName = char*(CDECL*)(const WCHAR*);
        auto unixName = reinterpret_cast<UnixName>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
        if (unixName == nullptr) return;
        std::wstring wide(directory.begin(), directory.end());
        char* path = unixName(wide.c_str());
        if (path == nullptr) return;
        const std::string mountPoint = path;
        HeapFree(GetProcessHeap(), 0, path);
        const DWORD used = GetLogicalDrives();
        for (char c = 'p'; letter_ == 0 && c <= 'y'; ++c) {
            if ((used & (1u << (c - 'a'))) == 0) {
                letter_ = c;
                break;
            }
        }
        if (letter_ == 0 || !define(type, mountPoint)) {
            letter_ = 0;
            return;
        }
        const std::string root = std::string(1, letter_) + ":\\";
        defined_ = GetDriveTypeA(root.c_str()) == type;
    }
    ~WineDrive() {
        if (letter_ != 0) define(DRIVE_NO_ROOT_DIR, "");
    }
    WineDrive(const WineDrive&) = delete;
    WineDrive& operator=(const WineDrive&) = delete;

    bool defined() const { return defined_; }
    std::string root() const { return std::string(1, static_cast<char>(letter_ - 'a' + 'A')) + ":\\"; }

private:
    // The request's layout, as Wine's mount manager takes it.
    struct UnixDrive {
        ULONG size;
        ULONG type;
        ULONG fsType;
        DWORD serial;
        ULONGLONG unixDevice;
        WCHAR letter;
        USHORT mountPointOffset;
        USHORT deviceOffset;
        USHORT labelOffset;
    };
    static constexpr DWORD kDefineUnixDrive = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

    bool define(UINT type, const std::string& mountPoint) {
        std::vector<char> request(sizeof(UnixDrive) + mountPoint.size() + 1, '\0');
        auto* drive = reinterpret_cast<UnixDrive*>(request.data());
        drive->size = static_cast<ULONG>(request.size());
        drive->type = type;
        drive->letter = static_cast<WCHAR>(letter_);
        if (!mountPoint.empty()) {
            drive->mountPointOffset = sizeof(UnixDrive);
            std::memcpy(request.data() + sizeof(UnixDrive), mountPoint.c_str(), mountPoint.size() + 1);
        }
        HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (manager == INVALID_HANDLE_VALUE) return false;
        DWORD returned = 0;
        const BOOL ok = DeviceIoControl(manager, kDefineUnixDrive, request.data(), static_cast<DWORD>(request.size()),
                                        nullptr, 0, &returned, nullptr);
        CloseHandle(manager);
        return ok != FALSE;
    }

    char letter_ = 0;
    bool defined_ = false;
};

}  // namespace pellam::test
