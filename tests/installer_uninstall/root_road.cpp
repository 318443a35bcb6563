/*
 * Sets up and clears away what the uninstaller needs to leave by the root of the drive: both ways
 * delete the same leftover files in C:\, retrying while a program still holds them.
 */
#include "tests/installer_uninstall/root_road.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

#include "tests/installer_controller/cvmain_run.h"
#include "tests/support/test_files.h"

namespace pellam::installer {

namespace {

using namespace std::chrono_literals;

std::string InWindowsDirectory(const char* name) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\" + name;
}

// Deleted as soon as nothing holds them; they may still be in use.
void RemoveFile(const std::string& path) {
    // A file that is already missing ends the wait at once, so this also suits a first run with
    // nothing to clear.
    WaitUntil([&] { return DeleteFileA(path.c_str()) || !PathExists(path); }, 10s);
}

void RemoveRootFiles() {
    for (const char* name : {"C:\\cvmain.exe", "C:\\cvlog3.000", "C:\\cvenu.dll"}) RemoveFile(name);
}

}  // namespace

void PlaceRootRoad() {
    ASSERT_TRUE(pellam::test::CopyWholeFile(BuildFile("companions\\cvmove\\cvmove.exe"),
                                            InWindowsDirectory("cvmove.exe")));
    // A null key makes Windows delete the whole section, not one entry.
    WriteProfileStringA("CVMAIN", nullptr, nullptr);
    RemoveRootFiles();
}

void RemoveRootRoad() {
    RemoveFile(InWindowsDirectory("cvmove.exe"));
    RemoveRootFiles();
    DeleteFileA(InWindowsDirectory("cvmove.ini").c_str());
}

}  // namespace pellam::installer
