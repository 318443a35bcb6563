#include "dialog_driver.h"

#include "test_files.h"

#include <shlwapi.h>

#include <thread>

namespace pellam::test {

namespace {

using Clock = std::chrono::steady_clock;

struct Search {
    DWORD pid;
    const std::string* title;
    HWND found;
};

BOOL CALLBACK FindDialogOfProcess(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->pid || !IsWindowVisible(window)) return TRUE;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) != "#32770") return TRUE;
    if (WindowText(window) != *search->title) return TRUE;
    search->found = window;
    return FALSE;
}

BOOL CALLBACK CollectStaticText(HWND window, LPARAM parameter) {
    auto* text = reinterpret_cast<std::string*>(parameter);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0) {
        std::string t = WindowText(window);
        if (!t.empty()) {
            if (!text->empty()) *text += "\n";
            *text += t;
        }
    }
    return TRUE;
}

}  // namespace

HWND WaitForDialog(DWORD pid, const std::string& title, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        Search search{pid, &title, nullptr};
        EnumWindows(&FindDialogOfProcess, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (Clock::now() > end) return nullptr;
        SleepMilliseconds(20);
    }
}

bool WindowGone(HWND window, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (Clock::now() > end) return false;
        SleepMilliseconds(20);
    }
    return true;
}

std::string WindowText(HWND window) {
    LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(got));
    return text;
}

std::string ControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

bool IsChecked(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::vector<std::string> ComboItems(HWND dialog, int id) {
    // Wine hands list texts to another process as UTF-16 whatever the
    // message's character set: ask in UTF-16, with room to spare, and convert.
    std::vector<std::string> items;
    HWND combo = GetDlgItem(dialog, id);
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
        if (length < 0) length = 0;
        std::vector<wchar_t> wide(static_cast<size_t>(length) * 2 + 16, L'\0');
        LRESULT got = SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide.data()));
        if (got < 0) got = 0;
        int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(got), nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<size_t>(bytes), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(got), text.data(), bytes, nullptr, nullptr);
        items.push_back(text);
    }
    return items;
}

int ComboSelection(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

void SetControlText(HWND dialog, int id, const std::string& text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void SetChecked(HWND dialog, int id, bool checked) {
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void SelectComboItem(HWND dialog, int id, int index) { SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0); }

void PressButton(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

std::string MessageBoxText(HWND box) {
    std::string text;
    EnumChildWindows(box, &CollectStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
}

namespace {
// The demo runs these tests against an installed tree instead of the build tree.
std::string ExecutableOverride(const char* variable) {
    char value[MAX_PATH * 2] = {};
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
    if (!dialog_ && child_) dialog_ = WaitForDialog(pid(), "Pellam JVM Settings", std::chrono::seconds(20));
    return dialog_;
}

HWND ConfigureRun::messageBox(std::chrono::milliseconds timeout) {
    return child_ ? WaitForDialog(pid(), "configure", timeout) : nullptr;
}

std::optional<int> ConfigureRun::waitForExit(std::chrono::milliseconds timeout) {
    if (!child_) return std::nullopt;
    auto code = child_->waitForExit(timeout);
    if (!code) child_->kill();
    return code;
}

// ------------------------------------------------------------- registry

RegistryFixture::RegistryFixture() { Clear(); }
RegistryFixture::~RegistryFixture() { Clear(); }

void RegistryFixture::Clear() {
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\VANTOR");
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\JavaSoft");
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\IBM");
}

void RegistryFixture::setUserValue(const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VANTOR\\PELLAM", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

std::optional<std::string> RegistryFixture::userValue(const std::string& name) const {
    char buffer[4096] = {};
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
