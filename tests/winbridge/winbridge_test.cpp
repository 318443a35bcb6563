// winbridge.dll as the IDE's JVM sees it: loaded by LoadLibrary, its methods
// found by their decorated names and called with a JNI environment that
// records every string obtained and given back.

#include "platform/win32/environment.h"
#include "platform/win32/registry.h"
#include "tests/support/test_files.h"
#include "tests/winbridge/fake_jni.h"
#include "tests/winbridge/winbridge_module.h"
#include "winbridge/bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace pellam::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The predefined roots as 32-bit numbers. They have the top bit set, so they turn negative when
// passed as a jint: 0x80000001 becomes -2147483647.
constexpr std::uint32_t kClassesRoot = 0x80000000u;
constexpr std::uint32_t kCurrentUser = 0x80000001u;
constexpr std::uint32_t kLocalMachine = 0x80000002u;

// Digits in a cycle, so that a lost or doubled byte shows where it happened.
std::string Pattern(size_t length) {
    // Pattern(12) gives "012345678901".
    std::string s;
    for (size_t i = 0; i < length; ++i) s.push_back(static_cast<char>('0' + i % 10));
    return s;
}

// The system's description of an error code, as a report quotes it.
std::string SystemText(DWORD code) {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // which the system sets to a block that LocalFree must release. A code without a text gives
    // length 0 and so an empty string. The text is kept whole, with any line end it has, because
    // reports are compared exactly.
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    return result;
}

// The whole string expected for a failure: an X, the message, then the code in decimal with the
// system's text in quotes. A successful read begins with an o instead, so the first character
// tells the two apart.
std::string Report(const std::string& message, DWORD code) {
    return "X" + message + "\nError no " + std::to_string(code) + " \"" + SystemText(code) + "\".";
}

class Winbridge : public ::testing::Test {
protected:
    // GoogleTest runs this once for each suite, those of the derived fixtures included, so the
    // tests of one suite share one loaded module and the next suite loads it again.
    static void SetUpTestSuite() { module_ = new WinbridgeModule(BuildDirectory() + "\\winbridge\\winbridge.dll"); }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    // After a fatal failure in SetUp GoogleTest skips the test body, so no body calls through a
    // null method pointer.
    void SetUp() override { ASSERT_TRUE(module_->error.empty()) << module_->error; }

    // Every string the library obtained was given back, and it made at most
    // one result string.
    static void ExpectBalanced(const FakeJni& jni, int strings) {
        // The count is exact: each Java string argument must be fetched once, so even an extra
        // fetch that is properly released fails here.
        EXPECT_EQ(jni.acquired(), strings);
        EXPECT_EQ(jni.released(), strings);
        EXPECT_EQ(jni.outstanding(), 0u);
        EXPECT_LE(jni.created(), 1);
        EXPECT_THAT(jni.misuses(), IsEmpty());
    }

    // Each call gets its own FakeJni, so the counts belong to this call alone. The result lives
    // inside that object, and bytes() copies it out before it is destroyed.
    static std::optional<std::string> GetEnv(const std::string& name) {
        FakeJni jni;
        jstring result = module_->getEnv(jni.env(), nullptr, jni.string(name));
        ExpectBalanced(jni, 1);
        if (!result) return std::nullopt;
        return FakeJni::bytes(result);
    }

    static std::string GetRegStringValue(std::uint32_t root, const std::string& key, const std::string& value) {
        FakeJni jni;
        jstring result = module_->getRegStringValue(jni.env(), nullptr, static_cast<jint>(root), jni.string(key),
                                                    jni.string(value));
        ExpectBalanced(jni, 2);
        EXPECT_NE(result, nullptr) << "getRegStringValue never returns null";
        // A null result has already failed the check above; the placeholder keeps it from being
        // dereferenced and cannot equal a real answer, which starts with o or X.
        return result ? FakeJni::bytes(result) : std::string("<null>");
    }

    static WinbridgeModule* module_;
};

WinbridgeModule* Winbridge::module_ = nullptr;

TEST_F(Winbridge, ExportsExactlyTheTwoStandardCallNames) {
    std::vector<std::string> names = ExportedNames(module_->module);
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("_Java_nativ_W32Native_getEnv@12", "_Java_nativ_W32Native_getRegStringValue@20"));
}

TEST_F(Winbridge, NeedsNothingButSystemLibraries) {
    // A JVM's directory holds no compiler runtime DLLs.
    std::vector<std::string> dlls = ImportedDlls(module_->module);
    // Import tables may spell DLL names in any case, so they are upper-cased in place before
    // sorting and comparing.
    for (std::string& name : dlls) CharUpperA(name.data());
    std::sort(dlls.begin(), dlls.end());
    EXPECT_THAT(dlls, ElementsAre("ADVAPI32.DLL", "KERNEL32.DLL", "MSVCRT.DLL"));
}

// --- getEnv -----------------------------------------------------------------

constexpr const char* kVariable = "PELLAM_WINBRIDGE_TEST";

// Counts the library's environment queries (and the buffer size of each)
// by standing in for its import of GetEnvironmentVariableA.
struct QueryLog {
    // The buffer sizes in call order, one entry per query.
    std::vector<DWORD> sizes;
    // Called with the number of the query about to run, counted from 1 since the sizes were last
    // cleared; it may be empty.
    std::function<void(size_t query)> beforeQuery;
    void* original = nullptr;
};
// The replacement must keep the exact signature of the Win32 function, which has no room for a
// context pointer, so it finds the current test's log here. It is set only while a WinbridgeEnv
// test runs.
QueryLog* g_queries = nullptr;

DWORD WINAPI CountingGetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    g_queries->sizes.push_back(size);
    // The hook runs after the query is logged but before it is passed on, so a change the hook
    // makes is what this very query sees.
    if (g_queries->beforeQuery) g_queries->beforeQuery(g_queries->sizes.size());
    return reinterpret_cast<decltype(&GetEnvironmentVariableA)>(g_queries->original)(name, buffer, size);
}

class WinbridgeEnv : public Winbridge {
protected:
    void SetUp() override {
        Winbridge::SetUp();
        patch_.emplace(module_->module, "KERNEL32.dll", "GetEnvironmentVariableA",
                       reinterpret_cast<void*>(&CountingGetEnvironmentVariableA));
        ASSERT_TRUE(patch_->applied()) << "winbridge.dll does not import GetEnvironmentVariableA";
        // The replacement uses both the original pointer and g_queries on each call, so both must
        // be in place before a test calls getEnv.
        log_.original = patch_->original();
        g_queries = &log_;
    }
    void TearDown() override {
        // The import is restored before the log pointer is cleared, so the module can no longer
        // reach the replacement when g_queries is null. It also happens before the suite unloads
        // the module, whose memory the patch writes to.
        patch_.reset();
        g_queries = nullptr;
        SetEnvironmentVariableA(kVariable, nullptr);
    }
    static void Set(const std::optional<std::string>& value) {
        // A failure is accepted when the variable is being removed, as it may not have been set to
        // begin with.
        ASSERT_TRUE(SetEnvironmentVariableA(kVariable, value ? value->c_str() : nullptr) || !value);
    }

    QueryLog log_;
    std::optional<ImportPatch> patch_;
};

// An unset value removes the variable, and an unset expected means that getEnv returns null. An
// empty variable also gives null, so getEnv does not tell the two apart.
struct EnvCase {
    const char* label;
    std::optional<std::string> value;
    std::optional<std::string> expected;
    std::vector<DWORD> querySizes;
};

TEST_F(WinbridgeEnv, ReadsInOneQueryUpTo269CharactersAndInASecondOneBeyond) {
    // When the buffer is too small the system returns the size needed, terminator included. 269
    // characters and the terminator just fill 270 bytes; 270 characters need 271, which becomes
    // the size of the second query, and 5000 need 5001.
    const EnvCase cases[] = {
        {"one character", "x", "x", {270}},
        {"269 characters", Pattern(269), Pattern(269), {270}},
        {"270 characters", Pattern(270), Pattern(270), {270, 271}},
        {"5000 characters", Pattern(5000), Pattern(5000), {270, 5001}},
        {"not set", std::nullopt, std::nullopt, {270}},
        {"set but empty", "", std::nullopt, {270}},
        {"non-ASCII bytes", "caf\xE9 gr\xFC\xDF", "caf\xE9 gr\xFC\xDF", {270}},
    };
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(c.label);
        Set(c.value);
        // The log is shared by all cases, so it is emptied to leave only this case's queries.
        log_.sizes.clear();
        EXPECT_EQ(GetEnv(kVariable), c.expected);
        EXPECT_EQ(log_.sizes, c.querySizes);
    }
}

TEST_F(WinbridgeEnv, AValueThatChangesBetweenTheQueriesIsReadAsItIsThen) {
    struct ChangeCase {
        const char* label;
        std::optional<std::string> changedTo;
        std::optional<std::string> expected;
        std::vector<DWORD> querySizes;
    };
    // Each case starts from 300 characters, so the first query of 270 is answered with 301. Text
    // grown to 600 characters no longer fits 301 bytes and needs a third query of 601, while a
    // shorter or removed value is settled by the second.
    const ChangeCase cases[] = {
        {"grown", Pattern(600), Pattern(600), {270, 301, 601}},
        {"shrunk", "short", "short", {270, 301}},
        {"removed", std::nullopt, std::nullopt, {270, 301}},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.label);
        Set(Pattern(300));
        log_.sizes.clear();
        log_.beforeQuery = [&](size_t query) {
            // Only the second query triggers the change, so the third one in the grown case reads
            // a stable value.
            if (query == 2) Set(c.changedTo);
        };
        EXPECT_EQ(GetEnv(kVariable), c.expected);
        EXPECT_EQ(log_.sizes, c.querySizes);
        // The hook refers to this round's case, so it is dropped before the loop moves on.
        log_.beforeQuery = nullptr;
    }
}

// getEnv reads through the Win32 layer's reader, which the launcher and the
// wedges use as well; there a value that is set but empty is not an unset one.
TEST(Win32Environment, TellsAnEmptyValueFromAnUnsetOneAndReadsPastTheFirstBuffer) {
    // With their terminators, 255 characters fill exactly 256 bytes and 256 characters need 257,
    // so the two lie on either side of that size; 5000 is far beyond it.
    const std::optional<std::string> values[] = {std::nullopt, "", "x", Pattern(255), Pattern(256), Pattern(5000)};
    for (const std::optional<std::string>& value : values) {
        SCOPED_TRACE(value ? std::to_string(value->size()) + " characters" : "not set");
        SetEnvironmentVariableA(kVariable, value ? value->c_str() : nullptr);
        // Comparing optionals keeps an empty string and an unset variable apart, which a
        // comparison of plain strings would not.
        EXPECT_EQ(win32::GetEnvironmentValue(kVariable), value);
    }
    SetEnvironmentVariableA(kVariable, nullptr);
}

// --- getRegStringValue ------------------------------------------------------

const std::string kKey = "Software\\PellamTests\\winbridge";

class WinbridgeRegistry : public Winbridge {
protected:
    void SetUp() override {
        Winbridge::SetUp();
        // Removes what an interrupted run may have left. The result is ignored because the key is
        // normally absent.
        RegDeleteKeyA(HKEY_CURRENT_USER, kKey.c_str());
        key_ = win32::CreateRegistryKey(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS);
        ASSERT_TRUE(key_);
        // The registry stores exactly the bytes given, so each terminator is added by hand, and
        // its absence elsewhere is deliberate.
        SetValue("Text", REG_SZ, std::string("hello world") + '\0');
        SetValue("Empty", REG_SZ, std::string(1, '\0'));
        // An empty name writes the key's default value.
        SetValue("", REG_SZ, std::string("the default") + '\0');
        SetValue("Expandable", REG_EXPAND_SZ, std::string("%SystemRoot%\\x") + '\0');
        SetValue("Dword", REG_DWORD, std::string("ABC\0", 4));
        SetValue("FullDword", REG_DWORD, "ABCD");
        SetValue("ZeroDword", REG_DWORD, std::string(4, '\0'));
        SetValue("Binary", REG_BINARY, std::string("ab\0cd", 5));
        // These three surround a size of 1024 bytes: 1023 characters and a terminator fill it,
        // 1024 without a terminator fill it too, and 1024 with one make 1025, which the tests
        // expect to be refused.
        SetValue("Fits", REG_SZ, Pattern(1023) + '\0');
        SetValue("Unterminated", REG_BINARY, Pattern(1024));
        SetValue("TooLong", REG_SZ, Pattern(1024) + '\0');
        SetValue("NonAscii", REG_SZ, std::string("gr\xFC\xDF \xE9t\xE9") + '\0');
    }
    void TearDown() override {
        // A deleted key lingers until its last handle is closed, so the handle goes first. The
        // parent is deleted last, since RegDeleteKeyA refuses a key that still has subkeys.
        key_.close();
        RegDeleteKeyA(HKEY_CURRENT_USER, kKey.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PellamTests");
    }
    void SetValue(const char* name, DWORD type, const std::string& data) {
        ASSERT_EQ(RegSetValueExA(key_.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS)
            << name;
    }

    win32::OwnedKey key_;
};

// The expected text is the complete return value, with its leading o or X.
struct RegCase {
    std::uint32_t root;
    std::string key;
    std::string value;
    std::string expected;
};

TEST_F(WinbridgeRegistry, GivesTheValuesBytesUpToTheFirstNulWhateverItsType) {
    // The type changes nothing: a REG_DWORD is given as its raw bytes and REG_EXPAND_SZ is not
    // expanded. The five binary bytes stop at the NUL after "ab", while FullDword and Unterminated
    // hold no NUL and end at their stored length.
    const RegCase cases[] = {
        {kCurrentUser, kKey, "Text", "ohello world"},
        {kCurrentUser, kKey, "Empty", "o"},
        {kCurrentUser, kKey, "", "othe default"},
        {kCurrentUser, kKey, "Expandable", "o%SystemRoot%\\x"},
        {kCurrentUser, kKey, "Dword", "oABC"},
        {kCurrentUser, kKey, "FullDword", "oABCD"},
        {kCurrentUser, kKey, "ZeroDword", "o"},
        {kCurrentUser, kKey, "Binary", "oab"},
        {kCurrentUser, kKey, "Fits", "o" + Pattern(1023)},
        {kCurrentUser, kKey, "Unterminated", "o" + Pattern(1024)},
        {kCurrentUser, kKey, "NonAscii", "ogr\xFC\xDF \xE9t\xE9"},
    };
    for (const RegCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GetRegStringValue(c.root, c.key, c.value), c.expected);
    }
}

TEST_F(WinbridgeRegistry, ReportsAKeyOrValueItCannotReadWithTheSystemsText) {
    // The expected reports quote this text, so a system without it fails here with a clear cause
    // and not in each comparison.
    ASSERT_FALSE(SystemText(ERROR_FILE_NOT_FOUND).empty());
    const std::string opening = "Error opening registry key ";
    const std::string querying = "Error querying value ";
    // 0x7FFF0000 is neither a predefined root nor an open key, so it is named UNKNOWN and the
    // system rejects the handle. TooLong exists but holds 1025 bytes, hence ERROR_MORE_DATA where
    // an absent value gives ERROR_FILE_NOT_FOUND.
    const RegCase cases[] = {
        {kCurrentUser, kKey + "\\Missing", "Text",
         Report(opening + "HKEY_CURRENT_USER " + kKey + "\\Missing.", ERROR_FILE_NOT_FOUND)},
        {kLocalMachine, "Software\\PellamTests\\Missing", "Text",
         Report(opening + "HKEY_LOCAL_MACHINE Software\\PellamTests\\Missing.", ERROR_FILE_NOT_FOUND)},
        {kCurrentUser, "Software\\PellamTests\\caf\xE9", "Text",
         Report(opening + "HKEY_CURRENT_USER Software\\PellamTests\\caf\xE9.", ERROR_FILE_NOT_FOUND)},
        {0x7FFF0000u, "Software", "Text", Report(opening + "UNKNOWN Software.", ERROR_INVALID_HANDLE)},
        {kCurrentUser, kKey, "Absent",
         Report(querying + "Absent of registry key HKEY_CURRENT_USER " + kKey + ".", ERROR_FILE_NOT_FOUND)},
        {kCurrentUser, kKey, "TooLong",
         Report(querying + "TooLong of registry key HKEY_CURRENT_USER " + kKey + ".", ERROR_MORE_DATA)},
    };
    for (const RegCase& c : cases) {
        SCOPED_TRACE(c.key + " " + c.value);
        EXPECT_EQ(GetRegStringValue(c.root, c.key, c.value), c.expected);
    }
}

TEST_F(WinbridgeRegistry, NamesEveryPredefinedRootInItsMessages) {
    // The last entry is one past the highest named root and shows where the names end.
    const std::pair<std::uint32_t, const char*> roots[] = {
        {kClassesRoot, "HKEY_CLASSES_ROOT"},     {kCurrentUser, "HKEY_CURRENT_USER"},
        {kLocalMachine, "HKEY_LOCAL_MACHINE"},   {0x80000003u, "HKEY_USERS"},
        {0x80000004u, "HKEY_PERFORMANCE_DATA"}, {0x80000005u, "HKEY_CURRENT_CONFIG"},
        {0x80000006u, "HKEY_DYN_DATA"},          {0x80000007u, "UNKNOWN"},
    };
    for (const auto& [root, name] : roots) {
        SCOPED_TRACE(name);
        // The match stops before the error number, which need not be the same for every root.
        EXPECT_THAT(GetRegStringValue(root, "PellamTests\\Missing", "v"),
                    StartsWith(std::string("XError opening registry key ") + name + " PellamTests\\Missing.\nError no "));
    }
}

TEST_F(WinbridgeRegistry, PassesARootOutsideTheTableToTheSystemAsAKeyHandle) {
    // An open key of this process is a valid handle the table does not know.
    auto handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key_.get()));
    // Opening an empty key name under a handle gives the same key again, so "Text" is read from
    // kKey itself.
    EXPECT_EQ(GetRegStringValue(handle, "", "Text"), "ohello world");
}

TEST(WinbridgeErrorReport, StandsInNullForAnErrorTheSystemHasNoTextFor) {
    // Bit 29 marks application-defined codes, for which the system has no message. 0x2000ABCD is
    // 536870912 + 43981 = 536914893 in decimal.
    EXPECT_EQ(winbridge::ErrorReport("Error opening registry key UNKNOWN x.", 0x2000ABCD),
              "XError opening registry key UNKNOWN x.\nError no 536914893 \"(null)\".");
}

// --- the JNI side -------------------------------------------------------------

TEST_F(Winbridge, AStringTheJvmCannotProvideEndsTheCallWithEverythingReleased) {
    struct FailCase {
        const char* label;
        bool registry;
        int failingAcquisition;
        int released;
    };
    // The key is fetched before the value, so when the second fetch fails one string is already
    // held and must be given back; when the first fails there is nothing to release.
    const FailCase cases[] = {
        {"getEnv name", false, 1, 0},
        {"getRegStringValue key", true, 1, 0},
        {"getRegStringValue value", true, 2, 1},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.label);
        FakeJni jni;
        jni.failAcquisition(c.failingAcquisition);
        jstring result = c.registry ? module_->getRegStringValue(jni.env(), nullptr, static_cast<jint>(kCurrentUser),
                                                                 jni.string("Software"), jni.string("v"))
                                    : module_->getEnv(jni.env(), nullptr, jni.string("PATH"));
        // With the JVM's OutOfMemoryError pending no new string may be made.
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(jni.created(), 0);
        // The fake counts the failed fetch as well, so acquired is one more than released although
        // nothing is outstanding. ExpectBalanced would therefore not fit here.
        EXPECT_EQ(jni.acquired(), c.failingAcquisition);
        EXPECT_EQ(jni.released(), c.released);
        EXPECT_EQ(jni.outstanding(), 0u);
        EXPECT_THAT(jni.misuses(), IsEmpty());
    }
}

TEST_F(WinbridgeRegistry, TakesANullJavaStringAsEmpty) {
    FakeJni jni;
    // An empty value name is the key's default value.
    jstring value = module_->getRegStringValue(jni.env(), nullptr, static_cast<jint>(kCurrentUser), jni.string(kKey),
                                               nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(FakeJni::bytes(value), "othe default");
    EXPECT_EQ(module_->getEnv(jni.env(), nullptr, nullptr), nullptr);
    // Only the key was fetched. Neither null argument may be passed to GetStringUTFChars, which
    // would record it as a misuse.
    EXPECT_EQ(jni.acquired(), 1);
    EXPECT_EQ(jni.outstanding(), 0u);
    EXPECT_THAT(jni.misuses(), IsEmpty());
}

}  // namespace
}  // namespace pellam::test
