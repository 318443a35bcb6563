// The language module under Wine: "cv%s.dll" loaded from the test program's
// own directory (the build copies the test modules there), its texts read
// through the installer's lookup, a missing number, a missing module, freed.

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "core/installer/langset/language_table.h"
#include "core/installer/langset/language_texts.h"
#include "installer/langset/language_module.h"

namespace pellam::installer {
namespace {

constexpr int kDeu = 1;
constexpr int kEnu = 3;
constexpr int kDan = 0;  // no module of this language is built

bool ModuleMapped(const char* name) { return GetModuleHandleA(name) != nullptr; }

TEST(LanguageModule, LoadsFromTheProgramDirectoryReadsTextsAndFrees) {
    LanguageModule module;
    ASSERT_FALSE(ModuleMapped("cvenu.dll"));
    ASSERT_TRUE(module.load(kEnu));
    EXPECT_TRUE(module.loaded());
    EXPECT_EQ(module.index(), kEnu);
    EXPECT_TRUE(ModuleMapped("cvenu.dll"));
    EXPECT_EQ(CurrentLanguageTextSource(), &module);
    EXPECT_EQ(ResourceInstance(module), module.handle());

    EXPECT_EQ(LanguageText(100), "Test language module (US English)");
    EXPECT_EQ(LanguageText(74), "Please insert disk: %s");
    EXPECT_EQ(LanguageText(81), "Error");
    EXPECT_EQ(LanguageText(99), "NO SUCH STRING!!!");
    EXPECT_EQ(LanguageText(300).size(), kLanguageTextMaxLength);  // a 280-character text, cut

    module.free();
    EXPECT_FALSE(module.loaded());
    EXPECT_FALSE(ModuleMapped("cvenu.dll"));
    EXPECT_EQ(CurrentLanguageTextSource(), nullptr);
    EXPECT_EQ(LanguageText(100), "NO SUCH STRING!!!");
    EXPECT_EQ(ResourceInstance(module), GetModuleHandleA(nullptr));
}

TEST(LanguageModule, TheOwnTableFillsWhatTheModuleLacks) {
    LanguageModule module;
    ASSERT_TRUE(module.load(kDeu));
    EXPECT_EQ(LanguageText(81), "Fehler");
    EXPECT_EQ(LanguageText(82), "&Help");  // not in this module
    EXPECT_EQ(LanguageText(100), "Test-Sprachmodul (Deutsch)");
}

TEST(LanguageModule, AMissingModuleFailsAndKeepsTheLoadedOne) {
    LanguageModule module;
    EXPECT_FALSE(module.load(kDan));
    EXPECT_FALSE(module.loaded());
    EXPECT_EQ(LanguageText(81), "Error");

    ASSERT_TRUE(module.load(kEnu));
    EXPECT_FALSE(module.load(kDan));
    EXPECT_EQ(module.index(), kEnu);
    EXPECT_EQ(LanguageText(100), "Test language module (US English)");

    // Another language replaces the first one, which is unloaded.
    ASSERT_TRUE(module.load(kDeu));
    EXPECT_FALSE(ModuleMapped("cvenu.dll"));
    EXPECT_EQ(LanguageText(100), "Test-Sprachmodul (Deutsch)");
}

TEST(LanguageModule, ANamedDirectoryWithoutModulesFails) {
    LanguageModule module;
    EXPECT_FALSE(module.loadFrom("C:\\no such directory", kEnu));
    EXPECT_TRUE(module.loadFrom(ProgramDirectory() + "\\", kEnu));
}

TEST(LanguageModule, NamesAndTheSystemSetting) {
    EXPECT_EQ(LanguageModuleName(kEnu), "cvenu.dll");
    EXPECT_EQ(LanguageModuleName(14), "cvptg.dll");

    // win.ini's setting, written and restored through the profile functions.
    char saved[64] = {};
    const bool had = GetProfileStringA("Intl", "sLanguage", "", saved, sizeof saved) > 0;
    ASSERT_TRUE(WriteProfileStringA("Intl", "sLanguage", "ESM"));
    EXPECT_EQ(SystemLanguageSetting(), "ESM");
    EXPECT_EQ(SystemLanguage(), 4);
    ASSERT_TRUE(WriteProfileStringA("Intl", "sLanguage", "xyz"));
    EXPECT_EQ(SystemLanguage(), kEnu);
    ASSERT_TRUE(WriteProfileStringA("Intl", "sLanguage", nullptr));
    EXPECT_EQ(SystemLanguageSetting(), "enu");
    if (had) {
        WriteProfileStringA("Intl", "sLanguage", saved);
    }
}

}  // namespace
}  // namespace pellam::installer
