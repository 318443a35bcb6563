#pragma once
// The copy engine's portable decisions: whether a comparison answer lets a
// copy go ahead, the answers of the rules that compare versions, times and
// sizes, the wildcard pattern of a packaged copy, the attribute asked for after
// a copy, and the names of backups and of the in-use message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellam::installer {

// Answers of a comparison rule: the new file older, equal or newer (smaller,
// ...), or the comparison could not be made.
enum CompareAnswer : int { kAnswerLower = -1, kAnswerEqual = 0, kAnswerHigher = 1, kAnswerError = 2 };

enum class CopyDecision { Copy, Skip, Error };

// The selector (0 to 5) a script's versionRule stands for; nothing outside 0 to 5.
std::optional<int> SelectorOfVersionRule(std::int32_t versionRule);

// Whether the copy goes ahead for an answer under a selector. An error
// answer, or a selector outside 0 to 5, is Error.
CopyDecision DecideCopy(int answer, int selector);

// What the version resource of a file tells: the fixed block and the first
// translation.
struct FileVersionFacts {
    std::uint32_t versionHigh = 0;
    std::uint32_t versionLow = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileOs = 0;
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
};

// Rule 3 once both files have been read (nothing: unversioned). `askUser`
// is set when both are versioned but differ in type, subtype, language or
// code page; the answer is then the user's.
struct VersionComparison {
    int answer = kAnswerEqual;
    bool askUser = false;
};
VersionComparison CompareVersionFacts(const std::optional<FileVersionFacts>& newFile,
                                      const std::optional<FileVersionFacts>& destination);

// The language texts naming a file type (19 to 25) and, for drivers, the
// subtype (26 to 35; 0 for none).
int FileTypeTextNumber(std::uint32_t fileType);
int FileSubtypeTextNumber(std::uint32_t fileType, std::uint32_t fileSubtype);

// "%d.%d.%d.%d" of a version in two 32-bit halves.
std::string VersionText(std::uint32_t high, std::uint32_t low);

// Rule 4: the version recorded for the destination ("0.0.0.0" when none)
// against the product's (logValueA, logValueB). Unparsable text is +1.
int CompareRecordedVersion(std::string_view recorded, std::uint32_t productHigh, std::uint32_t productLow);

// A local time as rule 5 compares it (the day of the week left out).
struct CopyTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};
// Rule 5: the packaged file's time against the destination's.
int CompareTimes(const CopyTime& packaged, const CopyTime& destination);

// Rule 6: the destination's size against the source's, as signed 32-bit numbers.
int CompareSizes(std::int32_t destinationSize, std::int32_t sourceSize);

// The base directory of a wildcard pattern: the directory part of the path
// after a leading "+" (or "++"), up to the next sign, with its trailing
// separator. Nothing for a pattern that does not begin with "+" or whose path
// has no directory.
std::optional<std::string> WildcardBaseDirectory(std::string_view pattern);

// A project path with the base directory's prefix removed (compared without
// case, either separator), keeping its subdirectories; the file name alone
// when the path does not lie below the base, or when what remains could
// lead out of the destination directory (a drive, a leading separator, a
// ".." component).
std::string PathBelowBase(std::string_view projectPath, std::string_view baseDirectory,
                          std::string_view fileName);

// The attribute asked for after a copy: read-only (1), else system (4),
// else hidden (2), else normal (0).
std::uint32_t RequestedAttribute(bool readOnly, bool system, bool hidden);
// Whether the current attributes differ from the requested one in the low three bits.
bool AttributeNeedsSetting(std::uint32_t current, std::uint32_t requested);

// The buffer size in KB a copy uses for a reader's preferred block size.
int CopyBlockKb(int preferredKb);

// The extension of backup candidate n: "bak" for n = 0, then "000" to "999".
std::string BackupExtension(int n);
constexpr int kBackupCandidates = 1001;

// "%s\n\n%s %s" of the in-use texts, before the destination is filled in.
std::string InUseMessageFormat(std::string_view inUse, std::string_view closeAndRetry, std::string_view cancelText);

}  // namespace pellam::installer
