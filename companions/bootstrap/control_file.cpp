/*
 * Exchanges values with cvmain through section "x" of a profile file. WriteControlFile checks the
 * request first, then deletes any old file and writes the keys, so a refused request leaves an
 * existing file untouched. After cvmain has ended, ReadResult takes its code from key "r" of the
 * same file.
 */
#include "companions/bootstrap/control_file.h"

#include <windows.h>

#include <cstdlib>

#include "platform/win32/system_error.h"

namespace pellam::bootstrap {

namespace {

// An empty answers path leaves its key out and still counts as success; the log path is written in
// every case.
bool WriteUnattendedKeys(const std::string& path, const ControlRequest& request) {
    return WritePrivateProfileStringA("x", "unattended", "1", path.c_str()) &&
           (request.answersPath.empty() ||
            WritePrivateProfileStringA("x", "answers", request.answersPath.c_str(), path.c_str())) &&
           WritePrivateProfileStringA("x", "log", request.logPath.c_str(), path.c_str());
}

}  // namespace

bool WriteControlFile(const std::string& path, const ControlRequest& request, std::string& problem) {
    if (request.sourcePath.empty() || request.sourcePath.size() > kSourcePathMaxLength) {
        problem = "The setup program's path \"" + request.sourcePath + "\" is longer than " +
                  std::to_string(kSourcePathMaxLength) + " characters.";
        return false;
    }
    if (request.arguments.size() > kArgumentsMaxLength) {
        problem = "The command line's arguments are longer than " + std::to_string(kArgumentsMaxLength) +
                  " characters.";
        return false;
    }
    for (const std::string* unattendedPath : {&request.answersPath, &request.logPath}) {
        if (unattendedPath->size() > kUnattendedPathMaxLength) {
            problem = "The path \"" + *unattendedPath + "\" is longer than " +
                      std::to_string(kUnattendedPathMaxLength) + " characters.";
            return false;
        }
    }
    // The caller's FileSize gives 0 when it finds no directory entry for the program.
    if (request.size == 0) {
        problem = "The setup program's size cannot be determined.";
        return false;
    }
    // A fresh file: nothing of an earlier run may be taken for this one's
    // (an old result would be read as this installation's).
    if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        // The code is saved before the message is built, since later calls may replace the last
        // error.
        const DWORD code = GetLastError();
        problem = path + " cannot be replaced: error " + std::to_string(code) + ", " +
                  win32::SystemErrorTextTrimmed(code) + ".";
        return false;
    }
    const std::string size = std::to_string(request.size);
    // Reading a profile value drops one pair of quotes around it; arguments
    // such as "C:\my dir" get a pair to spare so that they arrive whole.
    const std::string& arguments = request.arguments;
    // For example, "C:\my dir" is stored as ""C:\my dir"" and loses only the outer pair on
    // reading. Arguments such as "C:\my dir" /x end in another character than they begin with and
    // are stored unchanged, as is a lone quote.
    const bool enclosed = arguments.size() >= 2 && (arguments.front() == '"' || arguments.front() == '\'') &&
                          arguments.back() == arguments.front();
    const std::string stored = enclosed ? "\"" + arguments + "\"" : arguments;
    // `path` has to be a full one: the profile functions look for a bare file name in the Windows
    // directory.
    if (!WritePrivateProfileStringA("x", "p", request.sourcePath.c_str(), path.c_str()) ||
        !WritePrivateProfileStringA("x", "sz", size.c_str(), path.c_str()) ||
        !WritePrivateProfileStringA("x", "cmdl", stored.c_str(), path.c_str()) ||
        (request.unattended && !WriteUnattendedKeys(path, request))) {
        problem = path + " cannot be written.";
        return false;
    }
    return true;
}

// With nothing returned, `written` tells the caller which case it is: empty for a missing file,
// key or value, otherwise the text that was refused.
std::optional<int> ReadResult(const std::string& path, std::string& written) {
    char value[64] = {};
    const DWORD length = GetPrivateProfileStringA("x", "r", "", value, sizeof value, path.c_str());
    written.assign(value, length);
    // Nine digits at most keep the number within int, so atoi cannot overflow: 999999999 passes,
    // while 1000000000 and "-1" are refused.
    if (written.empty() || written.size() > 9 || written.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::atoi(written.c_str());
}

}  // namespace pellam::bootstrap
