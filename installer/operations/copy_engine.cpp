#include "operations/copy_engine.h"

#include <memory>
#include <new>

#include "fpath/file_queries.h"
#include "installer/fpath/path_name.h"
#include "deferredmove/deferred_move.h"
#include "installer/oplog/text_format.h"
#include "operations/install_operations.h"
#include "scriptdialogs/dialog_context.h"

namespace pellam::installer {

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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

// The source's bytes into `path` through the job's writer. On any failure
// what was written is taken away again.
void WriteDirect(InstallOperations& operations, CopyJob& job, const std::string& path) {
    job.result = CopyJob::kFailed;
    if (!job.source.open()) return;
    struct SourceCloser {
        CopySource& source;
        ~SourceCloser() { source.close(); }
    } closer{job.source};
    const int blockKb = CopyBlockKb(job.source.preferredBlockKb());
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[static_cast<std::size_t>(blockKb) * 1024]);
    if (!buffer) {
        operations.reportError("Out of memory");
        return;
    }
    if (!job.destination.open(path)) return;
    int outcome = CopyJob::kFailed;
    for (;;) {
        const int count = job.source.read(buffer.get(), blockKb * 1024);
        if (count < 0) break;
        if (count == 0) {
            outcome = CopyJob::kCopied;
            break;
        }
        if (!job.destination.write(buffer.get(), static_cast<DWORD>(count))) break;
        if (!job.notifier.progress(count / 1024)) {
            outcome = CopyJob::kCancelled;
            break;
        }
    }
    // A write the system held back can still fail at the close.
    if (!job.destination.close() && outcome == CopyJob::kCopied) outcome = CopyJob::kFailed;
    if (outcome == CopyJob::kCopied && job.setTimeStamp) {
        const auto name = PathName::From(path);
        if (!name || !setFileTime(*name, job.fileTime)) {
            operations.reportError("Unable to set the time stamp of %s", path.c_str());
            outcome = CopyJob::kFailed;
        }
    }
    if (outcome != CopyJob::kCopied) {
        job.destination.discard(path);
        job.result = outcome;
        return;
    }
    job.result = CopyJob::kCopied;
}

void Defer(InstallOperations& operations, CopyJob& job) {
    if (!ReplaceAtRestart(job.tempPath, job.destPath)) {
        DeleteFileUnlogged(job.tempPath);
        job.result = CopyJob::kFailed;
        return;
    }
    job.deferredToRestart = true;
    job.result = CopyJob::kCopied;
    // The waiting content is the installation's until the restart gives it
    // the destination's name: undone before then, it goes as well, or it
    // keeps the directory from being removed.
    operations.writer().logFileCreated(job.tempPath);
    job.destination.complete(operations, job.destPath);
}

// The complete new content in the temporary file replaces the destination,
// now or, while the destination is in use, at the next restart.
void Replace(InstallOperations& operations, CopyJob& job) {
    std::optional<InUseDecision> decision;
    for (;;) {
        if (!FileInUse(job.destPath) && DeleteFileUnlogged(job.destPath) &&
            MoveFileA(job.tempPath.c_str(), job.destPath.c_str())) {
            job.viaTemp = false;
            job.result = CopyJob::kCopied;
            job.destination.complete(operations, job.destPath);
            return;
        }
        if (!decision) decision = operations.questions().destinationInUse(job.destPath);
        if (*decision == InUseDecision::Defer) return Defer(operations, job);
        if (*decision == InUseDecision::Fail) {
            DeleteFileUnlogged(job.tempPath);
            job.result = CopyJob::kFailed;
            return;
        }
        if (job.inUseMode == CopyJob::kDefer) return Defer(operations, job);
        const std::string format = InUseMessageFormat(
            TextOr(131, "The file %s is in use."), TextOr(132, "Close the program that uses it and choose Retry,"),
            job.inUseMode == CopyJob::kAskOrFail ? TextOr(134, "or Cancel to stop the installation.")
                                                 : TextOr(133, "or Cancel to replace it when Windows restarts."));
        if (operations.questions().retryInUse(FormatText(format, {job.destPath}))) continue;
        if (job.inUseMode == CopyJob::kAskOrFail) {
            DeleteFileUnlogged(job.tempPath);
            job.result = CopyJob::kFailed;
            return;
        }
        return Defer(operations, job);
    }
}

}  // namespace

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
    bool exists = Exists(job.destPath);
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
            exists = Exists(job.destPath);
        }
    } else if (job.destination.writesInPlace()) {
        // The new bytes would have to be judged before they join the file.
        ReportCompareFailure(operations);
        return;
    }

    if (!exists || job.destination.writesInPlace()) {
        WriteDirect(operations, job, job.destPath);
        if (job.result == CopyJob::kCopied) job.destination.complete(operations, job.destPath);
        return;
    }

    // An existing destination stays whole until the new content is complete.
    const auto temp = uniqueName(directoryOf(*destination), "tmp");
    if (!temp) return;
    job.tempPath = temp->text();
    job.viaTemp = true;
    WriteDirect(operations, job, job.tempPath);
    if (job.result != CopyJob::kCopied) return;
    if (decideLater && Ask(operations, job, job.tempPath) != CopyDecision::Copy) {
        DeleteFileUnlogged(job.tempPath);
        return;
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
    job.postStep.run(operations, job);
    return job.result == CopyJob::kCopied || job.result == CopyJob::kNotCopied;
}

}  // namespace pellam::installer
