// The registry value rules and the INI write modes, natively.

#include "core/installer/regini/ini_write_mode.h"
#include "core/installer/regini/registry_data.h"

#include <gtest/gtest.h>

namespace pellam::installer {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(RegistryData, EachScriptTypeHasItsStoredTypeAndData) {
    // The index is the script's type number. Types 3 and 4 are both stored as binary and differ
    // only in where their bytes come from.
    const RegistryType stored[] = {kRegString, kRegExpandString, kRegDword, kRegBinary,
                                   kRegBinary, kRegMultiString,  kRegNone};
    for (int type = 0; type <= 6; ++type) EXPECT_EQ(StoredRegistryType(type), stored[type]) << type;
    // Numbers just outside the range on either side must give kRegNone rather than read past a
    // table.
    EXPECT_EQ(StoredRegistryType(7), kRegNone);
    EXPECT_EQ(StoredRegistryType(-1), kRegNone);

    EXPECT_EQ(StringValueData("ab"), (Bytes{'a', 'b', 0}));
    EXPECT_EQ(StringValueData(""), (Bytes{0}));
    // The low byte comes first, as Windows stores a REG_DWORD.
    EXPECT_EQ(DwordValueData(0x12345678u), (Bytes{0x78, 0x56, 0x34, 0x12}));
    // Every line gets its own zero and one more ends the list: 4 + 4 + 1 makes 9 bytes. A final CR
    // LF therefore yields an empty last line with a zero of its own.
    EXPECT_EQ(MultiStringValueData("one\r\ntwo"), (Bytes{'o', 'n', 'e', 0, 't', 'w', 'o', 0, 0}));
    // A lone line feed is part of its line; only CR LF splits.
    EXPECT_EQ(MultiStringValueData("a\nb\r\n"), (Bytes{'a', '\n', 'b', 0, 0, 0}));
}

TEST(RegistryData, TheHexadecimalListOfTypeThree) {
    // The number of bytes is fixed beforehand as commas plus one, and each needs two hexadecimal
    // digits. "0a;ff;10" has no comma, so one byte is read and the rest ignored, while the
    // trailing comma in "0a,FF,10," asks for a fourth byte that is not there.
    struct {
        const char* text;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"0a,FF,10", Bytes{0x0A, 0xFF, 0x10}},
        {"0a,FF,10,", std::nullopt},  // four bytes announced, three there
        {"7f", Bytes{0x7F}},
        {"0a;ff;10", Bytes{0x0A}},  // one separator per byte, but only commas count
        {"0g,10", std::nullopt},
        {"0a,1", std::nullopt},
        {"", std::nullopt},
        {" a,10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HexListValueData(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(RegistryData, ValuesReadBackAsText) {
    // Text ends at the first zero, or at the end of the data when there is none, as in the next
    // case.
    EXPECT_EQ(RegistryValueText(kRegString, Bytes{'h', 'i', 0, 'x'}), "hi");
    EXPECT_EQ(RegistryValueText(kRegExpandString, Bytes{'%', 'A', '%'}), "%A%");
    EXPECT_EQ(RegistryValueText(kRegDword, DwordValueData(4294967295u)), "4294967295");
    // A number needs its four bytes; shorter data gives no text instead of a partly filled value.
    EXPECT_EQ(RegistryValueText(kRegDword, Bytes{1, 2}), std::nullopt);
    EXPECT_EQ(RegistryValueText(kRegBinary, Bytes{1, 2, 3, 4}), std::nullopt);
    EXPECT_EQ(RegistryValueText(kRegMultiString, Bytes{'a', 0, 0}), std::nullopt);
}

TEST(IniWriteModes, DecideByModeAndTheValuesPresent) {
    const std::vector<std::string> none;
    const std::vector<std::string> two = {"First", "Driver.DRV"};
    struct {
        int mode;
        // The rows refer to the two vectors above, which must outlive the table.
        const std::vector<std::string>& existing;
        const char* value;
        IniWriteStep step;
    } cases[] = {
        {0, none, "x", IniWriteStep::SetFirst},
        {0, two, "x", IniWriteStep::SetFirst},
        {1, two, "driver.drv", IniWriteStep::Nothing},  // the same value in another case
        {1, two, "other", IniWriteStep::InsertAtEnd},
        {1, none, "x", IniWriteStep::InsertAtEnd},
        {2, two, "First", IniWriteStep::InsertAtEnd},
        {3, two, "x", IniWriteStep::Nothing},
        {3, none, "x", IniWriteStep::InsertAtEnd},
        {4, none, "x", IniWriteStep::Refused},
        {-1, two, "x", IniWriteStep::Refused},
    };
    // Mode 0 sets the first entry, 1 appends unless the value is present in any case, 2 appends
    // even a duplicate, and 3 appends only when there are no entries yet. Other numbers are
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ(DecideIniWrite(c.mode, c.existing, c.value), c.step) << c.mode << " " << c.value;
}

}  // namespace
}  // namespace pellam::installer
