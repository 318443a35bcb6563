#include "wedge/common/environment_block.h"

#include <limits>

namespace pellam::wedge {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The character an escape stands for when it has no meaning of its own here.
char Literal(char escaped) {
    switch (escaped) {
    case 'd':
        return '"';
    case 'q':
        return '\'';
    default:
        return escaped;
    }
}

}  // namespace

std::vector<BlockEntry> DecodeEnvironmentBlock(std::string_view block, BlockVariant variant) {
    std::vector<BlockEntry> entries;
    if (variant == BlockVariant::Unix && block.size() <= 2) return entries;

    // A kind escape moves from Name to Value, and a terminator moves back. For example,
    // PATH\pC:\\bin;\nA\rb\e gives a Prepend of "C:\bin;" to PATH and a Replace of A with "b".
    enum class State { Name, Value } state = State::Name;
    BlockEntry current;
    for (size_t i = 0; i < block.size(); ++i) {
        char c = block[i];
        if (c != '\\') {
            (state == State::Name ? current.name : current.value).push_back(c);
            continue;
        }
        if (i + 1 >= block.size()) break;  // a lone final backslash stands for nothing
        char escaped = block[++i];
        if (state == State::Name) {
            switch (escaped) {
            case 'r':
                current.kind = EntryKind::Replace;
                state = State::Value;
                break;
            case 'p':
                current.kind = EntryKind::Prepend;
                state = State::Value;
                break;
            case 'a':
                current.kind = EntryKind::Append;
                state = State::Value;
                break;
            case 'i':
                current.kind = EntryKind::Information;
                state = State::Value;
                break;
            case 'e':
                return entries;  // the unfinished name is dropped
            default:
                current.name.push_back(Literal(escaped));
                break;
            }
        } else {
            switch (escaped) {
            case 'n':
            case 'e':
                entries.push_back(std::move(current));
                // The move leaves the strings in an unspecified state, so the entry is rebuilt
                // before the next name is gathered.
                current = BlockEntry{};
                state = State::Name;
                // Tested after the push, so the entry that \e closes is kept.
                if (escaped == 'e') return entries;
                break;
            default:
                current.value.push_back(Literal(escaped));
                break;
            }
        }
    }
    return entries;
}

WedgeInformation CollectInformation(const std::vector<BlockEntry>& entries) {
    WedgeInformation information;
    // For the class path entry only its presence counts; a value of "0" still switches it on.
    for (const auto& entry : entries) {
        if (entry.kind != EntryKind::Information) continue;
        if (entry.name == "NOT_FOUND_MESSAGE")
            information.notFoundMessage = entry.value;
        else if (entry.name == "ADD_APPLETVIEWER_CLASSPATH")
            information.addAppletviewerClasspath = true;
    }
    return information;
}

std::string CombinedValue(EntryKind kind, const std::optional<std::string>& current, const std::string& value,
                          BlockVariant variant) {
    // In both variants this is true only when current holds a string, which is what makes the
    // dereferences below valid.
    bool combine = variant == BlockVariant::Windows ? current && !current->empty() : current.has_value();
    switch (kind) {
    case EntryKind::Prepend:
        return combine ? value + *current : value;
    case EntryKind::Append:
        return combine ? *current + value : value;
    default:
        return value;
    }
}

int ApplyEnvironmentBlock(const std::vector<BlockEntry>& entries, EnvironmentAccess& environment,
                          BlockVariant variant) {
    int failures = 0;
    for (const auto& entry : entries) {
        if (entry.kind == EntryKind::Information) continue;
        std::optional<std::string> current;
        // Read at the entry's own turn, so a later entry builds on an earlier one: prepending "a"
        // and then "b" to "c" gives "bac". Replace needs no old value and skips the read.
        if (entry.kind != EntryKind::Replace) current = environment.get(entry.name);
        if (!environment.set(entry.name, CombinedValue(entry.kind, current, entry.value, variant))) ++failures;
    }
    return failures;
}

std::optional<size_t> FindEndMarker(std::string_view line) {
    // The bound leaves out a lone final backslash and copes with an empty line. In a\\e\e the pair
    // at 1 is skipped and the marker is found at 4.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != '\\') continue;
        if (line[i + 1] == 'e') return i;
        ++i;  // the escaped character is never a marker of its own
    }
    return std::nullopt;
}

std::optional<std::int64_t> ReadDecimal(std::string_view text, size_t* end, bool whole) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    size_t digits = i;
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::uint32_t>::max();
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value never exceeds 4294967295 before the next
        // multiplication and cannot overflow 64 bits.
        if (value > limit) return std::nullopt;
        ++i;
    }
    // A bare sign or empty text has no digits and is refused.
    if (i == digits) return std::nullopt;
    if (negative) {
        value = -value;
        // Negative numbers have a tighter bound than positive ones: -2147483648 passes,
        // -2147483649 does not.
        if (value < std::numeric_limits<std::int32_t>::min()) return std::nullopt;
    }
    // Set before the trailing text is checked, so a failure under `whole` still leaves the
    // position behind; earlier failures leave it untouched.
    if (end) *end = i;
    if (whole) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i != text.size()) return std::nullopt;
    }
    return value;
}

WedgeCommandLine ParseWedgeCommandLine(std::string_view line) {
    WedgeCommandLine result;
    std::optional<size_t> marker = FindEndMarker(line);
    if (!marker) {
        result.status = WedgeCommandLine::Status::NoEndMarker;
        return result;
    }
    result.quoted = !line.empty() && line[0] == '"';
    if (*marker != 0) {
        size_t begin = result.quoted ? 1 : 0;
        // The length takes in the two marker characters but not the opening quote. For "A\rb\e" 5
        // C:\x the marker is at 5, so six characters from 1 are decoded, the tail starts at 8,
        // flags is 5 and rest is C:\x.
        result.entries =
            DecodeEnvironmentBlock(line.substr(begin, *marker + 2 - begin), BlockVariant::Windows);
        result.information = CollectInformation(result.entries);
    }

    // The character after a quoted block's marker is its closing quote and
    // is skipped whatever it is.
    size_t position = *marker + 2 + (result.quoted ? 1 : 0);
    // A quoted block that ends the line without its closing quote puts position one past the end,
    // where substr would throw; the empty tail leads to BadFlags instead.
    std::string_view tail = position < line.size() ? line.substr(position) : std::string_view{};
    size_t numberEnd = 0;
    std::optional<std::int64_t> flags = ReadDecimal(tail, &numberEnd);
    if (!flags) {
        result.status = WedgeCommandLine::Status::BadFlags;
        return result;
    }
    // Going through the unsigned word makes 4294967295 and -1 the same flags value, -1.
    result.flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(*flags));
    while (numberEnd < tail.size() && IsBlank(tail[numberEnd])) ++numberEnd;
    result.rest = std::string(tail.substr(numberEnd));
    return result;
}

}  // namespace pellam::wedge
