#pragma once
// The stored JVM settings as the settings program writes them and reads them
// back: the five items of the `Arguments` value, the memory field rules, the
// forms of the `Java` value, and the list of Java executables found in the
// Java vendors' registry keys. The launcher reads the same two values (its
// option parser takes `Arguments`; launch/java_setting.h names the path in
// `Java`), so both programs agree on one definition.

#include "core/launch/java_setting.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::launch {

// ---------------------------------------------------------------- Arguments

// What the settings dialog offers; each switch is one item of `Arguments`.
struct JvmSwitches {
    std::optional<int> maxMemoryMegabytes;  // " -J-Xmx%dm"
    bool disableDirectDraw = false;         // " -J-Dsun.java2d.noddraw"
    bool openConsole = false;               // " /c"
    bool incrementalGc = false;             // " -J-Xincgc"
    bool skipFontCheck = false;             // " /nofontcheck"

    bool operator==(const JvmSwitches& o) const {
        return maxMemoryMegabytes == o.maxMemoryMegabytes && disableDirectDraw == o.disableDirectDraw &&
               openConsole == o.openConsole && incrementalGc == o.incrementalGc && skipFontCheck == o.skipFontCheck;
    }
};

inline constexpr char kMaxMemoryItemPrefix[] = "-J-Xmx";
inline constexpr char kDisableDirectDrawItem[] = "-J-Dsun.java2d.noddraw";
inline constexpr char kOpenConsoleItem[] = "/c";
inline constexpr char kIncrementalGcItem[] = "-J-Xincgc";
inline constexpr char kSkipFontCheckItem[] = "/nofontcheck";

// The items of the chosen switches, in their fixed order, each with one
// leading blank; nothing chosen gives the empty text.
std::string ComposeStoredArguments(const JvmSwitches& switches);

// Reads a stored value back: pieces separated by single blanks (a tab is
// part of a piece); the five items are recognised, everything else ignored.
// The last memory item wins when there are several.
JvmSwitches ReadStoredSwitches(std::string_view storedArguments);

// A decimal number at the start of the text as a "%d" conversion reads it:
// leading white space, an optional sign, then digits (a leading zero does not
// make it octal). Nothing when there are no digits or the number does not fit
// a 32-bit signed integer.
std::optional<int> ScanDecimal(std::string_view text);

// ------------------------------------------------------------ memory field

inline constexpr int kMinimumMaxMemoryMegabytes = 64;

enum class MemoryFieldVerdict { Empty, Accepted, NotANumber, TooSmall };

struct MemoryFieldCheck {
    MemoryFieldVerdict verdict = MemoryFieldVerdict::Empty;
    int megabytes = 0;  // for Accepted
};

// The memory field's text when OK is pressed: empty means no memory item.
MemoryFieldCheck CheckMemoryField(std::string_view text);

inline constexpr char kMemoryNotANumberMessage[] = "Maximum memory use is not a number.";
inline constexpr char kMemoryTooSmallMessage[] = "Maximum memory use is too small (64 is the minimum).";

// ------------------------------------------------------------------- Java

inline constexpr char kDefaultJavaLabel[] = "[Default]";

// The executable a `Java` value names: JavaPathFromSetting
// (launch/java_setting.h), the one reading the launcher uses too.

// "<vendor label><version> (<path>)"
std::string VendorJavaLabel(std::string_view vendorLabel, std::string_view version, std::string_view path);
// "NAME_ME (<path>)" for a file the user picked.
std::string BrowsedJavaLabel(std::string_view path);

// Whether a label of the forms above gives this path back: a path holding a
// "(" does not (the value's last "(" decides), nor does an empty one.
bool JavaLabelKeepsPath(std::string_view path);

// ------------------------------------------------------- the Java list

struct JavaVendorKey {
    const char* key;    // under HKEY_LOCAL_MACHINE
    const char* label;  // label prefix
};
// In the order they are read.
extern const JavaVendorKey kJavaVendorKeys[4];

// Versions 1.0, 1.1 and 1.2 (judged by the first three characters) are
// never listed.
bool IsSkippedJavaVersion(std::string_view subkeyName);

struct JavaEntry {
    std::string label;
    std::string path;
    bool operator==(const JavaEntry& o) const { return label == o.label && path == o.path; }
};

// Adds an entry to the list unless its path is listed already; for an equal
// path the longer label (for equal lengths the greater one) is kept.
void MergeJavaEntry(std::vector<JavaEntry>& list, JavaEntry entry);

// Labels beginning with "S" first, then those beginning with "I", then any
// others; ascending in byte order within each group. Paths move with their
// labels.
void SortJavaEntries(std::vector<JavaEntry>& list);

// What the list needs from the registry and the file system.
class JavaRegistryView {
public:
    virtual ~JavaRegistryView() = default;
    // The subkey names of a vendor key, in enumeration order; nothing when
    // the key cannot be opened.
    virtual std::optional<std::vector<std::string>> subkeys(const std::string& vendorKey) = 0;
    // The `JavaHome` value of one version subkey.
    virtual std::optional<std::string> javaHome(const std::string& vendorKey, const std::string& subkey) = 0;
    // The full path of `fileName` searched for in `directory`.
    virtual std::optional<std::string> searchForFile(const std::string& directory, const std::string& fileName) = 0;
};

// The Java executables of the four vendor keys: merged, then sorted.
std::vector<JavaEntry> ListJavaExecutables(JavaRegistryView& view);

}  // namespace pellam::launch
