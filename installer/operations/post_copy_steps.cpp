// What follows a copy: the version recorded for rule 4, or the shared count.

#include "installer/operations/copy_engine.h"

#include "core/installer/fpath/path_name.h"
#include "installer/operations/install_operations.h"

namespace pellam::installer {

namespace {

constexpr char kVersionFile[] = "cvver.ini";
constexpr char kVersionSection[] = "iniversion";

}  // namespace

// The record lies beside the file it describes: C:\App\x.dll gives C:\App\cvver.ini. Empty when
// the destination is not a usable path.
std::string VersionRecordFile(const std::string& destination) {
    const auto path = PathName::From(destination);
    const auto file = path ? join(directoryOf(*path), kVersionFile) : std::nullopt;
    return file ? file->text() : std::string();
}

// A file without a record reads as 0.0.0.0. The key is the full destination path, as
// VersionRecordStep writes it.
std::string ReadVersionRecord(const std::string& destination) {
    char text[64] = {};
    const std::string file = VersionRecordFile(destination);
    if (file.empty()) return "0.0.0.0";
    GetPrivateProfileStringA(kVersionSection, destination.c_str(), "0.0.0.0", text, sizeof text, file.c_str());
    return text;
}

bool VersionRecordStep::run(InstallOperations& operations, const CopyJob& job) {
    if (job.result != CopyJob::kCopied) return true;
    const std::string file = VersionRecordFile(job.destPath);
    if (file.empty()) {
        operations.reportError("Unable to set INI entry %s", job.destPath.c_str());
        return false;
    }
    // Through the INI operations, so that the record goes with the product:
    // the file, its section and the entry are logged as they are made.
    return operations.ini().setEntry(file, kVersionSection, job.destPath, VersionText(high_, low_), 0);
}

bool SharedCountStep::run(InstallOperations& operations, const CopyJob& job) {
    // A file that was left in place still gains one more user, so kNotCopied counts as well.
    if (job.result != CopyJob::kCopied && job.result != CopyJob::kNotCopied) return true;
    return operations.incrementSharedCount(job.destPath);
}

bool SharedCountStep::countsShares(const std::string& destination) const { return IsSharedFilePlace(destination); }

}  // namespace pellam::installer
