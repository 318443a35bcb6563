// The installer's variant of the diagram font check, run in a child process
// of its own each time (the check runs at most once per process).

#include "launcherstate/diagram_font.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

namespace pellam::test {
namespace {

using namespace std::chrono_literals;
// The key of the Windows 95 family; the installer's variant must write here and leave the NT key
// alone.
const char kKey95[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
const char kKeyNT[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const char kValue[] = "TRV10 (TrueType)";

// The test binary's own path, which RunVariant starts again as the child.
std::string ProgramPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// An absent key, an absent value and a value too long for the buffer all give nullopt, so a caller
// cannot tell them apart.
std::optional<std::string> Value(const char* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return std::nullopt;
    char buffer[64] = {};
    // One byte is held back from a zeroed buffer, so the text ends in a NUL even when the value
    // was stored without one.
    DWORD size = sizeof buffer - 1;
    LONG result = RegQueryValueExA(handle, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS ? std::optional<std::string>(buffer) : std::nullopt;
}

void RemoveValue(const char* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
    RegDeleteValueA(handle, kValue);
    RegCloseKey(handle);
}

class InstallerFontVariant : public testing::Test {
protected:
    void SetUp() override {
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        target = std::string(windows) + "\\Fonts\\trv10.ttf";
        font = ReadWholeFile(BuildDirectory() + "\\testfonts\\trv10.ttf");
        ASSERT_GT(font.size(), 1000u);
        std::filesystem::create_directories(dir.file("data"));
        ASSERT_TRUE(WriteWholeFile(dir.file("data\\trv10.ttf"), font));
        // Cleaning needs target to be set, and it must come before the test, since a font file
        // left by an earlier run would count as an existing target.
        Clean();
        // The Windows 95 family's key, which the variant always uses.
        HKEY handle = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey95, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                  &disposition),
                  ERROR_SUCCESS);
        // Remembered so that TearDown removes the key only when SetUp was what made it; a key that
        // was there before stays.
        createdKey = disposition == REG_CREATED_NEW_KEY;
        RegCloseKey(handle);
    }
    void TearDown() override {
        Clean();
        if (createdKey) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey95);
    }
    void Clean() {
        DeleteFileA(target.c_str());
        RemoveValue(kKey95);
        RemoveValue(kKeyNT);
    }
    void RunVariant() {
        ChildOptions o;
        // Program name, flag and directory make argc 3, which sends the child's main into the font
        // check in place of the tests.
        o.argv = {ProgramPath(), "--install-font", dir.path()};
        auto child = ChildProcess::Start(o);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->waitForExit(20s), 0);
    }
    ScratchDirectory dir;
    std::string target, font;
    bool createdKey = false;
};

TEST_F(InstallerFontVariant, CopiesAndRegistersInTheWindows95Key) {
    RunVariant();
    EXPECT_EQ(ReadWholeFile(target), font);
    EXPECT_EQ(Value(kKey95).value_or("(none)"), "trv10.ttf");
    EXPECT_FALSE(Value(kKeyNT)) << "never the NT family's key";
}

TEST_F(InstallerFontVariant, AnExistingTargetStopsIt) {
    // Planted after SetUp has cleaned up, so these bytes are the ones the check meets; they must
    // come through unchanged.
    ASSERT_TRUE(WriteWholeFile(target, "not the font"));
    RunVariant();
    EXPECT_EQ(ReadWholeFile(target), "not the font");
    EXPECT_FALSE(Value(kKey95));
}

}  // namespace
}  // namespace pellam::test

int main(int argc, char** argv) {
    // Looked at before GoogleTest starts, so the child process runs the font check alone and
    // returns the 0 that RunVariant expects.
    if (argc == 3 && std::strcmp(argv[1], "--install-font") == 0) {
        pellam::launcher::EnsureDiagramFontAfterInstall(argv[2]);
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
