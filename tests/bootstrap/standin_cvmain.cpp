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
// Started with "/rollback" (the bootstrap's undo after r=1), it does none of
// that but answers as these words of "cmdl" say:
//   undo-report=<file>  writes its arguments, directory and working directory
//                       into <file>
//   undo-exit=<n>       ends with exit status n (else 0)
// Without the control file it stands for the uninstaller: it writes its
// arguments and working directory into "uninstalled.txt" beside itself and
// ends with the exit status that "uninstall-exit.txt" beside it holds (else
// 0).

#include <windows.h>

#include <cstdlib>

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

// The command line after the program's own (quoted) path.
std::string Arguments() {
    std::string text = GetCommandLineA();
    const std::size_t end = text[0] == '"' ? text.find('"', 1) : text.find(' ');
    if (end == std::string::npos) return std::string();
    const std::size_t start = text.find_first_not_of(' ', end + 1);
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::string WorkingDirectory() {
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    return cwd;
}

std::string ReadText(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

int Undo(const std::string& control, const std::string& directory) {
    int status = 0;
    std::istringstream words(Entry(control, "cmdl"));
    for (std::string word; words >> word;) {
        if (word.rfind("undo-report=", 0) == 0) {
            WriteText(word.substr(12), "args=" + Arguments() + "\ndir=" + directory + "\ncwd=" + WorkingDirectory() +
                                           "\nr=" + Entry(control, "r") + "\n");
        } else if (word.rfind("undo-exit=", 0) == 0) {
            status = std::atoi(word.substr(10).c_str());
        }
    }
    return status;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string directory = Directory(self);
    const std::string control = directory + "\\cvmain.ini";
    if (GetFileAttributesA(control.c_str()) == INVALID_FILE_ATTRIBUTES) {
        WriteText(directory + "\\uninstalled.txt", "args=" + Arguments() + "\ncwd=" + WorkingDirectory() + "\n");
        return std::atoi(ReadText(directory + "\\uninstall-exit.txt").c_str());
    }
    if (Arguments().rfind("/rollback", 0) == 0) return Undo(control, directory);
    const std::string arguments = Entry(control, "cmdl");
    std::istringstream words(arguments);
    for (std::string word; words >> word;) {
        if (word.rfind("report=", 0) == 0) {
            WriteText(word.substr(7), "p=" + Entry(control, "p") + "\nsz=" + Entry(control, "sz") +
                                          "\ncmdl=" + arguments + "\nunattended=" + Entry(control, "unattended") +
                                          "\nanswers=" + Entry(control, "answers") + "\nlog=" +
                                          Entry(control, "log") + "\ndir=" + directory +
                                          "\ncwd=" + WorkingDirectory() + "\nfiles=" + FilesIn(directory) + "\n");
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
