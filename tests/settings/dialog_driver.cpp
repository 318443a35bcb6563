/*
 * Starts the settings program as a child process for a test and prepares and reads the registry it
 * works with. A ConfigureRun launches the child on construction, finds its windows by process id
 * and title, and collects the exit code at the end. The registry functions act on the real user
 * and machine keys, so a fixture has to exist before the values are set and the program is
 * started.
 */
#include "tests/settings/dialog_driver.h"

#include "tests/support/test_files.h"

#include <shlwapi.h>

#include <thread>

namespace pellam::test {

namespace {
// The demo runs these tests against an installed tree instead of the build tree.
std::string ExecutableOverride(const char* variable) {
    char value[MAX_PATH * 2] = {};
    // The call gives 0 for an unset variable and the needed size when the buffer is too small;
    // both end as an empty string, which makes the callers fall back to the build tree.
    DWORD length = GetEnvironmentVariableA(variable, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}
}  // namespace

std::string ConfigureExecutable() {
    std::string installed = ExecutableOverride("PELLAM_TEST_CONFIGURE_EXE");
    return installed.empty() ? BuildDirectory() + "\\settings\\configure.exe" : installed;
}

std::string PellamExecutable() {
    std::string installed = ExecutableOverride("PELLAM_TEST_PELLAM_EXE");
    return installed.empty() ? BuildDirectory() + "\\launcher\\pellam.exe" : installed;
}

ConfigureRun::ConfigureRun(std::vector<std::string> arguments) {
    ChildOptions options;
    options.argv = {ConfigureExecutable()};
    for (auto& a : arguments) options.argv.push_back(a);
    child_ = ChildProcess::Start(options);
}

HWND ConfigureRun::dialog() {
    // Only a window that was found is kept; after a failed wait the next call waits up to 20
    // seconds again.
    if (!dialog_ && child_) dialog_ = WaitForDialog(pid(), "Pellam JVM Settings", std::chrono::seconds(20));
    return dialog_;
}

HWND ConfigureRun::messageBox(std::chrono::milliseconds timeout) {
    return child_ ? WaitForDialog(pid(), "configure", timeout) : nullptr;
}

std::optional<int> ConfigureRun::waitForExit(std::chrono::milliseconds timeout) {
    if (!child_) return std::nullopt;
    auto code = child_->waitForExit(timeout);
    // A child that outlasts the timeout is ended here, and the empty result still tells the test
    // that it did not exit by itself.
    if (!code) child_->kill();
    return code;
}

// ------------------------------------------------------------- registry

RegistryFixture::RegistryFixture() { Clear(); }
RegistryFixture::~RegistryFixture() { Clear(); }

void RegistryFixture::Clear() {
    // Each call removes the key with all its subkeys; the result is ignored because the key may
    // not exist.
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\VANTOR");
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\JavaSoft");
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\IBM");
}

void RegistryFixture::setUserValue(const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VANTOR\\PELLAM", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    // The size of a REG_SZ value counts its terminating zero, hence the + 1.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

std::optional<std::string> RegistryFixture::userValue(const std::string& name) const {
    char buffer[4096] = {};
    // One byte of the zeroed buffer is held back, so a value stored without a terminator still
    // ends in a zero.
    DWORD size = sizeof buffer - 1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VANTOR\\PELLAM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return std::string(buffer);
}

void RegistryFixture::addJava(const std::string& vendorKey, const std::string& version, const std::string& javaHome) {
    HKEY key = nullptr;
    std::string path = vendorKey + "\\" + version;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (!javaHome.empty())
        RegSetValueExA(key, "JavaHome", 0, REG_SZ, reinterpret_cast<const BYTE*>(javaHome.c_str()),
                       static_cast<DWORD>(javaHome.size() + 1));
    RegCloseKey(key);
}

}  // namespace pellam::test
