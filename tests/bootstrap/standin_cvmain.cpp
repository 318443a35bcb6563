// A stand-in for cvmain.exe as the bootstrap starts it. With "cvmain.ini"
// in its directory it reads the control file and does what the words of
// its "cmdl" say:
//   report=<file>       writes what it found (keys, its directory, its working
//                       directory, the files beside it) into <file>
//   r=<n>               writes the result n into the control file
//   crash               ends without a result, as a crash does
//   rollback=<program>  writes the installer's rollback order for <program>
//                       into "cvmove.ini" in the Windows directory and r=6
//   bad-order           writes an order that is no rollback, and r=6
// Without the control file it stands for the uninstaller: it writes
// "uninstalled.txt" beside itself.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Directory(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::string Entry(const std::string& file, const char* key) {
    char value[1024] = {};
    const DWORD length = GetPrivateProfileStringA("x", key, "<absent>", value, sizeof value, file.c_str());
    return std::string(value, length);
}

void WriteText(const std::string& path, const std::string& text) {
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

std::string FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

void WriteOrder(const std::string& from, const char* start) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string order = std::string(windows) + "\\cvmove.ini";
    WritePrivateProfileStringA("x", "f", from.c_str(), order.c_str());
    WritePrivateProfileStringA("x", "t", "", order.c_str());
    WritePrivateProfileStringA("x", "x", start, order.c_str());
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string directory = Directory(self);
    const std::string control = directory + "\\cvmain.ini";
    if (GetFileAttributesA(control.c_str()) == INVALID_FILE_ATTRIBUTES) {
        WriteText(directory + "\\uninstalled.txt", GetCommandLineA());
        return 0;
    }
    const std::string arguments = Entry(control, "cmdl");
    std::istringstream words(arguments);
    for (std::string word; words >> word;) {
        if (word.rfind("report=", 0) == 0) {
            char cwd[MAX_PATH] = {};
            GetCurrentDirectoryA(MAX_PATH, cwd);
            WriteText(word.substr(7), "p=" + Entry(control, "p") + "\nsz=" + Entry(control, "sz") +
                                          "\ncmdl=" + arguments + "\ndir=" + directory + "\ncwd=" + cwd +
                                          "\nfiles=" + FilesIn(directory) + "\n");
        } else if (word.rfind("r=", 0) == 0) {
            WritePrivateProfileStringA("x", "r", word.substr(2).c_str(), control.c_str());
        } else if (word == "crash") {
            ExitProcess(0xC0000005);
        } else if (word.rfind("rollback=", 0) == 0) {
            WriteOrder(word.substr(9), "1");
            WritePrivateProfileStringA("x", "r", "6", control.c_str());
        } else if (word == "bad-order") {
            WriteOrder(directory + "\\cvmain.exe", "0");
            WritePrivateProfileStringA("x", "r", "6", control.c_str());
        }
    }
    return 0;
}
