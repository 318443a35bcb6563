#include "installer/operations/file_events.h"

#include <memory>

#include "core/installer/copyrules/copy_rules.h"
#include "core/installer/fpath/path_name.h"
#include "core/installer/media/package_names.h"
#include "core/installer/media/size_trailer.h"
#include "installer/fpath/file_queries.h"
#include "installer/operations/checked_source.h"
#include "installer/operations/copy_engine.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

SYSTEMTIME ToSystemTime(const PortableDate& date) {
    // The weekday and the milliseconds have no counterpart set here and stay zero.
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(date.year);
    time.wMonth = static_cast<WORD>(date.month);
    time.wDay = static_cast<WORD>(date.day);
    time.wHour = static_cast<WORD>(date.hour);
    time.wMinute = static_cast<WORD>(date.minute);
    time.wSecond = static_cast<WORD>(date.second);
    return time;
}

// What one file of the event needs besides its source.
struct FileCopy {
    // The path the event asks for. The user may choose another during a version conflict, but that
    // changes the job's destPath and not this one.
    std::string destination;
    std::unique_ptr<CopySource> source;
    // The size of what will be written: the unpacked size when the file is unpacked, the stored
    // size otherwise, and 0 when a plain source's size can't be found.
    std::uint32_t bytes = 0;
    bool decompressing = false;
    bool setTimeStamp = false;
    // Applied only when setTimeStamp is true.
    SYSTEMTIME time = {};
};

bool CopyOne(InstallOperations& operations, const CopyFilesRequest& request, CopyFilesContext& context,
             FileCopy& file, bool packaged) {
    const auto& event = request.event;
    const auto selector = SelectorOfVersionRule(event.versionRule);
    ComparisonRule rule(event.overwriteRule, selector.value_or(-1));
    rule.productHigh = context.productHigh;
    rule.productLow = context.productLow;
    CreateWriter create;
    AppendWriter append;
    DestinationWriter& writer = event.writeMode == 1 ? static_cast<DestinationWriter&>(append) : create;
    MessageNotifier messages;
    static const int kNever = 0;
    std::unique_ptr<ProgressNotifier> progress;
    if (packaged && context.progress)
        progress = std::make_unique<ProgressNotifier>(*context.progress,
                                                      context.cancelRequested ? *context.cancelRequested : kNever,
                                                      file.decompressing, request.statusText);
    CopyNotifier& notifier = progress ? static_cast<CopyNotifier&>(*progress) : messages;
    NoPostStep none;
    VersionRecordStep version(context.productHigh, context.productLow);
    SharedCountStep shared;
    PostCopyStep& post = event.sharedFile ? static_cast<PostCopyStep&>(shared)
                                          : (event.overwriteRule == 4 ? static_cast<PostCopyStep&>(version) : none);

    const DWORD started = GetTickCount();
    for (;;) {
        CopyJob job(*file.source, rule, writer, notifier, post);
        job.destPath = file.destination;
        job.inUseMode = event.inUseMode;
        job.setTimeStamp = file.setTimeStamp;
        job.fileTime = file.time;
        job.sizeKb = file.bytes / 1024;
        job.sourceSize = static_cast<std::int32_t>(file.bytes);
        job.showErrors = true;
        job.cancelRequested = context.cancelRequested;
        const bool done = RunCopyReported(operations, job);
        if (job.deferredToRestart) context.rebootReplacePending = true;
        if (done) {
            if (context.afterFile) context.afterFile(started);
            if (job.result != CopyJob::kCopied) return true;
            const DWORD current = GetFileAttributesA(job.destPath.c_str());
            const DWORD requested = RequestedAttribute(event.setReadOnly, event.setSystem, event.setHidden);
            if (!job.deferredToRestart && current != INVALID_FILE_ATTRIBUTES &&
                AttributeNeedsSetting(current, requested) && !operations.setAttributes(job.destPath, requested))
                return false;
            if (job.deferredToRestart) {
                // The name still holds the old file: a font or server
                // installed now would be the old one.
                if (event.installFont || event.registerServer)
                    operations.reportError("%s is replaced when Windows restarts; its %s must wait until then",
                                           job.destPath.c_str(),
                                           event.installFont ? "font installation" : "server registration");
                return true;
            }
            if (event.installFont && !operations.installFont(job.destPath)) return false;
            if (event.registerServer && !operations.registerServer(job.destPath, true)) return false;
            return true;
        }
        if (job.result == CopyJob::kCancelled || !context.retryAfterFailure || !context.retryAfterFailure())
            return false;
    }
}

bool CopyPlainFile(InstallOperations& operations, const CopyFilesRequest& request, CopyFilesContext& context) {
    FileCopy file;
    const std::string source = JoinPath(request.sourceDir, request.sourceName);
    file.destination = JoinPath(request.destDir, request.destName);
    if (request.event.storedAsIs == 0) {
        file.decompressing = true;
        if (!ReadSizeTrailer(source, file.bytes)) file.bytes = 0;
        file.source = std::make_unique<UnpackingFileSource>(source, context.unpackLibrary, context.heldLibrary);
    } else {
        const auto path = PathName::From(source);
        const auto size = path ? fileSize(*path) : std::nullopt;
        file.bytes = size ? static_cast<std::uint32_t>(*size) : 0;
        file.source = std::make_unique<PlainFileSource>(source);
    }
    // Mode 1 leaves the copy its own time; the other two give it the
    // source's, which is both the entry and the file on the disk here.
    const auto sourceName = PathName::From(source);
    const auto time = sourceName && request.event.timeStampMode != 1 ? fileTime(*sourceName) : std::nullopt;
    file.setTimeStamp = time.has_value();
    if (time) file.time = *time;
    return CopyOne(operations, request, context, file, false);
}

bool CopyPackagedFiles(InstallOperations& operations, const CopyFilesRequest& request, CopyFilesContext& context) {
    const auto& event = request.event;
    if (!context.diskMap || !context.disks || !context.projectFiles) {
        operations.reportError("Unable to copy the packaged files");
        return false;
    }
    const auto base = WildcardBaseDirectory(event.wildcardSpec);
    // Loaded by the first compressed file and kept for the event's others.
    UnpackLibrary eventLibrary;
    UnpackLibrary* library = context.heldLibrary != nullptr ? context.heldLibrary : &eventLibrary;
    for (const std::int32_t reference : event.files) {
        const DiskMapEntry* entry = MapFileEntry(*context.diskMap, reference);
        if (!entry || reference < 0 || static_cast<std::size_t>(reference) >= context.projectFiles->size()) {
            operations.reportError("Unable to copy the packaged files");
            return false;
        }
        const ProjectFile& project = (*context.projectFiles)[static_cast<std::size_t>(reference)];
        FileCopy file;
        // Without a wildcard base and a name of its own, a file keeps its
        // name: the directory itself is no destination.
        const std::string& ownName = request.destName.empty() ? project.fileName : request.destName;
        file.destination =
            JoinPath(request.destDir, base ? PathBelowBase(project.projectPath, *base, project.fileName) : ownName);
        const bool unpack = entry->compressed && event.storedAsIs == 0;
        file.decompressing = unpack;
        file.bytes = static_cast<std::uint32_t>(unpack ? entry->unpackedSize : entry->packagedSize());
        file.setTimeStamp = event.timeStampMode == 0 || event.timeStampMode == 2;
        file.time = ToSystemTime(entry->fileTime);
        if (event.timeStampMode == 2) {
            if (!context.disks->switchDisk(entry->diskIndex)) return false;
            const std::string package = JoinPath(
                context.disks->diskDirectory(),
                EntryFirstPartName(context.diskMap->packagingMode, context.packageBaseName, entry->fileName,
                                   entry->compressed, entry->diskIndex));
            const auto path = PathName::From(package);
            const auto time = path ? fileTime(*path) : std::nullopt;
            if (time) file.time = *time;
        }
        file.source = MakeEntrySource(*context.disks, *context.diskMap, *entry, context.packageBaseName, unpack,
                                      context.unpackLibrary, context.checksums, library);
        if (!CopyOne(operations, request, context, file, true)) return false;
    }
    return true;
}

}  // namespace

bool RunCopyFilesEvent(InstallOperations& operations, const CopyFilesRequest& request, CopyFilesContext& context) {
    return request.event.sourceMode == 2 ? CopyPlainFile(operations, request, context)
                                         : CopyPackagedFiles(operations, request, context);
}

bool RunMoveFileEvent(InstallOperations& operations, const std::string& from, const std::string& to) {
    if (!win32::PathExists(from)) return true;
    return operations.moveFile(from, to);
}

bool RunDeleteFileEvent(InstallOperations& operations, const std::string& path) {
    if (win32::IsDirectory(path)) return operations.removeTree(path);
    return operations.deleteFile(path);
}

bool RunBackUpFileEvent(InstallOperations& operations, const std::string& path) {
    if (!win32::PathExists(path)) return true;
    const auto name = PathName::From(path);
    if (!name) {
        operations.reportError("Unable to back up %s", path.c_str());
        return false;
    }
    for (int n = 0; n < kBackupCandidates; ++n) {
        const auto candidate = withExtension(*name, BackupExtension(n));
        if (candidate && !win32::PathExists(candidate->text())) return operations.copyFile(path, candidate->text());
    }
    operations.reportError("Unable to back up %s", path.c_str());
    return false;
}

bool RunCreateDirectoryEvent(InstallOperations& operations, const std::string& path) {
    // Every answer other than kDirectoryFailed counts as success.
    return operations.createDirectory(path) != InstallOperations::kDirectoryFailed;
}

}  // namespace pellam::installer
