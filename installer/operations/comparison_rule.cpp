// The seven comparison rules: whether the new file should replace the
// destination, by existence, version resource, recorded version, time
// stamp or size.

#include "installer/operations/copy_engine.h"

#include <vector>

#include "core/installer/fpath/path_name.h"
#include "installer/fpath/file_queries.h"
#include "installer/operations/install_operations.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

CopyTime ToCopyTime(const SYSTEMTIME& t) {
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

int VersionAnswer(InstallOperations& operations, CopyJob& job, const std::string& newFile) {
    if (!win32::PathExists(job.destPath)) return kAnswerHigher;
    std::optional<FileVersionFacts> newFacts, destinationFacts;
    if (!ReadFileVersionFacts(newFile, newFacts) || !ReadFileVersionFacts(job.destPath, destinationFacts))
        return kAnswerError;
    const VersionComparison comparison = CompareVersionFacts(newFacts, destinationFacts);
    if (!comparison.askUser) return comparison.answer;
    const VersionConflict conflict{newFile, job.destPath, *newFacts, *destinationFacts};
    std::string destination = job.destPath;
    const int answer = operations.questions().chooseVersion(conflict, destination);
    if (answer == kAnswerHigher) job.destPath = destination;
    return answer;
}

}  // namespace

bool ReadFileVersionFacts(const std::string& path, std::optional<FileVersionFacts>& facts) {
    facts.reset();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) return win32::PathExists(path);
    std::vector<unsigned char> block;
    try {
        block.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
        length < sizeof *fixed)
        return true;
    FileVersionFacts result;
    result.versionHigh = fixed->dwFileVersionMS;
    result.versionLow = fixed->dwFileVersionLS;
    result.fileType = fixed->dwFileType;
    result.fileSubtype = fixed->dwFileSubtype;
    result.fileOs = fixed->dwFileOS;
    WORD* translation = nullptr;
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
        translation && length >= 4) {
        result.language = translation[0];
        result.codePage = translation[1];
    }
    facts = result;
    return true;
}

int ComparisonRule::answer(InstallOperations& operations, CopyJob& job, const std::string& newFile) {
    switch (rule_) {
    case 0: return kAnswerHigher;
    case 1: return win32::PathExists(job.destPath) ? kAnswerHigher : kAnswerLower;
    case 2: return win32::PathExists(job.destPath) ? kAnswerLower : kAnswerHigher;
    case 3: return VersionAnswer(operations, job, newFile);
    case 4: return CompareRecordedVersion(ReadVersionRecord(job.destPath), productHigh, productLow);
    case 5: {
        if (!win32::PathExists(job.destPath)) return kAnswerHigher;
        const auto path = PathName::From(job.destPath);
        const auto time = path ? fileTime(*path) : std::nullopt;
        if (!time) return kAnswerError;
        return CompareTimes(ToCopyTime(job.fileTime), ToCopyTime(*time));
    }
    case 6: {
        const auto path = PathName::From(job.destPath);
        const auto size = path && win32::PathExists(job.destPath) ? fileSize(*path) : std::nullopt;
        if (!size) return kAnswerHigher;
        return CompareSizes(static_cast<std::int32_t>(static_cast<std::uint32_t>(*size)), job.sourceSize);
    }
    default: return kAnswerError;
    }
}

}  // namespace pellam::installer
