#include "tests/wedgec/wedgec_support.h"

#include <windows.h>

namespace pellam::wedgec::test {

namespace {
std::string Built(const char* relative) { return pellam::test::BuildDirectory() + relative; }
}  // namespace

std::string TargetsDirectory() { return Built("\\wedge\\cygwin-targets"); }
std::string StandinDirectory() { return Built("\\wedge\\cygwin-standin"); }
std::string FaultsDirectory() { return Built("\\wedge\\wedgec-faults"); }

std::string InBlock(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string CygwinBlock(const std::vector<std::string>& directories, const std::string& entries) {
    std::string block = "PATH\\p";
    for (const auto& directory : directories) block += InBlock(directory) + ";";
    return block + InBlock(StandinDirectory()) + ";\\n" + entries + "\\e";
}

std::string TargetBlock(const std::string& entries) { return CygwinBlock({TargetsDirectory()}, entries); }

std::string UnixPath(const std::string& windowsPath) {
    using Convert = char*(CDECL*)(const WCHAR*);
    // Looked up at run time because only Wine's kernel32 exports it; elsewhere the result is
    // empty.
    auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return "";
    WCHAR wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH)) return "";
    char* unixPath = convert(wide);
    if (!unixPath) return "";
    std::string result = unixPath;
    // Wine allocates the name on the process heap, so it is copied, then freed there.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

std::string CopyHostProgram(const std::string& unixPath, const std::string& directory, const std::string& name) {
    std::string from = "Z:" + unixPath;
    for (char& c : from)
        if (c == '/') c = '\\';
    std::string to = directory + "\\" + name + ".exe";
    EXPECT_TRUE(pellam::test::CopyWholeFile(from, to)) << from;
    return to;
}

char UnixProcessState(long pid) {
    std::string stat = pellam::test::ReadWholeFile("Z:\\proc\\" + std::to_string(pid) + "\\stat");
    // The program name may itself hold parentheses, so the last one counts: in "7 (a) b) S 1" it
    // is at index 7 and the state S at 9.
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return 0;
    return stat[close + 2];
}

// A zombie has ended; in a container nobody may reap it.
bool UnixProcessAlive(long pid) {
    char state = UnixProcessState(pid);
    return state != 0 && state != 'Z';
}

}  // namespace pellam::wedgec::test
