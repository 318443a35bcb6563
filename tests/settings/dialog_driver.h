#pragma once
// The settings program run from a test, with the window functions of
// window_driver.h to drive its dialog, and the registry fixtures it reads.

#include "tests/support/child_process.h"
#include "tests/support/window_driver.h"

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pellam::test {

// The settings program started from the build tree with these arguments.
class ConfigureRun {
public:
    explicit ConfigureRun(std::vector<std::string> arguments = {});
    bool started() const { return child_ != nullptr; }
    DWORD pid() const { return static_cast<DWORD>(child_->pid()); }
    // The settings dialog, once it shows.
    HWND dialog();
    // A message box the program shows ("configure" in its title bar).
    HWND messageBox(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(15));

private:
    std::unique_ptr<ChildProcess> child_;
    HWND dialog_ = nullptr;
};

// The programs under test: the build tree's, unless PELLAM_TEST_CONFIGURE_EXE
// or PELLAM_TEST_PELLAM_EXE name others (an installed tree).
std::string ConfigureExecutable();
std::string PellamExecutable();

// Clears the launcher's key under HKEY_CURRENT_USER and the Java vendors'
// keys under HKEY_LOCAL_MACHINE when made and when gone.
class RegistryFixture {
public:
    RegistryFixture();
    ~RegistryFixture();
    RegistryFixture(const RegistryFixture&) = delete;
    RegistryFixture& operator=(const RegistryFixture&) = delete;

    static void Clear();
    void setUserValue(const std::string& name, const std::string& value);
    std::optional<std::string> userValue(const std::string& name) const;
    // A version subkey of a vendor key with its JavaHome (none when empty).
    void addJava(const std::string& vendorKey, const std::string& version, const std::string& javaHome);
};

}  // namespace pellam::test
