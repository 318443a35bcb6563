#include "core/installer/regini/registry_data.h"

#include <algorithm>

namespace pellam::installer {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

RegistryType StoredRegistryType(int valueType) {
    switch (static_cast<ScriptValueType>(valueType)) {
    case ScriptValueType::String: return kRegString;
    case ScriptValueType::ExpandString: return kRegExpandString;
    case ScriptValueType::Dword: return kRegDword;
    case ScriptValueType::HexBytes:
    case ScriptValueType::FileContent: return kRegBinary;
    case ScriptValueType::MultiString: return kRegMultiString;
    default: return kRegNone;
    }
}

std::vector<std::uint8_t> StringValueData(std::string_view text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    // The terminator is part of the stored data, so empty text gives one byte.
    data.push_back(0);
    return data;
}

std::vector<std::uint8_t> MultiStringValueData(std::string_view text) {
    std::vector<std::uint8_t> data;
    for (;;) {
        const size_t end = text.find("\r\n");
        // After the last line break, end is npos and substr takes the whole rest.
        const std::string_view line = text.substr(0, end);
        data.insert(data.end(), line.begin(), line.end());
        data.push_back(0);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    // A second NUL closes the list: a and b on two lines become a 0 b 0 0.
    data.push_back(0);
    return data;
}

std::vector<std::uint8_t> DwordValueData(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::optional<std::vector<std::uint8_t>> HexListValueData(std::string_view text) {
    // Entries are found by position, two digits and one separator each: 0a,ff has one comma, so
    // pairs at 0 and 3 give 10 and 255. Single digits as in a,b are refused, and so is empty text,
    // which counts as one missing pair.
    const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    std::vector<std::uint8_t> data;
    data.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 3 * i;
        if (at + 1 >= text.size()) return std::nullopt;
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        data.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return data;
}

std::optional<std::string> RegistryValueText(std::uint32_t type, const std::vector<std::uint8_t>& data) {
    if (type == kRegString || type == kRegExpandString) {
        // Stored strings may lack a terminator; then find returns the end and all the data is
        // taken.
        const auto nul = std::find(data.begin(), data.end(), 0);
        return std::string(data.begin(), nul);
    }
    if (type == kRegDword && data.size() == 4) {
        // Low byte first: 2C 01 00 00 gives "300". Only the top byte can exceed a plain int when
        // shifted, hence its cast.
        const std::uint32_t value = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
        return std::to_string(value);
    }
    return std::nullopt;
}

}  // namespace pellam::installer
