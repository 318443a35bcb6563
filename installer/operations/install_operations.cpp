#include "installer/operations/install_operations.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/installer/fpath/path_name.h"
#include "core/installer/fpath/search_places.h"
#include "core/installer/oplog/text_format.h"
#include "installer/dialogs/message_pump.h"
#include "installer/fpath/file_queries.h"
#include "installer/fpath/protected_folders_win32.h"
#include "installer/msgbox/error_box.h"
#include "installer/operations/copy_engine.h"
#include "installer/operations/file_backup.h"
#include "installer/scriptdialogs/dialog_context.h"
#include "installer/txtfile/ini_file_access_win32.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

// DeleteFileA refuses a read-only file, so both deleting functions reset the attributes first when
// one of these is present.
constexpr DWORD kClearedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr int kMaxDirectoryDepth = 128;

// Units of 10 KB as KB, saturated where a large drive would wrap around.
std::int32_t Kilobytes(std::uint32_t units) {
    // Widened before multiplying: 500,000,000 units are 5,000,000,000 KB, which a 32-bit product
    // would wrap. The result is then capped at 2,147,483,647.
    const std::uint64_t kb = static_cast<std::uint64_t>(units) * 10;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(kb, 0x7FFFFFFF));
}

bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// False, reported, for what nothing removes or empties (a drive's root,
// the system's folders), whatever the script says.
bool MayRemove(InstallOperations& operations, const std::string& path) {
    const auto refusal = RemovalRefusalHere(path);
    if (!refusal) return true;
    operations.reportError("%s", refusal->c_str());
    return false;
}

// Empty for a root, for a path PathName rejects, and for a path that is its own directory. The
// empty result ends the recursion in createDirectoryLogged.
std::string ParentOf(const std::string& path) {
    const auto name = PathName::From(path);
    if (!name || isRoot(*name)) return {};
    const std::string parent = directoryOf(*name).text();
    return parent == path ? std::string() : parent;
}

}  // namespace

const char kLogWriteFailed[] = "The log file could not be written";
const char kLogWriteFailedDiskFull[] = "The log file could not be written: the disk is full";

bool DeleteFileUnlogged(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A file that is already gone counts as deleted. A missing directory on the way to it gives
    // another error code and so returns false, unlike in deleteFile.
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    if (attributes & kClearedAttributes) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileA(path.c_str())) return true;
    if (attributes & kClearedAttributes) SetFileAttributesA(path.c_str(), attributes);
    return false;
}

InstallOperations::InstallOperations()
    : writer_(&nullWriter_),
      savedWriter_(&nullWriter_),
      registry_(nullWriter_, *this),
      ini_(nullWriter_, *this),
      groups_(nullWriter_, [this](const std::string& text) { reportFailure(text); }),
      questions_(&dialogQuestions_) {
    groups_.setLogFailureReporter([this] { reportLogFailure(); });
    // INI changes replace the file in one step, which needs the system's
    // own replace on Windows.
    SetIniFileAccess(&Win32IniFileAccess());
}

// Registry, INI and group changes must reach the same log as file changes, so all three helpers
// are switched together. Only one earlier writer is remembered: a second attach before
// restoreWriter loses the first. The writer is held by pointer and must outlive its use here.
void InstallOperations::attachWriter(OpLogWriter& writer) {
    savedWriter_ = writer_;
    writer_ = &writer;
    registry_.setLog(writer);
    ini_.setLog(writer);
    groups_.setWriter(writer);
}

void InstallOperations::restoreWriter() { attachWriter(*savedWriter_); }

void InstallOperations::reportError(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Text beyond 1023 characters is cut off, not written past the buffer.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    reportFailure(text);
}

void InstallOperations::reportFailure(const std::string& message) {
    // Set before the quiet check, so a quiet run can still learn of the failure through
    // errorOccurred.
    errorOccurred_ = 1;
    if (quiet_) return;
    if (errorDisplay_) {
        errorDisplay_(message);
    } else {
        // The message goes in as an argument because a path in it may contain a percent sign.
        ShowErrorBox(nullptr, "%s", message.c_str());
    }
}

void InstallOperations::reportLogFailure() {
    const bool first = !logFailed_;
    logFailed_ = true;
    errorOccurred_ = 1;
    // Said once: what fails after it is the same failure.
    if (first) reportFailure(writer_->lastFailureWasDiskFull() ? kLogWriteFailedDiskFull : kLogWriteFailed);
}

int InstallOperations::createDirectory(const std::string& path) { return createDirectoryLogged(path, 0); }

int InstallOperations::createDirectoryLogged(const std::string& path, int depth) {
    if (win32::IsDirectory(path)) return kDirectoryExisted;
    const std::string parent = ParentOf(path);
    if (!path.empty() && depth < kMaxDirectoryDepth && !parent.empty() && !win32::IsDirectory(parent) &&
        createDirectoryLogged(parent, depth + 1) == kDirectoryFailed)
        return kDirectoryFailed;
    if (path.empty() || path.size() > PathName::kMaxLength || !CreateDirectoryA(path.c_str(), nullptr)) {
        // Someone else may have made it meanwhile; that is not ours to log.
        if (win32::IsDirectory(path)) return kDirectoryExisted;
        reportError("Unable to create directory %s", path.c_str());
        return kDirectoryFailed;
    }
    if (!writer_->logDirCreated(path)) {
        RemoveDirectoryA(path.c_str());
        reportLogFailure();
        return kDirectoryFailed;
    }
    return kDirectoryCreated;
}

bool InstallOperations::removeDirectory(const std::string& path) {
    if (!win32::PathExists(path)) return true;
    return MayRemove(*this, path) && removeEmptyDirectory(path);
}

bool InstallOperations::removeEmptyDirectory(const std::string& path) {
    char current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(sizeof current, current);
    const auto here = PathName::From(length > 0 && length < sizeof current ? current : "");
    const auto target = PathName::From(path);
    if (here && target && sameFile(*here, *target)) {
        // Should the change fail, the removal below fails and says so.
        if (const auto root = rootOf(*target, true)) SetCurrentDirectoryA(root->c_str());
    }
    if (!RemoveDirectoryA(path.c_str())) {
        reportError("Unable to delete file %s", path.c_str());
        return false;
    }
    if (!writer_->logDirRemoved(path)) {
        CreateDirectoryA(path.c_str(), nullptr);
        reportLogFailure();
        return false;
    }
    return true;
}

bool InstallOperations::removeTree(const std::string& path) {
    if (!win32::PathExists(path)) return true;
    return MayRemove(*this, path) && removeTreeBelow(path);
}

bool InstallOperations::removeTreeBelow(const std::string& path) {
    // A junction or a directory's symbolic link goes as itself: what it
    // points at is not the installation's.
    if (IsLink(path)) return removeEmptyDirectory(path);
    WIN32_FIND_DATAA entry;
    const std::string pattern = path + (path.empty() || path.back() == '\\' ? "*.*" : "\\*.*");
    {
        win32::OwnedFind find(FindFirstFileA(pattern.c_str(), &entry));
        if (find.valid()) {
            do {
                const std::string name = entry.cFileName;
                if (name == "." || name == "..") continue;
                const std::string child = path + (path.back() == '\\' ? "" : "\\") + name;
                const bool done = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? removeTreeBelow(child)
                                                                                       : deleteFile(child);
                if (!done) return false;
                Pump().pumpPending();
            } while (FindNextFileA(find.get(), &entry));
        }
    }
    return removeEmptyDirectory(path);
}

bool InstallOperations::deleteFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        reportError("Unable to delete file %s", path.c_str());
        return false;
    }
    if (attributes & kClearedAttributes) {
        if (!SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
            reportError("Unable to delete file %s", path.c_str());
            return false;
        }
        if (!writer_->logAttributesChanged(path, static_cast<std::int32_t>(attributes), FILE_ATTRIBUTE_NORMAL)) {
            SetFileAttributesA(path.c_str(), attributes);
            reportLogFailure();
            return false;
        }
    }
    if (!DeleteFileA(path.c_str())) {
        reportError("Unable to delete file %s", path.c_str());
        return false;
    }
    // A deletion cannot be taken back, nor undone by the uninstaller: a
    // record that did not reach the log only stops the installation.
    if (!writer_->logFileDeleted(path)) {
        reportLogFailure();
        return false;
    }
    return true;
}

bool InstallOperations::moveFile(const std::string& from, const std::string& to) {
    const auto source = PathName::From(from);
    const auto target = PathName::From(to);
    if (source && target && sameFile(*source, *target)) return true;
    if (!win32::PathExists(from)) {
        reportError("%s not found", from.c_str());
        return false;
    }
    // A file already at the destination is set aside, not deleted: undone,
    // the move puts it back.
    std::optional<SetAside> aside;
    if (win32::PathExists(to)) {
        aside = SetAsideLogged(*this, to);
        if (aside->outcome == SetAside::kNotMoved)
            ReportMoveFailure(*this, to, BackupNameFor(to).value_or(to + ".cvbak"), aside->error);
        if (aside->outcome != SetAside::kDone) return false;
    }
    const auto putBack = [&] {
        if (aside) PutBack(*this, to, aside->backup, true);
        return false;
    };
    if (target && createDirectory(directoryOf(*target).text()) == kDirectoryFailed) return putBack();
    bool renamed = true;
    if (!MoveFileA(from.c_str(), to.c_str())) {
        // Another drive: neither the copy nor the deletion is the change, the
        // move is (its record brings the file back).
        renamed = false;
        attachWriter(nullWriter_);
        const bool copied = copyFile(from, to);
        const bool deleted = copied && deleteFile(from);
        restoreWriter();
        if (!copied) return putBack();
        if (!deleted) {
            // The original stays where it was; its copy goes.
            if (!DeleteFileUnlogged(to)) reportError("Unable to delete file %s", to.c_str());
            return putBack();
        }
    }
    if (!writer_->logFileMoved(from, to)) {
        // The file goes back where it came from, and what was there before.
        reportLogFailure();
        const bool back = renamed ? MoveFileA(to.c_str(), from.c_str()) != 0
                                  : CopyFileA(to.c_str(), from.c_str(), TRUE) && DeleteFileUnlogged(to);
        if (!back) {
            ReportMoveFailure(*this, to, from, GetLastError());
            return false;
        }
        return putBack();
    }
    return true;
}

bool InstallOperations::copyFile(const std::string& from, const std::string& to) {
    PlainFileSource source(from);
    ComparisonRule rule(0, 2);
    CreateWriter destination;
    MessageNotifier notifier;
    NoPostStep none;
    CopyJob job(source, rule, destination, notifier, none);
    job.destPath = to;
    job.showErrors = false;
    return RunCopyReported(*this, job);
}

bool InstallOperations::setAttributes(const std::string& path, DWORD attributes) {
    const DWORD current = GetFileAttributesA(path.c_str());
    if (current == INVALID_FILE_ATTRIBUTES) {
        reportError("Unable to get the file attributes of %s", path.c_str());
        return false;
    }
    if (current == attributes) return true;
    if (!SetFileAttributesA(path.c_str(), attributes)) {
        reportError("Unable to set the file attributes of %s", path.c_str());
        return false;
    }
    if (!writer_->logAttributesChanged(path, static_cast<std::int32_t>(current), static_cast<std::int32_t>(attributes))) {
        SetFileAttributesA(path.c_str(), current);
        reportLogFailure();
        return false;
    }
    return true;
}

std::optional<std::uint32_t> InstallOperations::freeSpace(const std::string& path) {
    const auto name = PathName::From(path);
    const auto root = name ? rootOf(*name, true) : std::nullopt;
    const auto units = root ? driveFreeUnits(root->text()) : std::nullopt;
    if (!units) reportError("Unable to get the free space of drive %s", root ? root->c_str() : path.c_str());
    return units;
}

int InstallOperations::checkFreeSpace(const std::string& path, std::uint32_t required) {
    const auto free = freeSpace(path);
    if (!free) return 2;
    if (*free >= required) return 0;
    // The format is the language module's: filled in against the two numbers only.
    const std::string text = FormatText(
        TextOr(91, "There is not enough space on the destination drive.\n%ld KB are needed, %ld KB are free."),
        {Kilobytes(required), Kilobytes(*free)});
    // As every failure: in the error box, or in the unattended log, where
    // no box may wait for a person who is not there.
    reportFailure(text);
    return 1;
}

bool InstallOperations::installFont(const std::string& path) {
    if (AddFontResourceA(path.c_str()) == 0) {
        reportError("Unable to install font");
        return false;
    }
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    if (!writer_->logFontAdded(path)) {
        RemoveFontResourceA(path.c_str());
        SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        reportLogFailure();
        return false;
    }
    return true;
}

bool InstallOperations::registerServer(const std::string& path, bool reg) {
    const char* const failure = reg ? "Unable to register OLE2 server %s" : "Unable to unregister OLE2 server %s";
    const auto name = PathName::From(path);
    const bool program = name && NormalizedPathText(PathParts::Split(path).extension) == ".exe";
    if (program) {
        // Quoted: a path with a blank would otherwise start another program
        // ("C:\Program" for "C:\Program Files\...").
        std::string command = "\"" + path + "\"" + (reg ? " /reg" : " /unreg");
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            reportError(failure, path.c_str());
            return false;
        }
        win32::OwnedHandle processHandle(process.hProcess), threadHandle(process.hThread);
        return true;
    }
    using Entry = HRESULT(STDAPICALLTYPE*)();
    // What the server imports lies beside it, in the product's directory.
    win32::OwnedModule library(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    const auto entry = library.valid() ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(
                                             library.get(), reg ? "DllRegisterServer" : "DllUnregisterServer")))
                                       : nullptr;
    if (!entry || FAILED(entry())) {
        reportError(failure, path.c_str());
        return false;
    }
    if (reg && !writer_->logOleServerRegistered(path)) {
        using Unregister = HRESULT(STDAPICALLTYPE*)();
        if (const auto unregister = reinterpret_cast<Unregister>(
                reinterpret_cast<void*>(GetProcAddress(library.get(), "DllUnregisterServer"))))
            unregister();
        reportLogFailure();
        return false;
    }
    return true;
}

}  // namespace pellam::installer
