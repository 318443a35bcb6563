#pragma once
// The registry value types of the SetRegistryValue event and the data each
// is stored with, and the text a value reads back as.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::installer {

// The system's type numbers, for code that has no Windows headers.
enum RegistryType : std::uint32_t {
    kRegNone = 0,
    kRegString = 1,        // REG_SZ
    kRegExpandString = 2,  // REG_EXPAND_SZ
    kRegBinary = 3,        // REG_BINARY
    kRegDword = 4,         // REG_DWORD (little-endian)
    kRegMultiString = 7,   // REG_MULTI_SZ
};

// The event's value types 0 to 6.
enum class ScriptValueType : int {
    String = 0,
    ExpandString = 1,
    Dword = 2,
    HexBytes = 3,
    FileContent = 4,
    MultiString = 5,
    KeyOnly = 6,
};

// The most data one registration value of a script takes, whatever its type:
// the longest text a script record or a log record holds. A file of type 4
// is read only up to this size, and refused past it.
constexpr std::size_t kMaxRegistryValueData = 65535;

// The stored type of an event's value type; kRegNone for 6 (only the key)
// and for a number outside 0 to 6.
RegistryType StoredRegistryType(int valueType);

// The text with its terminating NUL.
std::vector<std::uint8_t> StringValueData(std::string_view text);
// The text split into lines at each CR LF pair, each line with its NUL, then
// one more NUL.
std::vector<std::uint8_t> MultiStringValueData(std::string_view text);
// Four bytes, little-endian.
std::vector<std::uint8_t> DwordValueData(std::uint32_t value);
// The hexadecimal list of type 3: as many bytes as commas plus one, byte i as
// two hexadecimal digits (either case) at character 3i followed by one
// separator. Nothing when a digit is missing or is not hexadecimal.
std::optional<std::vector<std::uint8_t>> HexListValueData(std::string_view text);

// What ReadRegistryValue gives for a value read raw: the text of a string
// value up to its first NUL, a 4-byte REG_DWORD in decimal ("%u"); nothing
// for other types.
std::optional<std::string> RegistryValueText(std::uint32_t type, const std::vector<std::uint8_t>& data);

}  // namespace pellam::installer
