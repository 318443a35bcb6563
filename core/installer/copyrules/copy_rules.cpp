/*
 * Holds the copy engine's decisions as functions of their arguments, with no file access and no
 * stored state. A comparison of versions, times or sizes yields an answer seen from the new file,
 * and the copy decision weighs that answer against the selector derived from the script's rule.
 * The rest derives destination paths from wildcard patterns, picks attributes and block sizes, and
 * builds names and texts for backups and messages.
 */
#include "core/installer/copyrules/copy_rules.h"

#include <cstdio>
#include <tuple>

namespace pellam::installer {

namespace {

// Needs only operator<, so pairs and tuples compare field by field with the first field weighing
// most.
template <class T>
int Order(const T& a, const T& b) {
    return a < b ? kAnswerLower : (b < a ? kAnswerHigher : kAnswerEqual);
}

// Folds "/" into "\" along with the case, so callers test for one separator only.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : (c == '/' ? '\\' : c); }

// A relative path that cannot leave the directory it is joined to: no
// drive, no leading separator, no ".." component.
bool StaysBelow(std::string_view relative) {
    // Reads the first character, so `relative` must not be empty; PathBelowBase checks that first.
    if (relative.find(':') != std::string_view::npos || Lower(relative[0]) == '\\') return false;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && Lower(relative[end]) != '\\') ++end;
        // Only a whole component counts: "a\..\b" is refused, while "a..b" passes.
        if (relative.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::optional<int> SelectorOfVersionRule(std::int32_t versionRule) {
    // Indexed by the rule: rule 0 gives selector 2, which copies only when the new file is higher,
    // and rule 4 gives selector 0, which copies only when it is lower.
    static const int kSelectors[] = {2, 3, 4, 5, 0, 1};
    if (versionRule < 0 || versionRule > 5) return std::nullopt;
    return kSelectors[versionRule];
}

CopyDecision DecideCopy(int answer, int selector) {
    // x stands for the new file and y for the destination; the numbers only reproduce their order.
    // A lower answer gives 1 and 2, so selectors 0, 1 and 5 let the copy go ahead.
    int x = 0, y = 0;
    switch (answer) {
    case kAnswerLower: x = 1, y = 2; break;
    case kAnswerEqual: x = 1, y = 1; break;
    case kAnswerHigher: x = 2, y = 1; break;
    default: return CopyDecision::Error;
    }
    bool proceeds = false;
    switch (selector) {
    case 0: proceeds = x < y; break;
    case 1: proceeds = x <= y; break;
    case 2: proceeds = x > y; break;
    case 3: proceeds = x >= y; break;
    case 4: proceeds = x == y; break;
    case 5: proceeds = x != y; break;
    default: return CopyDecision::Error;
    }
    return proceeds ? CopyDecision::Copy : CopyDecision::Skip;
}

VersionComparison CompareVersionFacts(const std::optional<FileVersionFacts>& newFile,
                                      const std::optional<FileVersionFacts>& destination) {
    // An unversioned file ranks below a versioned one, and two unversioned files are equal.
    if (!newFile && !destination) return {kAnswerEqual, false};
    if (!newFile) return {kAnswerLower, false};
    if (!destination) return {kAnswerHigher, false};
    const auto kind = [](const FileVersionFacts& f) {
        // The operating system field is left out, so a difference there does not ask the user.
        return std::make_tuple(f.fileType, f.fileSubtype, f.language, f.codePage);
    };
    if (kind(*newFile) != kind(*destination)) return {kAnswerEqual, true};
    return {Order(std::make_pair(newFile->versionHigh, newFile->versionLow),
                  std::make_pair(destination->versionHigh, destination->versionLow)),
            false};
}

int FileTypeTextNumber(std::uint32_t fileType) {
    switch (fileType) {
    case 1: return 20;  // application
    case 2: return 21;  // dynamic link library
    case 3: return 22;  // driver
    case 4: return 23;  // font
    case 5: return 24;  // virtual device
    case 7: return 25;  // static library
    default: return 19;
    }
}

int FileSubtypeTextNumber(std::uint32_t fileType, std::uint32_t fileSubtype) {
    // Driver subtypes 1 (printer) to 10 (communications).
    if (fileType != 3 || fileSubtype < 1 || fileSubtype > 10) return 0;
    // Subtype 1 gives text 26 and subtype 10 gives 35.
    return 25 + static_cast<int>(fileSubtype);
}

std::string VersionText(std::uint32_t high, std::uint32_t low) {
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(high >> 16), static_cast<int>(high & 0xFFFF),
                  static_cast<int>(low >> 16), static_cast<int>(low & 0xFFFF));
    return text;
}

int CompareRecordedVersion(std::string_view recorded, std::uint32_t productHigh, std::uint32_t productLow) {
    // sscanf needs a terminated string, which a string_view does not promise.
    const std::string text(recorded);
    int part[4] = {};
    // All four numbers must be present: "1.2.3" counts as unparsable, so the new file ranks as
    // newer.
    if (std::sscanf(text.c_str(), "%d.%d.%d.%d", &part[0], &part[1], &part[2], &part[3]) != 4) return kAnswerHigher;
    const auto half = [](int a, int b) { return (static_cast<std::uint32_t>(a) << 16) | static_cast<std::uint32_t>(b); };
    // The recorded version lower than the product's means the new file is newer.
    return Order(std::make_pair(productHigh, productLow),
                 std::make_pair(half(part[0], part[1]), half(part[2], part[3])));
}

int CompareTimes(const CopyTime& packaged, const CopyTime& destination) {
    const auto fields = [](const CopyTime& t) {
        return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
    };
    return Order(fields(packaged), fields(destination));
}

int CompareSizes(std::int32_t destinationSize, std::int32_t sourceSize) {
    // The parameters come destination first but are compared source first, so a larger source
    // answers higher.
    return Order(sourceSize, destinationSize);
}

std::optional<std::string> WildcardBaseDirectory(std::string_view pattern) {
    if (pattern.empty() || pattern[0] != '+') return std::nullopt;
    std::size_t start = 1;
    if (start < pattern.size() && pattern[start] == '+') ++start;
    // The path ends at the next sign: "+c:\proj\*.txt-c:\proj\a.txt" yields "c:\proj\".
    const std::size_t end = pattern.find_first_of("+-", start);
    const std::string_view path = pattern.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const std::size_t slash = path.find_last_of("\\/:");
    if (slash == std::string_view::npos) return std::nullopt;
    return std::string(path.substr(0, slash + 1));
}

std::string PathBelowBase(std::string_view projectPath, std::string_view baseDirectory, std::string_view fileName) {
    // A base as long as the path leaves nothing below it. This also keeps the loop within
    // `projectPath` and `rest` non-empty.
    if (baseDirectory.size() >= projectPath.size()) return std::string(fileName);
    for (std::size_t i = 0; i < baseDirectory.size(); ++i)
        if (Lower(projectPath[i]) != Lower(baseDirectory[i])) return std::string(fileName);
    std::string_view rest = projectPath.substr(baseDirectory.size());
    // "c:\proj" must not take "c:\project\x": the base ends at a separator.
    const char last = baseDirectory.empty() ? '\\' : Lower(baseDirectory.back());
    if (last != '\\' && last != ':') {
        if (Lower(rest[0]) != '\\') return std::string(fileName);
        // With base "c:\proj", "C:/Proj/sub/a.txt" becomes "sub/a.txt"; the kept part retains its
        // own case and separators.
        rest.remove_prefix(1);
    }
    if (rest.empty() || !StaysBelow(rest)) return std::string(fileName);
    return std::string(rest);
}

std::uint32_t RequestedAttribute(bool readOnly, bool system, bool hidden) {
    // One attribute at most is asked for: a file marked both read-only and hidden gets 1.
    if (readOnly) return 1;
    if (system) return 4;
    if (hidden) return 2;
    return 0;
}

// Higher bits, such as archive, are ignored and cause no change.
bool AttributeNeedsSetting(std::uint32_t current, std::uint32_t requested) { return (current & 7u) != (requested & 7u); }

// Preferences from 1 to 31 are taken as they are; 0, negatives and 32 upwards fall back to 2.
int CopyBlockKb(int preferredKb) { return preferredKb <= 0 || preferredKb > 31 ? 2 : preferredKb; }

std::string BackupExtension(int n) {
    if (n <= 0) return "bak";
    char text[8];
    // n = 1 gives "000" and n = 1000 gives "999"; n = 1001 would wrap to "000", so candidates must
    // stay below kBackupCandidates.
    std::snprintf(text, sizeof text, "%03d", (n - 1) % 1000);
    return text;
}

std::string InUseMessageFormat(std::string_view inUse, std::string_view closeAndRetry, std::string_view cancelText) {
    // The texts are appended rather than run through a formatter, so a %s inside them survives for
    // the caller to fill in.
    std::string format(inUse);
    format += "\n\n";
    format += closeAndRetry;
    format += ' ';
    format += cancelText;
    return format;
}

}  // namespace pellam::installer
