#include "core/launch/jvm_settings_format.h"

#include <algorithm>
#include <climits>

namespace pellam::launch {

// SortJavaEntries groups by a label's first letter, so the "S" and "I" here decide where an entry
// is listed.
const JavaVendorKey kJavaVendorKeys[4] = {
    {"Software\\JavaSoft\\Java Development Kit", "Sun J2SDK "},
    {"Software\\JavaSoft\\Java Runtime Environment", "Sun JRE "},
    {"Software\\IBM\\Java Development Kit", "IBM Java SDK "},
    {"Software\\IBM\\Java Runtime Environment", "IBM JRE"},
};

// A maximum of 256 with the console open gives " -J-Xmx256m /c". The number is written as given;
// the minimum is checked in CheckMemoryField.
std::string ComposeStoredArguments(const JvmSwitches& s) {
    std::string out;
    if (s.maxMemoryMegabytes) {
        out += " ";
        out += kMaxMemoryItemPrefix;
        out += std::to_string(*s.maxMemoryMegabytes);
        out += "m";
    }
    auto add = [&out](bool chosen, const char* item) {
        if (!chosen) return;
        out += " ";
        out += item;
    };
    add(s.disableDirectDraw, kDisableDirectDrawItem);
    add(s.openConsole, kOpenConsoleItem);
    add(s.incrementalGc, kIncrementalGcItem);
    add(s.skipFontCheck, kSkipFontCheckItem);
    return out;
}

std::optional<int> ScanDecimal(std::string_view text) {
    size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    // Wider than int, and checked after each digit, so the multiplication cannot overflow however
    // many digits follow.
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // A number past the 32-bit range is no number here, rather than
        // whatever value it would wrap to.
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // The loop lets 2147483648 through because it is valid with a minus sign; without one it is
    // turned away here.
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    return static_cast<int>(value);
}

JvmSwitches ReadStoredSwitches(std::string_view stored) {
    JvmSwitches s;
    size_t start = 0;
    for (;;) {
        size_t end = stored.find(' ', start);
        // Two blanks in a row, or the leading one that ComposeStoredArguments writes, give an
        // empty piece that matches no item.
        std::string_view piece = stored.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                      : end - start);
        if (piece == kDisableDirectDrawItem) {
            s.disableDirectDraw = true;
        } else if (piece == kOpenConsoleItem) {
            s.openConsole = true;
        } else if (piece == kIncrementalGcItem) {
            s.incrementalGc = true;
        } else if (piece == kSkipFontCheckItem) {
            s.skipFontCheck = true;
        } else if (piece.substr(0, sizeof kMaxMemoryItemPrefix - 1) == kMaxMemoryItemPrefix) {
            // The scan stops at the first non-digit, so "-J-Xmx512m" gives 512. A piece without a
            // number leaves an earlier value in place.
            if (auto n = ScanDecimal(piece.substr(sizeof kMaxMemoryItemPrefix - 1))) {
                // "%d" skips white space; within a piece only a tab can be there.
                s.maxMemoryMegabytes = *n;
            }
        }
        // Tested after the piece is handled, so the last item needs no blank behind it.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return s;
}

MemoryFieldCheck CheckMemoryField(std::string_view text) {
    // Has to come before the scan, which answers nothing for empty text as it does for letters.
    // Blanks alone are therefore NotANumber.
    if (text.empty()) return {MemoryFieldVerdict::Empty, 0};
    auto n = ScanDecimal(text);
    if (!n) return {MemoryFieldVerdict::NotANumber, 0};
    if (*n < kMinimumMaxMemoryMegabytes) return {MemoryFieldVerdict::TooSmall, *n};
    return {MemoryFieldVerdict::Accepted, *n};
}

std::string VendorJavaLabel(std::string_view vendorLabel, std::string_view version, std::string_view path) {
    std::string label(vendorLabel);
    label += version;
    label += " (";
    label += path;
    label += ")";
    return label;
}

std::string BrowsedJavaLabel(std::string_view path) {
    std::string label = "NAME_ME (";
    label += path;
    label += ")";
    return label;
}

bool JavaLabelKeepsPath(std::string_view path) {
    // For "C:\a(1)\java.exe" the label reads back as "1)\java.exe", which differs from the path.
    // An empty path reads back as nothing, which equals no path.
    return JavaPathFromSetting(BrowsedJavaLabel(path)) == path;
}

bool IsSkippedJavaVersion(std::string_view name) {
    // A name shorter than three characters is compared whole and never matches.
    std::string_view head = name.substr(0, 3);
    return head == "1.0" || head == "1.1" || head == "1.2";
}

// Paths are compared byte for byte. The rule for equal paths does not depend on the order of
// arrival: "Sun JRE 1.4.2 (p)" replaces "Sun JRE 1.4 (p)" and is not replaced by it.
void MergeJavaEntry(std::vector<JavaEntry>& list, JavaEntry entry) {
    for (JavaEntry& listed : list) {
        if (listed.path != entry.path) continue;
        if (listed.label.size() < entry.label.size() ||
            (listed.label.size() == entry.label.size() && listed.label < entry.label)) {
            listed = std::move(entry);
        }
        return;
    }
    list.push_back(std::move(entry));
}

void SortJavaEntries(std::vector<JavaEntry>& list) {
    auto group = [](const std::string& label) {
        if (!label.empty() && label[0] == 'S') return 0;
        if (!label.empty() && label[0] == 'I') return 1;
        return 2;
    };
    std::stable_sort(list.begin(), list.end(), [&](const JavaEntry& a, const JavaEntry& b) {
        int ga = group(a.label), gb = group(b.label);
        if (ga != gb) return ga < gb;
        // Versions therefore sort as text, with "1.10" before "1.4".
        return a.label < b.label;  // std::string compares as unsigned bytes
    });
}

// A vendor key that cannot be opened, a version without a home or a home without java.exe is
// passed over, and the search goes on with the next.
std::vector<JavaEntry> ListJavaExecutables(JavaRegistryView& view) {
    std::vector<JavaEntry> list;
    for (const JavaVendorKey& vendor : kJavaVendorKeys) {
        auto names = view.subkeys(vendor.key);
        if (!names) continue;
        for (const std::string& name : *names) {
            if (IsSkippedJavaVersion(name)) continue;
            auto home = view.javaHome(vendor.key, name);
            if (!home) continue;
            auto path = view.searchForFile(*home + "\\bin", "java.exe");
            if (!path) continue;
            MergeJavaEntry(list, {VendorJavaLabel(vendor.label, name, *path), *path});
        }
    }
    // Sorting waits until merging is done, because a merge can still change a label.
    SortJavaEntries(list);
    return list;
}

}  // namespace pellam::launch
