#include "installer/operations/copy_engine.h"

#include <memory>
#include <new>

#include "core/installer/fpath/path_name.h"
#include "core/installer/oplog/text_format.h"
#include "installer/deferredmove/deferred_move.h"
#include "installer/fpath/file_queries.h"
#include "installer/operations/file_backup.h"
#include "installer/operations/install_operations.h"
#include "installer/scriptdialogs/dialog_context.h"
#include "platform/win32/move_file_ex.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

std::string Formatted(int number, const char* english, const std::string& path) {
    return FormatText(TextOr(number, english), {path});
}

void ReportCompareFailure(InstallOperations& operations) { operations.reportError("Unable to compare the files"); }

// Whether the rule lets the copy go ahead: Copy, Skip (result 1) or Error
// (reported, result 2).
CopyDecision Ask(InstallOperations& operations, CopyJob& job, const std::string& newFile) {
    const CopyDecision decision = DecideCopy(job.rule.answer(operations, job, newFile), job.rule.selector());
    if (decision == CopyDecision::Skip) job.result = CopyJob::kNotCopied;
    if (decision == CopyDecision::Error) ReportCompareFailure(operations);
    return decision;
}

// The copy's time stamp as the file system keeps it.
bool StampTime(const SYSTEMTIME& localTime, FILETIME& stamp) {
    FILETIME local;
    return SystemTimeToFileTime(&localTime, &local) && LocalFileTimeToFileTime(&local, &stamp);
}

// The source's bytes into `path` through the job's writer, its record on
// the log before the first of them. On any failure what was written is
// taken away again.
void WriteDirect(InstallOperations& operations, CopyJob& job, const std::string& path) {
    job.result = CopyJob::kFailed;
    if (!job.source.open()) return;
    struct SourceCloser {
        CopySource& source;
        ~SourceCloser() { source.close(); }
    } closer{job.source};
    const int blockKb = CopyBlockKb(job.source.preferredBlockKb());
    unsigned char* const buffer = CopyBuffer();
    if (!buffer || blockKb > kCopyBufferKb) {
        operations.reportError("Out of memory");
        return;
    }
    if (!job.destination.recordAhead(operations, path)) {
        operations.reportLogFailure();
        return;
    }
    if (!job.destination.open(path)) return;
    int outcome = CopyJob::kFailed;
    for (;;) {
        const int count = job.source.read(buffer, blockKb * 1024);
        if (count < 0) break;
        if (count == 0) {
            outcome = CopyJob::kCopied;
            break;
        }
        if (!job.destination.write(buffer, static_cast<DWORD>(count))) break;
        if (!job.notifier.progress(count / 1024)) {
            outcome = CopyJob::kCancelled;
            break;
        }
    }
    // The time goes on the handle the bytes went through, after the last of
    // them: the file is not opened again for it.
    if (outcome == CopyJob::kCopied && !job.destination.flush()) outcome = CopyJob::kFailed;
    if (outcome == CopyJob::kCopied && job.setTimeStamp) {
        FILETIME stamp;
        if (!StampTime(job.fileTime, stamp) || !job.destination.stamp(stamp)) {
            operations.reportError("Unable to set the time stamp of %s", path.c_str());
            outcome = CopyJob::kFailed;
        }
    }
    // A write the system held back can still fail at the close.
    if (!job.destination.close() && outcome == CopyJob::kCopied) outcome = CopyJob::kFailed;
    if (outcome != CopyJob::kCopied) {
        if (!job.destination.discard(path)) operations.reportError("Unable to delete file %s", path.c_str());
        job.result = outcome;
        return;
    }
    job.result = CopyJob::kCopied;
}

// The temporary file goes, its content not wanted.
void DropTemporary(InstallOperations& operations, CopyJob& job) {
    if (!DeleteFileUnlogged(job.tempPath)) operations.reportError("Unable to delete file %s", job.tempPath.c_str());
    job.viaTemp = false;
}

void Fail(InstallOperations& operations, CopyJob& job) {
    DropTemporary(operations, job);
    job.result = CopyJob::kFailed;
}

void ReportWithReason(InstallOperations& operations, const char* format, const std::string& path, DWORD error) {
    operations.reportError(format, path.c_str(), ReasonText(error).c_str());
}

// Whether the file a copy replaces is kept as its backup: not for a shared
// file that was there (its count decides over it), nor where nothing is
// logged (the uninstaller's own files), since no record would put it back.
bool KeepsBackups(InstallOperations& operations, const CopyJob& job) {
    return !job.postStep.countsShares(job.destPath) && dynamic_cast<NullOpLogWriter*>(&operations.writer()) == nullptr;
}

// The destination keeps its old content until the next restart, when the
// temporary file takes its name. The old content is kept as its backup now,
// since the restart's move leaves nothing of it.
void Defer(InstallOperations& operations, CopyJob& job) {
    if (KeepsBackups(operations, job)) {
        const SetAside aside = CopyAsideLogged(operations, job.destPath);
        if (aside.outcome == SetAside::kNotMoved)
            ReportWithReason(operations, "Unable to back up %s: %s", job.destPath, aside.error);
        if (aside.outcome != SetAside::kDone) return Fail(operations, job);
    }
    // The waiting content keeps the record it got before it was written:
    // undone before the restart, it goes as well, or it keeps the directory
    // from being removed. The destination itself gets no record of its
    // creation: until the restart it is the old file.
    if (!ReplaceAtRestart(job.tempPath, job.destPath)) {
        ReportWithReason(operations, "Unable to replace %s when Windows restarts: %s", job.destPath, GetLastError());
        return Fail(operations, job);
    }
    job.deferredToRestart = true;
    job.result = CopyJob::kCopied;
}

// The destination is set aside (`aside`; not done: there was none): the
// temporary file takes its name in one rename, or the original is put back.
void PutInPlace(InstallOperations& operations, CopyJob& job, const SetAside& aside, bool logged) {
    const bool setAside = aside.outcome == SetAside::kDone;
    if (!MoveFileA(job.tempPath.c_str(), job.destPath.c_str())) {
        const DWORD error = GetLastError();
        if (setAside) PutBack(operations, job.destPath, aside.backup, logged);
        ReportMoveFailure(operations, job.tempPath, job.destPath, error);
        return Fail(operations, job);
    }
    job.viaTemp = false;
    if (!logged && setAside) {
        // A shared file others count: the old version is not kept. One in
        // use goes at the restart.
        if (!DeleteFileUnlogged(aside.backup) &&
            !win32::MoveFileExIfPresent(aside.backup.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
            operations.reportError("Unable to delete file %s", aside.backup.c_str());
        job.result = CopyJob::kCopied;
        return;
    }
    if (!job.destination.complete(operations, job.destPath)) {
        // The new file goes again and the original comes back.
        operations.reportLogFailure();
        if (!DeleteFileUnlogged(job.destPath))
            operations.reportError("Unable to delete file %s", job.destPath.c_str());
        else if (setAside && !MoveFileA(aside.backup.c_str(), job.destPath.c_str()))
            ReportMoveFailure(operations, aside.backup, job.destPath, GetLastError());
        job.result = CopyJob::kFailed;
        return;
    }
    job.result = CopyJob::kCopied;
}

// The complete new content in the temporary file replaces the destination:
// now, with the old file set aside as its backup (a file in use too, where
// the system lets it be renamed), or at the next restart.
void Replace(InstallOperations& operations, CopyJob& job) {
    const bool logged = KeepsBackups(operations, job);
    std::optional<InUseDecision> decision;
    static const bool windows95Family = RunsOnWindows95Family();
    for (;;) {
        // The Windows 95 family cannot rename a file in use; elsewhere the
        // rename itself is the test, and the lookup is only asked why it
        // was refused.
        const bool inUseFirst = windows95Family && FileInUse(job.destPath);
        if (!inUseFirst) {
            const SetAside aside = logged ? SetAsideLogged(operations, job.destPath) : SetAsideUnlogged(job.destPath);
            if (aside.outcome == SetAside::kLogFailed) return Fail(operations, job);
            if (aside.outcome == SetAside::kDone) return PutInPlace(operations, job, aside, logged);
            if (!FileInUse(job.destPath)) {
                // Not in use: saying so would send the user to look for a
                // program that is not there.
                const auto backup = BackupNameFor(job.destPath);
                ReportMoveFailure(operations, job.destPath, backup.value_or(job.destPath + ".cvbak"), aside.error);
                return Fail(operations, job);
            }
        }
        if (!decision) decision = operations.questions().destinationInUse(job.destPath);
        if (*decision == InUseDecision::Defer) return Defer(operations, job);
        if (*decision == InUseDecision::Fail) return Fail(operations, job);
        if (job.inUseMode == CopyJob::kDefer) return Defer(operations, job);
        const std::string format = InUseMessageFormat(
            TextOr(131, "The file %s is in use."), TextOr(132, "Close the program that uses it and choose Retry,"),
            job.inUseMode == CopyJob::kAskOrFail ? TextOr(134, "or Cancel to stop the installation.")
                                                 : TextOr(133, "or Cancel to replace it when Windows restarts."));
        if (operations.questions().retryInUse(FormatText(format, {job.destPath}))) continue;
        if (job.inUseMode == CopyJob::kAskOrFail) return Fail(operations, job);
        return Defer(operations, job);
    }
}

}  // namespace

unsigned char* CopyBuffer() {
    static const std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyBufferKb * 1024]);
    return buffer.get();
}

bool FileInUse(const std::string& path) {
    const auto name = PathName::From(path);
    if (!name) return false;
    std::string directory = directoryOf(*name).text();
    std::string file = fileNameOf(*name).text();
    char current[MAX_PATH] = {}, destination[MAX_PATH] = {};
    UINT currentLength = sizeof current, destinationLength = sizeof destination;
    const DWORD flags = VerFindFileA(0, file.data(), nullptr, directory.data(), current, &currentLength,
                                     destination, &destinationLength);
    if (flags & VFF_FILEINUSE) return true;
    // Wine's lookup never reports a file in use; a file another program
    // holds open refuses to be opened without sharing.
    win32::OwnedHandle probe(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

void RunCopy(InstallOperations& operations, CopyJob& job) {
    job.result = CopyJob::kFailed;
    job.viaTemp = false;
    job.deferredToRestart = false;
    auto destination = PathName::From(job.destPath);
    if (!destination || operations.createDirectory(directoryOf(*destination).text()) ==
                            InstallOperations::kDirectoryFailed)
        return;

    // Asking Wine whether a name is missing reads the whole directory, so
    // it is asked once unless the destination changes.
    bool exists = win32::PathExists(job.destPath);
    const bool decideLater = exists && job.rule.needsNewFile(job.source);
    if (!decideLater) {
        const std::string asked = job.destPath;
        if (Ask(operations, job, job.source.plainFile().value_or(std::string())) != CopyDecision::Copy) return;
        if (job.destPath != asked) {
            // The user named another destination for the new version.
            destination = PathName::From(job.destPath);
            if (!destination || operations.createDirectory(directoryOf(*destination).text()) ==
                                    InstallOperations::kDirectoryFailed)
                return;
            exists = win32::PathExists(job.destPath);
        }
    } else if (job.destination.writesInPlace()) {
        // The new bytes would have to be judged before they join the file.
        ReportCompareFailure(operations);
        return;
    }

    if (!exists || job.destination.writesInPlace()) return WriteDirect(operations, job, job.destPath);

    // A directory of that name is no file to replace or to set aside.
    if (win32::IsDirectory(job.destPath)) {
        operations.reportError("Unable to create file %s", job.destPath.c_str());
        return;
    }
    // An existing destination stays whole until the new content is complete.
    // The temporary file's record goes to the log before it is created; once
    // the file has taken the destination's name, undoing that record finds
    // nothing left to delete.
    const auto temp = uniqueName(directoryOf(*destination), "tmp");
    if (!temp) return;
    job.tempPath = temp->text();
    job.viaTemp = true;
    WriteDirect(operations, job, job.tempPath);
    if (job.result != CopyJob::kCopied) return;
    if (decideLater) {
        const std::string asked = job.destPath;
        const CopyDecision decision = Ask(operations, job, job.tempPath);
        if (decision == CopyDecision::Error) return Fail(operations, job);
        if (decision == CopyDecision::Skip) return DropTemporary(operations, job);
        if (job.destPath != asked) {
            // The user named another destination for the new version.
            destination = PathName::From(job.destPath);
            if (!destination || operations.createDirectory(directoryOf(*destination).text()) ==
                                    InstallOperations::kDirectoryFailed)
                return Fail(operations, job);
            if (!win32::PathExists(job.destPath)) return PutInPlace(operations, job, SetAside{}, true);
        }
    }
    Replace(operations, job);
}

bool RunCopyReported(InstallOperations& operations, CopyJob& job) {
    job.notifier.begin(job);
    for (;;) {
        RunCopy(operations, job);
        if (job.result == CopyJob::kFailed && job.cancelRequested && *job.cancelRequested)
            job.result = CopyJob::kCancelled;
        if (job.result != CopyJob::kFailed) break;
        std::string message = Formatted(135, "The file %s could not be copied.", job.destPath);
        // A medium that let the copy down is named with what is wrong with it.
        if (const std::string why = job.source.failure(); !why.empty()) message += "\n\n" + why;
        if (!job.showErrors) {
            operations.reportFailure(message);
            break;
        }
        if (!operations.questions().retryFailedCopy(message)) {
            operations.flagError();
            break;
        }
    }
    // A step that failed has said why; the copy does not count as done.
    const bool stepDone = job.postStep.run(operations, job);
    return stepDone && (job.result == CopyJob::kCopied || job.result == CopyJob::kNotCopied);
}

}  // namespace pellam::installer
