// Registry and INI operations under Wine: what each changes in the registry
// and the files, and the records it gives the log writer.

#include "core/installer/regini/registry_data.h"
#include "installer/fpath/system_folders.h"
#include "installer/regini/script_events.h"
#include "installer/txtfile/ini_file_access_win32.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace pellam::installer {
namespace {

using test::ReadWholeFile;
using test::ScratchDirectory;
using test::WriteWholeFile;

// The cast to unsigned char matters: a negative char would be widened and print as "ffffffff",
// which the buffer would cut to "fff". Four bytes are enough for two digits and the zero.
std::string Hex(const void* data, std::int32_t size) {
    std::string text;
    char byte[4];
    for (std::int32_t i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", static_cast<const unsigned char*>(data)[i]);
        text += byte;
    }
    return text;
}

// The records as lines, through the writer's public operations only.
class RecordingLog : public NullOpLogWriter {
public:
    std::vector<std::string> lines;
    bool logDirCreated(std::string_view path) override { return add("DirCreated " + std::string(path)); }
    bool logFileCreated(std::string_view path) override { return add("FileCreated " + std::string(path)); }
    bool logIniSectionAdded(std::string_view file, std::string_view section) override {
        return add("IniSectionAdded " + std::string(file) + " [" + std::string(section) + "]");
    }
    bool logIniSectionDeleted(std::string_view file, std::string_view section) override {
        return add("IniSectionDeleted " + std::string(file) + " [" + std::string(section) + "]");
    }
    bool logIniEntryInserted(std::string_view, std::string_view section, std::string_view key, std::int32_t index) override {
        return add("IniEntryInserted [" + std::string(section) + "] " + std::string(key) + " #" + std::to_string(index));
    }
    bool logIniEntryDeleted(std::string_view, std::string_view section, std::string_view key, std::string_view old,
                            std::int32_t index) override {
        return add("IniEntryDeleted [" + std::string(section) + "] " + std::string(key) + "=" + std::string(old) + " #" +
                   std::to_string(index));
    }
    bool logIniEntryChanged(std::string_view, std::string_view section, std::string_view key, std::string_view old,
                            std::int32_t index) override {
        return add("IniEntryChanged [" + std::string(section) + "] " + std::string(key) + "=" + std::string(old) + " #" +
                   std::to_string(index));
    }
    bool logRegKeyCreated(std::int32_t root, std::string_view subkey) override {
        return add("RegKeyCreated " + std::to_string(root) + " " + std::string(subkey));
    }
    bool logRegKeyDeleted(std::int32_t root, std::string_view subkey) override {
        return add("RegKeyDeleted " + std::to_string(root) + " " + std::string(subkey));
    }
    bool logRegValueCreated(std::int32_t root, std::string_view subkey, std::string_view name) override {
        return add("RegValueCreated " + std::to_string(root) + " " + std::string(subkey) + " " + std::string(name));
    }
    bool logRegValueChanged(std::int32_t, std::string_view subkey, std::string_view name, std::int32_t type,
                            std::int32_t size, const void* data) override {
        return add("RegValueChanged " + std::string(subkey) + " " + std::string(name) + " type " + std::to_string(type) +
                   " " + Hex(data, size));
    }
    bool logRegValueDeleted(std::int32_t, std::string_view subkey, std::string_view name, std::int32_t type,
                            std::int32_t size, const void* data) override {
        return add("RegValueDeleted " + std::string(subkey) + " " + std::string(name) + " type " + std::to_string(type) +
                   " " + Hex(data, size));
    }

private:
    // Answering true tells the caller that the record was written, so no operation here meets a
    // failing log.
    bool add(std::string line) {
        lines.push_back(std::move(line));
        return true;
    }
};

// One object takes the messages of the registry and INI operations as well as those of expression
// evaluation. Both kinds go into the same list, so a test that counts messages counts them
// together.
class Failures : public OperationFailures, public ExpressionHost {
public:
    std::vector<std::string> messages;
    void reportFailure(const std::string& message) override { messages.push_back(message); }
    const char* sourceDirectory() override { return "C:\\media"; }
    void reportError(const char* message) override { messages.push_back(message); }
};

const char kBase[] = "Software\\PellamRegIniTest";

// Each test gets a fresh log, failure list, variable set and scratch directory, while the registry
// is shared with everything else in the session. All keys therefore lie below kBase, which is
// removed before and after each test.
class RegIni : public testing::Test {
protected:
    void SetUp() override {
        // As cvmain does at start: without it no existing INI file can be replaced.
        SetIniFileAccess(&Win32IniFileAccess());
        // An earlier run that was killed may have left keys behind, and they would change which
        // creations get logged.
        RegDeleteTreeOf(kBase);
    }
    void TearDown() override { RegDeleteTreeOf(kBase); }
    // Cleaning up uses a log and a failure list of its own, so it adds no lines to those the test
    // compares. Deleting a key that does not exist counts as success, which makes the call usable
    // before the first test as well.
    static void RegDeleteTreeOf(const std::string& subkey) {
        NullOpLogWriter none;
        Failures quiet;
        RegistryOperations(none, quiet).deleteKey({2, subkey});
    }
    // Returns the records since the last call and empties the list, so each check sees only the
    // operations just made.
    std::vector<std::string> Take() { return std::exchange(log.lines, {}); }
    std::optional<RegistryValue> Read(const std::string& subkey, const std::string& name) {
        return registry.readValue({2, subkey}, name);
    }
    std::string Var(int index) { return ProductVariables::StringName(index); }
    std::string IntVar(int index) { return ProductVariables::IntName(index); }

    // The order of these members matters. The operations are built from log and failures, and
    // services from variables and failures, so those must be declared, and thus constructed,
    // first.
    RecordingLog log;
    Failures failures;
    RegistryOperations registry{log, failures};
    IniOperations ini{log, failures};
    ProductVariables variables;
    ExpressionServices services{variables, failures};
    ScratchDirectory dir;
};

TEST_F(RegIni, KeysAreCreatedWithTheirParentsAndValuesLogTheirOldData) {
    const std::string key = std::string(kBase) + "\\Parent\\Child";
    // Setting a value creates the missing keys from the top down, with a record for each level
    // before the one for the value. Undoing from the last record back then removes the children
    // before their parents.
    ASSERT_TRUE(registry.setString({2, key}, "Name", "first"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"RegKeyCreated 2 " + std::string(kBase),
                                                "RegKeyCreated 2 " + std::string(kBase) + "\\Parent",
                                                "RegKeyCreated 2 " + key, "RegValueCreated 2 " + key + " Name"}));
    ASSERT_TRUE(registry.setString({2, key}, "Name", "second"));
    // The record holds the replaced data, not the new: "first" is five characters plus the zero,
    // hence 6 bytes.
    EXPECT_EQ(Take(), (std::vector<std::string>{"RegValueChanged " + key + " Name type 1 " + Hex("first", 6)}));
    ASSERT_TRUE(registry.createKey({2, key}));
    EXPECT_TRUE(Take().empty()) << "an existing key is not logged";
    EXPECT_TRUE(registry.keyHasContent({2, key}));

    ASSERT_TRUE(registry.deleteValue({2, key}, "Name"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"RegValueDeleted " + key + " Name type 1 " + Hex("second", 7)}));
    EXPECT_TRUE(registry.deleteValue({2, key}, "Name")) << "a missing value is success";
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(registry.keyHasContent({2, key}));

    ASSERT_TRUE(registry.setString({2, key}, "V", "x"));
    // Discards the record of the value just set, so the next check sees the deletion alone.
    Take();
    ASSERT_TRUE(registry.deleteKey({2, std::string(kBase) + "\\Parent"}));
    // Deletion goes from the bottom up: the values of a key, then the key, then its parent. The
    // value's old data is logged before its key goes, as it could not be read afterwards.
    EXPECT_EQ(Take(), (std::vector<std::string>{"RegValueDeleted " + key + " V type 1 " + Hex("x", 2),
                                                "RegKeyDeleted 2 " + key,
                                                "RegKeyDeleted 2 " + std::string(kBase) + "\\Parent"}));
    EXPECT_FALSE(Read(key, "V"));
    EXPECT_TRUE(registry.deleteKey({2, std::string(kBase) + "\\Parent"})) << "a missing key is success";

    // A root the log does not number fails, is reported, and logs nothing.
    EXPECT_FALSE(registry.createKey({9, key}));
    // The whole list is compared, so this also shows that none of the operations above reported a
    // failure.
    EXPECT_EQ(failures.messages, std::vector<std::string>{"Unable to create registration key " + key});
    EXPECT_TRUE(Take().empty());
}

// Gives everyone the rights of `sddlRights` on the key (SDDL access mask).
bool SetKeyAccess(const std::string& subkey, const char* sddlRights) {
    const std::string sddl = std::string("D:P(A;;") + sddlRights + ";;;WD)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    HKEY key = nullptr;
    bool set = false;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
        set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    LocalFree(descriptor);
    return set;
}

TEST_F(RegIni, AValueThatIsThereButCannotBeReadIsNeitherOverwrittenNorDeleted) {
    const std::string key = std::string(kBase) + "\\Locked";
    ASSERT_TRUE(registry.setString({2, key}, "Old", "kept"));
    Take();
    // Everything but reading its values: set, create subkeys, enumerate,
    // delete, and change the access again (given back whatever happens, so
    // that the key can be removed).
    struct Restore {
        std::string key;
        ~Restore() { SetKeyAccess(key, "KA"); }
    } restore{key};
    ASSERT_TRUE(SetKeyAccess(key, "0xF001E"));
    HKEY probe = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &probe) == ERROR_SUCCESS) {
        RegCloseKey(probe);
        GTEST_SKIP() << "this system does not refuse reading a key's values";
    }

    EXPECT_FALSE(registry.setString({2, key}, "Old", "new"));
    EXPECT_FALSE(registry.setString({2, key}, "Other", "new")) << "whether it is there cannot be told";
    EXPECT_FALSE(registry.deleteValue({2, key}, "Old"));
    EXPECT_TRUE(registry.createKey({2, key})) << "the key is there";
    const std::string message = "Unable to set or create registration key " + key;
    EXPECT_EQ(failures.messages, (std::vector<std::string>{message, message, message}));
    EXPECT_EQ(Take(), std::vector<std::string>{}) << "nothing was changed, nothing is logged";

    ASSERT_TRUE(SetKeyAccess(key, "KA"));
    const auto old = Read(key, "Old");
    ASSERT_TRUE(old);
    EXPECT_EQ(std::string(old->data.begin(), old->data.end()), std::string("kept", 5));
    EXPECT_FALSE(Read(key, "Other"));
}

TEST_F(RegIni, SetRegistryValueStoresEachOfTheSevenTypes) {
    const std::string dataFile = dir.file("blob.bin");
    ASSERT_TRUE(WriteWholeFile(dataFile, std::string("\x01\x00\x02", 3)));
    std::strcpy(variables.findStringVariable(Var(0).c_str()), dataFile.c_str());
    *variables.findIntVariable(IntVar(0).c_str()) = 40;
    const std::string key = std::string(kBase) + "\\Types";
    const std::string var = "${" + Var(0) + "}";
    struct {
        int type;
        std::string data;
        DWORD stored;
        std::string bytes;  // hex; empty for type 6
    } cases[] = {
        {0, "plain", REG_SZ, Hex("plain", 6)},
        {1, "%SystemRoot%\\$$x", REG_EXPAND_SZ, Hex("%SystemRoot%\\$x", 16)},
        {2, IntVar(0) + "+2", REG_DWORD, "2a000000"},
        {3, "0a,FF,10", REG_BINARY, "0aff10"},
        {4, var, REG_BINARY, "010002"},
        {5, "one\r\ntwo", REG_MULTI_SZ, Hex("one\0two\0", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string name = "T" + std::to_string(c.type);
        ASSERT_TRUE(SetRegistryValueEvent(services, registry, 2, c.type, key.c_str(), name.c_str(), c.data.c_str()))
            << (failures.messages.empty() ? "" : failures.messages.back());
        const auto value = Read(key, name);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, c.stored);
        EXPECT_EQ(Hex(value->data.data(), static_cast<std::int32_t>(value->data.size())), c.bytes);
    }
    ASSERT_TRUE(SetRegistryValueEvent(services, registry, 2, 6, (key + "\\Only").c_str(), "", "ignored"));
    EXPECT_TRUE(Read(key + "\\Only", "") == std::nullopt);
    EXPECT_EQ(log.lines.back(), "RegKeyCreated 2 " + key + "\\Only");

    Take();
    failures.messages.clear();
    EXPECT_FALSE(SetRegistryValueEvent(services, registry, 2, 3, key.c_str(), "Bad", "0a,FG"));
    EXPECT_FALSE(SetRegistryValueEvent(services, registry, 2, 4, key.c_str(), "NoFile", (dataFile + ".missing").c_str()));
    EXPECT_FALSE(SetRegistryValueEvent(services, registry, 2, 7, key.c_str(), "Seven", "x"));
    // A file one byte larger than a value takes is refused, not read whole.
    const std::string large = dir.file("large.bin");
    ASSERT_TRUE(WriteWholeFile(large, std::string(kMaxRegistryValueData + 1, 'x')));
    EXPECT_FALSE(SetRegistryValueEvent(services, registry, 2, 4, key.c_str(), "Large", large.c_str()));
    EXPECT_EQ(failures.messages.size(), 4u);
    EXPECT_EQ(failures.messages.back(), "The file " + large + " is larger than a registration value holds (65535 bytes)");
    EXPECT_FALSE(Read(key, "Bad"));
    EXPECT_FALSE(Read(key, "NoFile"));
    EXPECT_FALSE(Read(key, "Large"));
    EXPECT_TRUE(Take().empty()) << "nothing logged for failed events";

    // One of exactly that size is stored.
    ASSERT_TRUE(WriteWholeFile(large, std::string(kMaxRegistryValueData, 'y')));
    ASSERT_TRUE(SetRegistryValueEvent(services, registry, 2, 4, key.c_str(), "Large", large.c_str()));
    const auto stored = Read(key, "Large");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data.size(), kMaxRegistryValueData);
}

TEST_F(RegIni, ReadRegistryValueGivesStringsAndDwordsAsText) {
    const std::string key = std::string(kBase) + "\\Read";
    // Above 2147483647, so a conversion through a signed number would print a minus sign.
    const DWORD number = 4000000000u;
    registry.setString({2, key}, "S", "text");
    registry.setValue({2, key}, "D", REG_DWORD, &number, 4);
    registry.setValue({2, key}, "B", REG_BINARY, "\x01\x02", 2);
    registry.setString({2, key}, "Long", std::string(300, 'l'));
    const std::string exists = IntVar(1), value = Var(1);
    struct {
        const char* name;
        int exists;
        const char* text;
    } cases[] = {{"S", 1, "text"}, {"D", 1, "4000000000"}, {"B", 0, ""}, {"Missing", 0, ""}, {"Long", 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier text shows that the variable is cleared when nothing usable is found.
        // ReadIniEntryEvent differs here and leaves it alone.
        std::strcpy(variables.findStringVariable(value.c_str()), "before");
        // A value that is not there is no failure: the event succeeds and reports the absence
        // through the integer variable.
        ASSERT_TRUE(ReadRegistryValueEvent(services, registry, 2, key.c_str(), c.name, exists.c_str(), value.c_str()));
        EXPECT_EQ(*variables.findIntVariable(exists.c_str()), c.exists);
        EXPECT_STREQ(variables.findStringVariable(value.c_str()), c.text);
    }
}

TEST_F(RegIni, IniOperationsLogWhatTheyChange) {
    const std::string file = dir.file("new dir\\app.ini");
    // The directory made for the file goes with it.
    ASSERT_TRUE(ini.insertEntry(file, "Paths", "lib", "a", 5));
    EXPECT_EQ(Take(), (std::vector<std::string>{"DirCreated " + dir.file("new dir"), "FileCreated " + file,
                                                "IniSectionAdded " + file + " [Paths]",
                                                "IniEntryInserted [Paths] lib #0"}));
    ASSERT_TRUE(ini.insertEntry(file, "Paths", "lib", "b", 1000));
    EXPECT_EQ(Take(), (std::vector<std::string>{"IniEntryInserted [Paths] lib #1"}));
    ASSERT_TRUE(ini.setEntry(file, "Paths", "lib", "B2", 1));
    EXPECT_EQ(Take(), (std::vector<std::string>{"IniEntryChanged [Paths] lib=b #1"}));
    ASSERT_TRUE(ini.setEntry(file, "Paths", "lib", "c", 7));
    EXPECT_EQ(Take(), (std::vector<std::string>{"IniEntryInserted [Paths] lib #2"}));
    ASSERT_TRUE(ini.deleteEntry(file, "Paths", "lib", 0));
    EXPECT_EQ(Take(), (std::vector<std::string>{"IniEntryDeleted [Paths] lib=a #0"}));
    EXPECT_TRUE(ini.deleteEntry(file, "Paths", "lib", 9));
    EXPECT_TRUE(Take().empty());

    // A section that is already there is not logged as added: undoing the
    // record would remove the user's own section.
    ASSERT_TRUE(ini.addSection(file, "paths"));
    EXPECT_TRUE(Take().empty());
    ASSERT_TRUE(ini.addSection(file, "Other"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"IniSectionAdded " + file + " [Other]"}));

    ASSERT_TRUE(ini.deleteSection(file, "Paths"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"IniEntryDeleted [Paths] lib=B2 #0", "IniEntryDeleted [Paths] lib=c #0",
                                                "IniSectionDeleted " + file + " [Paths]"}));
    EXPECT_EQ(ReadWholeFile(file).find("Paths"), std::string::npos) << ReadWholeFile(file);
    EXPECT_TRUE(ini.deleteSection(file, "Paths"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(RegIni, WriteIniEntryByModeAndTheSystemIniFlag) {
    const std::string file = dir.file("modes.ini");
    ASSERT_TRUE(WriteWholeFile(file, "[drivers]\nwave=First\nwave=Driver.DRV\n"));
    // The rows share one file and build on each other: each text is the starting point of the next
    // row, so they cannot be reordered. The first two must leave the file as it is, the next two
    // append, and the last replaces only the first entry.
    struct {
        int mode;
        const char* value;
        const char* text;  // the file afterwards
    } cases[] = {
        {1, "driver.drv", "[drivers]\nwave=First\nwave=Driver.DRV\n"},
        {3, "x", "[drivers]\nwave=First\nwave=Driver.DRV\n"},
        {1, "new", "[drivers]\nwave=First\nwave=Driver.DRV\nwave=new\n"},
        {2, "First", "[drivers]\nwave=First\nwave=Driver.DRV\nwave=new\nwave=First\n"},
        {0, "set", "[drivers]\nwave=set\nwave=Driver.DRV\nwave=new\nwave=First\n"},
    };
    bool systemIni = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.value);
        ASSERT_TRUE(WriteIniEntryEvent(services, ini, c.mode, file.c_str(), "drivers", "wave", c.value, systemIni));
        std::string text = ReadWholeFile(file);
        // Carriage returns are removed so that the comparison does not depend on which line ends
        // the writer uses.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(text, c.text);
    }
    // None of the writes to a file in the scratch directory may set the flag.
    EXPECT_FALSE(systemIni);
    EXPECT_FALSE(WriteIniEntryEvent(services, ini, 4, file.c_str(), "drivers", "wave", "x", systemIni));

    // "system.ini" of the Windows directory, however it is spelled.
    const std::string systemFile = WindowsDirectory()->text() + "\\system.ini";
    // Read before the write, to tell at the end whether the file had any content of its own.
    const std::string before = ReadWholeFile(systemFile);
    // The extra "." and the capitals show that the paths are compared normalized and without case,
    // not as plain text.
    const std::string spelled = WindowsDirectory()->text() + "\\.\\SYSTEM.INI";
    ASSERT_TRUE(WriteIniEntryEvent(services, ini, 2, spelled.c_str(), "PellamTest", "k", "v", systemIni));
    EXPECT_TRUE(systemIni);
    // This is a real file of the Wine session, so the section written above is taken out again.
    // The file itself is deleted only if it held no text before.
    ini.deleteSection(systemFile, "PellamTest");
    if (before.empty()) DeleteFileA(systemFile.c_str());
}

TEST_F(RegIni, ReadIniEntryReadsTheFirstEntryAndLeavesTheValueWhenMissing) {
    // The repeated key shows that the first entry wins. The key with no value shows that an empty
    // entry still counts as present, with flag 1 and empty text.
    ASSERT_TRUE(WriteWholeFile(dir.file("r.ini"), "[s]\nk=one\nk=two\nempty=\n"));
    const std::string exists = IntVar(2), value = Var(2);
    struct {
        const char* file;
        const char* entry;
        int exists;
        const char* value;
    } cases[] = {
        {"r.ini", "k", 1, "one"},
        {"r.ini", "empty", 1, ""},
        {"r.ini", "none", 0, "unchanged"},
        {"missing.ini", "k", 0, "unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.entry);
        // Set again for every row; otherwise a row that must leave the variable alone would find
        // the text of the row before.
        std::strcpy(variables.findStringVariable(value.c_str()), "unchanged");
        // The directory and the file name are passed separately. A missing file is handled like a
        // missing entry: the event succeeds and the flag is 0.
        ASSERT_TRUE(ReadIniEntryEvent(services, dir.path().c_str(), c.file, "s", c.entry, exists.c_str(), value.c_str()));
        EXPECT_EQ(*variables.findIntVariable(exists.c_str()), c.exists);
        EXPECT_STREQ(variables.findStringVariable(value.c_str()), c.value);
    }
}

}  // namespace
}  // namespace pellam::installer
