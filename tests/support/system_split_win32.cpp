#include "tests/support/system_split.h"

#include <windows.h>

#include <shellapi.h>

namespace pellam::test {

// CommandLineToArgvW treats its first word as a program name, so a dummy one
// goes first.
std::vector<std::string> SystemSplitCommandLine(const std::string& arguments) {
    std::string full = "prog " + arguments;
    std::wstring wide(full.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n - 1 : 0);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &argc);
    std::vector<std::string> result;
    for (int i = 1; i < argc; ++i) {
        char buffer[1024];
        WideCharToMultiByte(CP_ACP, 0, argv[i], -1, buffer, sizeof buffer, nullptr, nullptr);
        result.push_back(buffer);
    }
    LocalFree(argv);
    return result;
}

}  // namespace pellam::test
