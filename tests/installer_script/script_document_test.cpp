// The install script document: its layout against bytes encoded by hand,
// the refusals of the reader, the writer's refusals, round trips of every
// event kind in every version and width, and cuts at every byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/installer/script/script_reader.h"
#include "core/installer/script/script_writer.h"
#include "tests/installer_script/script_samples.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

using testing::SampleScript;
using testing::ScriptBytes;
using testing::SmallScript;

// Without addStandardKinds the registry would know no kind at all, and the reader would refuse the
// first event it met.
EventFactoryRegistry StandardFactories() {
    EventFactoryRegistry factories;
    factories.addStandardKinds();
    return factories;
}

// The registry is built on the first call and shared by all later ones; it is const, so no test
// can change what another one reads.
ScriptFault Read(const std::vector<std::uint8_t>& bytes, ScriptDocument& document) {
    static const EventFactoryRegistry factories = StandardFactories();
    MemoryInputStream in(bytes);
    return ReadScript(in, factories, document);
}

std::vector<std::uint8_t> Write(const ScriptDocument& document) {
    MemoryOutputStream out;
    // A refusal is reported with EXPECT because ASSERT cannot be used in a function that returns a
    // value. The caller then goes on with whatever bytes were produced.
    const ScriptFault fault = WriteScript(out, document);
    EXPECT_TRUE(fault.ok()) << fault.describe();
    return out.bytes();
}

// One event: kind code, base fields, then what `fields` adds.
std::function<void(ScriptBytes&)> OneEvent(std::int32_t kind, std::function<void(ScriptBytes&)> fields,
                                           std::int32_t undoPhase = 0) {
    // Captures by value, since the returned function runs later, when the script is encoded, and
    // the arguments of OneEvent are gone by then.
    return [=](ScriptBytes& b) {
        // The event count comes first, then the base fields in file order: kind, undo phase,
        // optional flag, condition "1" and an empty comment.
        b.int32(1).adaptive(kind).adaptive(undoPhase).adaptive(0).text("1").text("");
        fields(b);
    };
}

// ---- layout -------------------------------------------------------------------

class ScriptLayout : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// Checks both directions against the same hand-made bytes. Comparing only a write with a read
// would miss a mistake that reader and writer share.
TEST_P(ScriptLayout, HandEncodedScriptReadsAndWritesBackByteForByte) {
    SmallScript small;
    small.version = std::get<0>(GetParam());
    small.narrow = std::get<1>(GetParam());
    const auto bytes = small.encode();
    ScriptDocument document;
    const ScriptFault fault = Read(bytes, document);
    ASSERT_TRUE(fault.ok()) << fault.describe();
    EXPECT_EQ(document.version, small.version);
    EXPECT_EQ(document.narrow, small.narrow);
    EXPECT_EQ(document.documentMarker, -1);
    EXPECT_EQ(document.settings.productName, "Pellam");
    // ASSERT rather than EXPECT, because the next line indexes the vector; the null check on
    // current() below guards its dereferences in the same way.
    ASSERT_EQ(document.buildSet.projectFiles.size(), 1u);
    EXPECT_EQ(document.buildSet.projectFiles[0].fileName, "readme.txt");
    ASSERT_NE(document.buildSet.current(), nullptr);
    EXPECT_EQ(document.buildSet.current()->packagedFiles[0].dataOffset, 64);
    EXPECT_EQ(document.buildSet.current()->disks[0].diskLabel, "Disk 1");
    EXPECT_EQ(document.languageSet.defaultIndex, -1);
    EXPECT_EQ(document.languageSet.available[3], 1);
    EXPECT_EQ(document.uninstallOptions.uninstallValue, 100);
    EXPECT_EQ(Write(document), bytes);
}

// Three versions times two widths make six cases.
INSTANTIATE_TEST_SUITE_P(VersionsAndWidths, ScriptLayout,
                         ::testing::Combine(::testing::Values(300, 301, 302), ::testing::Bool()),
                         [](const auto& info) {
                             // Gives names such as V300Narrow. Googletest wants parameter names
                             // that are unique and made of letters, digits and underscores.
                             return "V" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "Narrow" : "Wide");
                         });

// In a narrow file an adaptive value takes two bytes, while an int32 keeps its four. The version
// is adaptive too: 302 is 0x012E and is stored as 2E 01.
TEST(ScriptLayout, NarrowFileStoresMinusOneInTwoBytesButCountsInFour) {
    SmallScript small;
    small.narrow = true;
    const auto bytes = small.encode();
    // 0x10, version 302, documentMarker -1, then the first int32 of the stamp.
    const std::vector<std::uint8_t> start = {0x10, 0x2E, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + start.size()), start);
    ScriptDocument document;
    ASSERT_TRUE(Read(bytes, document).ok());
    // The two bytes FF FF have to be sign extended; read as unsigned they would give 65535.
    EXPECT_EQ(document.documentMarker, -1);
    EXPECT_EQ(document.documentStamp[1], 1);
}

TEST(ScriptLayout, ComponentsAndUserDialogsInFileOrder) {
    SmallScript small;
    // Narrow on purpose: adaptive and int32 fields have the same size in a wide file, so a mix-up
    // of the two would not show there.
    small.narrow = true;
    // The first component refers to event 0, so one event has to exist or the reader refuses the
    // reference.
    small.events = OneEvent(34, [](ScriptBytes&) {});
    small.componentsAndDialogs = [](ScriptBytes& b, int) {
        b.int32(2);
        // Value, selects-events flag and flags, followed by name, description, size expression and
        // default expression. The flag differs from its neighbours, so swapped fields are noticed.
        b.adaptive(5).adaptive(1).adaptive(6).text("Program").text("The program").text("100").text("1");
        b.adaptive(1).int32(0);           // event references: adaptive count, int32 indexes
        b.adaptive(1).int32(1);           // a component listed after it
        // A second component with nothing in it: three zeros, four empty texts, then two reference
        // counts of zero with no indexes after them.
        b.adaptive(0).adaptive(0).adaptive(0).text("").text("").text("").text("");
        b.adaptive(0).adaptive(0);
        b.int32(2).int32(7).int32(-1);    // references before the dialogs, kept as stored
        b.int32(1);
        b.adaptive(1).adaptive(2).adaptive(3).adaptive(4).adaptive(5).adaptive(6);
        b.int32(1);                       // one control
        // Position and size come first, so 13 is the height. The 2 is the control type, checked
        // below as kControlEdit, and 14 and 15 are its two values.
        b.adaptive(10).adaptive(11).adaptive(12).adaptive(13).adaptive(2).adaptive(14).adaptive(15);
        b.adaptive(1).text("c:\\img.bmp").text("text").text("i").text("extra");
        // The dialog's name and title follow its controls; reading them before the control count
        // would shift everything after the six numbers.
        b.text("Options").text("Title");
    };
    const auto bytes = small.encode();
    ScriptDocument document;
    const ScriptFault fault = Read(bytes, document);
    ASSERT_TRUE(fault.ok()) << fault.describe();
    ASSERT_EQ(document.components.size(), 2u);
    const Component& first = document.components[0];
    EXPECT_EQ(first.componentValue, 5);
    EXPECT_EQ(first.selectsEvents, 1);
    EXPECT_EQ(first.componentFlags, 6);
    EXPECT_EQ(first.componentDescription, "The program");
    EXPECT_EQ(first.sizeExpression, "100");
    EXPECT_EQ(first.defaultExpression, "1");
    EXPECT_EQ(first.eventRefs, std::vector<std::int32_t>{0});
    EXPECT_EQ(first.componentRefs, std::vector<std::int32_t>{1});
    EXPECT_EQ(document.userDialogs.references, (std::vector<std::int32_t>{7, -1}));
    ASSERT_EQ(document.userDialogs.dialogs.size(), 1u);
    const UserDialog& dialog = document.userDialogs.dialogs[0];
    EXPECT_EQ(dialog.dialogX, 1);
    EXPECT_EQ(dialog.dialogListing, 6);
    EXPECT_EQ(dialog.dialogName, "Options");
    EXPECT_EQ(dialog.dialogTitle, "Title");
    ASSERT_EQ(dialog.controls.size(), 1u);
    const UserDialogControl& control = dialog.controls[0];
    EXPECT_EQ(control.height, 13);
    EXPECT_EQ(control.controlType, kControlEdit);
    EXPECT_EQ(control.controlValueB, 15);
    EXPECT_EQ(control.image.colourVariants, 1);
    EXPECT_EQ(control.image.path, "c:\\img.bmp");
    EXPECT_EQ(control.controlVariable, "i");
    EXPECT_EQ(control.controlExtra, "extra");
    EXPECT_EQ(Write(document), bytes);

    // A component naming one that is not there, or an event that is not there.
    for (auto [eventRef, componentRef] : std::vector<std::pair<int, int>>{{1, 1}, {0, 2}}) {
        // The init captures copy the loop's structured bindings, which a lambda cannot capture
        // directly before C++20.
        small.componentsAndDialogs = [eventRef = eventRef, componentRef = componentRef](ScriptBytes& b, int) {
            b.int32(1).adaptive(0).adaptive(0).adaptive(0).text("").text("").text("").text("");
            // There is one event and one component, so index 0 is the only valid one. The pair {1,
            // 1} stores event 1 and component 0, the pair {0, 2} stores event 0 and component 1,
            // so each case has exactly one bad reference.
            b.adaptive(1).int32(eventRef).adaptive(1).int32(componentRef == 2 ? 1 : 0);
            b.int32(0).int32(0);
        };
        EXPECT_EQ(Read(small.encode(), document).error, ScriptError::BadReference) << eventRef << componentRef;
    }
}

TEST(ScriptLayout, ScreenTitlesInFileOrder) {
    SmallScript small;
    small.screenLists = [](ScriptBytes& b) {
        b.int32(1);
        b.adaptive(1).adaptive(2).adaptive(3).adaptive(4).adaptive(0);  // common fields
        // Shadow mode, bold and italic as 1, 0, 1, then the text, the font face and the colour.
        // The colour is an int32, so all of 0x123456 fits in either width.
        b.adaptive(1).adaptive(0).adaptive(1).text("Pellam").text("Times").int32(0x123456);
        // Two references after the titles. The -3 comes back as it is: these numbers are not
        // checked against a list, unlike file, event and component references.
        b.int32(2).int32(9).int32(-3);
    };
    const auto bytes = small.encode();
    ScriptDocument document;
    const ScriptFault fault = Read(bytes, document);
    ASSERT_TRUE(fault.ok()) << fault.describe();
    ASSERT_EQ(document.installScreen.titles.size(), 1u);
    const ScreenTitle& title = document.installScreen.titles[0];
    EXPECT_EQ(title.element.x, 1);
    EXPECT_EQ(title.element.height, 4);
    EXPECT_EQ(title.element.shown, 0);
    EXPECT_EQ(title.shadowMode, 1);
    EXPECT_EQ(title.bold, 0);
    EXPECT_EQ(title.italic, 1);
    EXPECT_EQ(title.text, "Pellam");
    EXPECT_EQ(title.fontFace, "Times");
    EXPECT_EQ(title.color, 0x123456);
    EXPECT_EQ(document.installScreen.scriptRefs, (std::vector<std::int32_t>{9, -3}));
    // This value and the next are not written by the lambda above; they come from the rest of the
    // encoded sample.
    EXPECT_EQ(document.installScreen.gauges.secondColor, 0x0000FF);
    EXPECT_EQ(document.installScreen.minimizeButton.y, 760);
    EXPECT_EQ(Write(document), bytes);
}

// Versions differ in layout, not just in number: version 300 has no components and no user
// dialogs, so a reader that takes the bytes for 302 looks for blocks that were never written.
TEST(ScriptLayout, Version300BytesReadAsVersion302Fail) {
    SmallScript small;
    small.version = 300;
    auto bytes = small.encode();
    ScriptDocument document;
    ASSERT_TRUE(Read(bytes, document).ok());
    // Only the low byte has to change, since both versions have 0x01 as their second byte. The
    // exact error is left open because it depends on where the misread data first stops making
    // sense.
    bytes[1] = 0x2E;  // 302 instead of 300 (0x012C)
    EXPECT_FALSE(Read(bytes, document).ok());
}

// ---- refusals -------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // Applied to a fresh SmallScript before it is encoded, so each case differs from a script that
    // loads in one point only.
    std::function<void(SmallScript&)> change;
    ScriptError error;
    const char* where;  // the start of the fault's field path
};

// Found by googletest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ScriptRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ScriptRefusal, LoadFailsWithItsReason) {
    SmallScript small;
    GetParam().change(small);
    const auto bytes = small.encode();
    ScriptDocument document;
    const ScriptFault fault = Read(bytes, document);
    EXPECT_EQ(fault.error, GetParam().error) << fault.describe();
    // rfind with position 0 looks at the start only, so this is a prefix test. A case can name
    // "events[" and leave open in which event the data ran out.
    EXPECT_EQ(fault.where.rfind(GetParam().where, 0), 0u) << fault.where;
    EXPECT_FALSE(fault.describe().empty());
}

// The index is the position in the sample's build integers: 0 is the target drive, 1 and 2 the
// flags, 3 the sector size, 6 diskParamC and 7 the event mode.
void Build(SmallScript& s, int field, std::int32_t value) { s.buildInts[field] = value; }

// Many cases sit one past the last accepted value: drive 26 after 0 to 25, reference 1 with a
// single file, or 256 characters plus ".txt" for a path of 260. The unknown kinds write just the
// count and the kind, because the reader must stop there before it asks for the base fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptRefusal,
    ::testing::Values(
        RefusalCase{"EventModeStoredAs5", [](SmallScript& s) { Build(s, 7, 5); }, ScriptError::OutOfRange,
                    "buildSet.builds[0].eventMode"},
        RefusalCase{"TargetDrive26", [](SmallScript& s) { Build(s, 0, 26); }, ScriptError::OutOfRange,
                    "buildSet.builds[0].targetDrive"},
        RefusalCase{"BuildFlagA2", [](SmallScript& s) { Build(s, 1, 2); }, ScriptError::OutOfRange,
                    "buildSet.builds[0].buildFlagA"},
        RefusalCase{"BuildFlagB3", [](SmallScript& s) { Build(s, 2, 3); }, ScriptError::OutOfRange,
                    "buildSet.builds[0].buildFlagB"},
        RefusalCase{"NegativeSectorSize", [](SmallScript& s) { Build(s, 3, -1); }, ScriptError::OutOfRange,
                    "buildSet.builds[0].sectorSize"},
        RefusalCase{"NegativeDiskParamC", [](SmallScript& s) { Build(s, 6, -2847); }, ScriptError::OutOfRange,
                    "buildSet.builds[0].diskParamC"},
        RefusalCase{"PackagedFileRefersPastTheFiles", [](SmallScript& s) { s.packagedFileRef = 1; },
                    ScriptError::BadReference, "buildSet.builds[0].packagedFiles[0].file"},
        RefusalCase{"NegativeReference", [](SmallScript& s) { s.packagedFileRef = -1; }, ScriptError::BadReference,
                    "buildSet.builds[0].packagedFiles[0].file"},
        RefusalCase{"PathOf260Characters", [](SmallScript& s) { s.fileName = std::string(256, 'x') + ".txt"; },
                    ScriptError::TooLong, "buildSet.projectFiles[0].projectPath"},
        RefusalCase{"UnknownKind1",
                    [](SmallScript& s) { s.events = [](ScriptBytes& b) { b.int32(1).adaptive(1); }; },
                    ScriptError::UnknownEventKind, "events[0].kind"},
        RefusalCase{"UnknownKind13",
                    [](SmallScript& s) { s.events = [](ScriptBytes& b) { b.int32(1).adaptive(13); }; },
                    ScriptError::UnknownEventKind, "events[0].kind"},
        RefusalCase{"UnknownKind54",
                    [](SmallScript& s) { s.events = [](ScriptBytes& b) { b.int32(1).adaptive(54); }; },
                    ScriptError::UnknownEventKind, "events[0].kind"},
        RefusalCase{"UndoPhase3", [](SmallScript& s) { s.events = OneEvent(34, [](ScriptBytes&) {}, 3); },
                    ScriptError::OutOfRange, "events[0].undoPhase"},
        RefusalCase{"CompletionMode5",
                    [](SmallScript& s) {
                        // Only the 5 is out of range; the two zeros complete the event, so the
                        // mode is the one thing to refuse.
                        s.events = OneEvent(8, [](ScriptBytes& b) { b.adaptive(5).adaptive(0).adaptive(0); });
                    },
                    ScriptError::OutOfRange, "events[0].completionMode"},
        RefusalCase{"NegativeEventCount", [](SmallScript& s) { s.events = [](ScriptBytes& b) { b.int32(-1); }; },
                    ScriptError::BadCount, "events"},
        RefusalCase{"HugeEventCountWithLittleData",
                    [](SmallScript& s) { s.events = [](ScriptBytes& b) { b.int32(0x7FFFFFFF); }; },
                    ScriptError::EndOfData, "events["},
        RefusalCase{"WindowMode4", [](SmallScript& s) { s.windowMode = 4; }, ScriptError::OutOfRange,
                    "installScreen.windowMode"},
        RefusalCase{"BackgroundKind3", [](SmallScript& s) { s.backgroundKind = 3; }, ScriptError::OutOfRange,
                    "installScreen.backgroundKind"},
        RefusalCase{"PicturePlacement2", [](SmallScript& s) { s.picturePlacement = 2; }, ScriptError::OutOfRange,
                    "installScreen.picture.placement"},
        RefusalCase{"ColourVariants3", [](SmallScript& s) { s.colourVariants = 3; }, ScriptError::OutOfRange,
                    "installScreen.bitmapFile.colourVariants"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first byte gives the width, 0x10 for narrow and 0x20 for wide, and is checked before the
// version.
TEST(ScriptRefusal, FirstByteAndVersion) {
    SmallScript small;
    auto bytes = small.encode();
    ScriptDocument document;
    bytes[0] = 0x30;
    EXPECT_EQ(Read(bytes, document).error, ScriptError::BadWidth);
    // Back to wide, so the width passes and the version takes four bytes from offset 1, the range
    // the memcpy below overwrites.
    bytes[0] = 0x20;
    // The neighbours of the accepted range 300 to 302, and a negative number.
    for (std::int32_t version : {299, 303, -1}) {
        std::memcpy(&bytes[1], &version, 4);  // little-endian hosts only, as the format
        EXPECT_EQ(Read(bytes, document).error, ScriptError::BadVersion) << version;
    }
}

// Five stored values fold into three meanings: 0 stays 0, 1 and 2 become 1, 3 and 4 become 2. A
// stored 5 is refused, as EventModeStoredAs5 shows.
TEST(ScriptRefusal, EventModeTranslation) {
    for (auto [stored, meaning] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}) {
        SmallScript small;
        small.buildInts[7] = stored;
        ScriptDocument document;
        ASSERT_TRUE(Read(small.encode(), document).ok()) << stored;
        EXPECT_EQ(document.eventMode(), meaning) << stored;
    }
}

// Kind 34 loads with the standard factories, so the refusal here comes from the registry alone.
// Known kinds are what was registered, not a list fixed in the reader.
TEST(ScriptRefusal, EmptyFactoryRegistryKnowsNoKind) {
    SmallScript small;
    small.events = OneEvent(34, [](ScriptBytes&) {});
    const auto bytes = small.encode();
    EventFactoryRegistry none;
    // Read cannot be used here because it brings its own registry.
    MemoryInputStream in(bytes);
    ScriptDocument document;
    EXPECT_EQ(ReadScript(in, none, document).error, ScriptError::UnknownEventKind);
}

// ---- kinds with layouts of their own ---------------------------------------------

TEST(ScriptEventLayout, NarrowRegistryEventsStoreOnlyTheirStrings) {
    SmallScript small;
    small.narrow = true;
    small.events = [](ScriptBytes& b) {
        b.int32(2);
        // After the base fields come only the key path and the data. Root key, value type and
        // value name have no bytes in a narrow file.
        b.adaptive(6).adaptive(1).adaptive(0).text("1").text("").text("Software\\Vantor").text("data");
        // Three strings here: the key path, then the variable for existence, then the variable for
        // the value.
        b.adaptive(24).adaptive(0).adaptive(0).text("1").text("").text("Software\\Java").text("keyExist").text("value");
    };
    ScriptDocument document;
    const ScriptFault fault = Read(small.encode(), document);
    ASSERT_TRUE(fault.ok()) << fault.describe();
    // The casts rely on the order of the events above; the factory for kind 6 makes this type and
    // the one for kind 24 makes the next.
    const auto& set = static_cast<const events::SetRegistryValueEvent&>(*document.events[0]);
    // Not read from the file but filled in by the reader, like the value type and the empty name.
    // The writer therefore refuses a narrow script with another root key.
    EXPECT_EQ(set.rootKey, 1);
    EXPECT_EQ(set.valueType, 0);
    EXPECT_EQ(set.keyPath, "Software\\Vantor");
    EXPECT_EQ(set.valueName, "");
    EXPECT_EQ(set.valueData, "data");
    const auto& get = static_cast<const events::ReadRegistryValueEvent&>(*document.events[1]);
    EXPECT_EQ(get.rootKey, 1);
    EXPECT_EQ(get.keyPath, "Software\\Java");
    EXPECT_EQ(get.existsVariable, "keyExist");
    EXPECT_EQ(get.valueVariable, "value");
    EXPECT_EQ(Write(document), small.encode());
}

TEST(ScriptEventLayout, Version300RunProgramHasNoShowState) {
    // Returns a function that adds the fields of one program event. Its flag decides whether the
    // show state is written between the wait mode and the shell flag.
    auto fields = [](bool withShowState) {
        return [=](ScriptBytes& b) {
            b.adaptive(3);
            if (withShowState) b.adaptive(2);
            b.adaptive(1).text("cls").text("title").text("setup.exe").text("c:\\").text("found");
        };
    };
    for (int version : {300, 301}) {
        SmallScript small;
        small.version = version;
        small.events = OneEvent(7, fields(version >= 301));
        ScriptDocument document;
        const ScriptFault fault = Read(small.encode(), document);
        ASSERT_TRUE(fault.ok()) << version << " " << fault.describe();
        const auto& run = static_cast<const events::RunProgramEvent&>(*document.events[0]);
        // The stored 3 has been translated; the constant is the meaning, not the number in the
        // file.
        EXPECT_EQ(run.waitMode, kWaitForWindow);
        // Version 300 has no bytes for it and yields 0. Had the reader asked for one anyway, it
        // would have taken the 1 of the shell flag.
        EXPECT_EQ(run.showState, version >= 301 ? 2 : 0);
        EXPECT_EQ(run.useShell, 1);
        EXPECT_EQ(run.exitCodeVariable, "found");
    }
}

TEST(ScriptEventLayout, ListsInsideEventsInFileOrder) {
    SmallScript small;
    small.narrow = true;
    small.events = [](ScriptBytes& b) {
        b.int32(2);
        // Kind 3 with undo phase 2, optional 1, a condition and a comment, all unlike the usual
        // defaults, so a skipped base field is noticed.
        b.adaptive(3).adaptive(2).adaptive(1).text("found").text("copy");
        // Thirteen numbers in a row, each equal to its position. A field read from the wrong place
        // shows which place it was: registerServer must be 10 and setSystem 13.
        for (int i = 1; i <= 13; ++i) b.adaptive(i);
        // Index of a project file, which has to exist; the names on the next line are free text
        // and need no entry.
        b.int32(1).int32(0);                      // files
        b.int32(2).text("a.dll").text("b.dll");   // fileNames
        b.text("+c:\\p\\").text("Copying").text("$s").text("${i}").text("src").text("dst");
        b.adaptive(41).adaptive(0).adaptive(0).text("1").text("");
        b.int32(1).int32(0);                      // uninstallerFiles
        // The closing number comes after the five strings and is showInfo.
        b.text("$i\\uninst").text("Pellam").text("icon,0").text("found").text("second").adaptive(1);
    };
    ScriptDocument document;
    const ScriptFault fault = Read(small.encode(), document);
    ASSERT_TRUE(fault.ok()) << fault.describe();
    const auto& copy = static_cast<const events::CopyFilesEvent&>(*document.events[0]);
    EXPECT_EQ(copy.undoPhase, 2);
    EXPECT_EQ(copy.optional, 1);
    EXPECT_EQ(copy.condition, "found");
    EXPECT_EQ(copy.comment, "copy");
    EXPECT_EQ(copy.timeStampMode, 1);
    EXPECT_EQ(copy.registerServer, 10);
    EXPECT_EQ(copy.setSystem, 13);
    EXPECT_EQ(copy.files, std::vector<std::int32_t>{0});
    EXPECT_EQ(copy.fileNames, (std::vector<std::string>{"a.dll", "b.dll"}));
    EXPECT_EQ(copy.wildcardSpec, "+c:\\p\\");
    EXPECT_EQ(copy.statusText, "Copying");
    EXPECT_EQ(copy.sourceDir, "$s");
    EXPECT_EQ(copy.destDir, "${i}");
    EXPECT_EQ(copy.sourceName, "src");
    EXPECT_EQ(copy.destName, "dst");
    const auto& uninstaller = static_cast<const events::InstallUninstallerEvent&>(*document.events[1]);
    EXPECT_EQ(uninstaller.uninstallerFiles, std::vector<std::int32_t>{0});
    EXPECT_EQ(uninstaller.targetDir, "$i\\uninst");
    EXPECT_EQ(uninstaller.groupName, "Pellam");
    EXPECT_EQ(uninstaller.iconSpec, "icon,0");
    EXPECT_EQ(uninstaller.appendExpression, "found");
    EXPECT_EQ(uninstaller.secondFileFlag, "second");
    EXPECT_EQ(uninstaller.showInfo, 1);
    EXPECT_EQ(Write(document), small.encode());
}

// 0 stays 0, 1 and 2 become 1, 3 becomes 2, and values outside 0 to 3 become -1. An unknown wait
// mode is thus accepted, while an unknown completion mode or undo phase makes the load fail.
TEST(ScriptEventLayout, WaitModeTranslation) {
    for (auto [stored, meaning] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, -1}, {-1, -1}, {100, -1}}) {
        SmallScript small;
        small.events = OneEvent(7, [stored = stored](ScriptBytes& b) {
            // Wait mode, show state and shell flag; the sample's version is 302, so the show state
            // is present.
            b.adaptive(stored).adaptive(0).adaptive(0);
            for (int i = 0; i < 5; ++i) b.text("");
        });
        ScriptDocument document;
        ASSERT_TRUE(Read(small.encode(), document).ok()) << stored;
        EXPECT_EQ(static_cast<const events::RunProgramEvent&>(*document.events[0]).waitMode, meaning) << stored;
        // Written back, it reads as the same meaning.
        ScriptDocument again;
        // Compares meanings and not bytes, because 1 and 2 both read as 1 and the document no
        // longer knows which of them was stored.
        ASSERT_TRUE(Read(Write(document), again).ok());
        EXPECT_EQ(static_cast<const events::RunProgramEvent&>(*again.events[0]).waitMode, meaning);
    }
}

// Walks the full list of kinds, so a new kind has to be added to these expectations on purpose.
TEST(ScriptEventLayout, KindsAndTheirTraits) {
    std::vector<std::int32_t> custom;
    for (EventKind kind : AllEventKinds()) {
        auto event = CreateScriptEvent(static_cast<std::int32_t>(kind));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->kind(), kind);
        // CustomNote is the one kind the interpreter cannot run.
        EXPECT_EQ(event->isInterpretable(), kind != EventKind::CustomNote);
        if (event->isCustom()) custom.push_back(static_cast<std::int32_t>(kind));
        // A new event starts with the condition "1", the same text the encoded samples use.
        EXPECT_EQ(event->condition, "1");
    }
    // This fits the codes 0 to 53 with 1 and 13 left out, the two gaps checked below.
    EXPECT_EQ(AllEventKinds().size(), 52u);
    // Compares the order as well, so it relies on AllEventKinds listing the custom kinds by rising
    // code.
    EXPECT_EQ(custom, (std::vector<std::int32_t>{0, 2, 9, 10}));
    EXPECT_EQ(CreateScriptEvent(1), nullptr);
    EXPECT_EQ(CreateScriptEvent(13), nullptr);
    EXPECT_STREQ(EventKindName(41), "InstallUninstaller");
}

TEST(ScriptEventLayout, CopyFilesSizesInKilobytes) {
    // The third file is not listed in the event, so its 100 KB must not appear in any sum.
    std::vector<ProjectFile> files(3);
    files[0].unpackedSize = 10 * 1024;
    files[0].storedSize = 4 * 1024;
    files[0].compressed = 1;
    // 2047 divided by 1024 is rounded down to 1, not up to 2.
    files[1].unpackedSize = 2047;  // 1 KB as the copy engine counts it
    files[1].storedSize = 2047;
    files[2].unpackedSize = 100 * 1024;
    events::CopyFilesEvent copy;
    copy.files = {0, 1};
    // 10 for the unpacked size of the first file plus 1 for the second.
    EXPECT_EQ(copy.sizeA(files), 11);
    EXPECT_EQ(copy.sizeB(files), 11);
    copy.storedAsIs = 1;  // the stored bytes of the compressed file move
    // Now 4 for the stored size of the first file plus 1 for the second. sizeB ignores the flag
    // and stays at 11.
    EXPECT_EQ(copy.sizeA(files), 5);
    EXPECT_EQ(copy.sizeB(files), 11);
    copy.sourceMode = 2;  // one plain file: not known beforehand
    // The file list is still filled, so the zero comes from the source mode and not from an empty
    // list.
    EXPECT_EQ(copy.sizeA(files), 0);
    EXPECT_EQ(copy.sizeB(files), 0);
    EXPECT_EQ(events::ShowNoteEvent().sizeA(files), 0);
}

// ---- round trips ----------------------------------------------------------------

class ScriptRoundTrip : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// Needs no hand-made bytes: the sample script holds one event of each kind, and what is written
// must read back the same. The layout itself is pinned by ScriptLayout.
TEST_P(ScriptRoundTrip, EveryKindAndBlockComesBackUnchanged) {
    const int version = std::get<0>(GetParam());
    const bool narrow = std::get<1>(GetParam());
    const ScriptDocument sample = SampleScript(version, narrow);
    const auto bytes = Write(sample);
    ScriptDocument read;
    const ScriptFault fault = Read(bytes, read);
    ASSERT_TRUE(fault.ok()) << fault.describe();
    // Guards the loop below, which uses the same index for both lists.
    ASSERT_EQ(read.events.size(), AllEventKinds().size());
    for (std::size_t i = 0; i < read.events.size(); ++i) {
        EXPECT_EQ(read.events[i]->kind(), AllEventKinds()[i]);
    }
    // The printed text shows which field differs; the byte comparison after it catches what
    // printing might leave out.
    EXPECT_EQ(PrintScript(read), PrintScript(sample));
    EXPECT_EQ(Write(read), bytes);
    // Components exist from version 301 and dialog references from 302, so the sample has none of
    // them in older versions.
    EXPECT_EQ(read.components.size(), version >= 301 ? 2u : 0u);
    EXPECT_EQ(read.userDialogs.references.size(), version >= 302 ? 3u : 0u);
}

TEST_P(ScriptRoundTrip, CutAtEveryByteFailsAsEndOfData) {
    const auto bytes = Write(SampleScript(std::get<0>(GetParam()), std::get<1>(GetParam())));
    // Starts at 0, where even the width byte is missing, and stops one short of the full length,
    // which would load.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        ScriptDocument document;
        const ScriptFault fault = Read(cut, document);
        // A cut must not be mistaken for a bad count, value or reference. ASSERT ends the test at
        // the first wrong cut, or one fault could be reported thousands of times.
        ASSERT_EQ(fault.error, ScriptError::EndOfData) << "cut at " << size << ": " << fault.describe();
        // The reported position lies within the data that was there, at most at its end.
        ASSERT_LE(fault.offset, size);
    }
}

INSTANTIATE_TEST_SUITE_P(VersionsAndWidths, ScriptRoundTrip,
                         ::testing::Combine(::testing::Values(300, 301, 302), ::testing::Bool()),
                         [](const auto& info) {
                             return "V" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "Narrow" : "Wide");
                         });

// ---- the writer's refusals ------------------------------------------------------

struct WriterRefusal {
    const char* name;
    int version;
    bool narrow;
    // Applied to the sample for the given version and width, after it has been built.
    std::function<void(ScriptDocument&)> change;
    ScriptError error;
};

void PrintTo(const WriterRefusal& c, std::ostream* os) { *os << c.name; }

class ScriptWriterRefusal : public ::testing::TestWithParam<WriterRefusal> {};

template <class E>
E& EventOfKind(ScriptDocument& d) {
    // Takes the first event whose kind matches. The kind fixes the concrete type, which is what
    // makes the static_cast valid.
    for (auto& event : d.events) {
        if (event->kind() == E::kKind) return static_cast<E&>(*event);
    }
    // The function returns a reference and so has no way to say "none"; googletest reports the
    // exception as a failure of the case.
    throw std::logic_error("no such event");
}

TEST_P(ScriptWriterRefusal, WritesNothingTheReaderWouldNotLoadBack) {
    // The untouched sample can be written in each version and width, as ScriptRoundTrip shows, so
    // an error here is caused by the change.
    ScriptDocument document = SampleScript(GetParam().version, GetParam().narrow);
    GetParam().change(document);
    MemoryOutputStream out;
    const ScriptFault fault = WriteScript(out, document);
    EXPECT_EQ(fault.error, GetParam().error) << fault.describe();
}

// CannotStore stands for a value the chosen format has no room for: 40000 exceeds 32767, the
// largest signed number in two bytes, and version 300 has no components. The other errors match
// what the reader would report. With two components in the sample, index 2 is the first one that
// dangles.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptWriterRefusal,
    ::testing::Values(
        WriterRefusal{"IntBeyond16Bits", 302, true, [](ScriptDocument& d) { d.settings.copyPacingMillis = 40000; },
                      ScriptError::CannotStore},
        WriterRefusal{"NarrowRegistryRoot", 302, true,
                      [](ScriptDocument& d) { EventOfKind<events::SetRegistryValueEvent>(d).rootKey = 2; },
                      ScriptError::CannotStore},
        WriterRefusal{"NarrowRegistryValueName", 301, true,
                      [](ScriptDocument& d) { EventOfKind<events::ReadRegistryValueEvent>(d).valueName = "v"; },
                      ScriptError::CannotStore},
        WriterRefusal{"Version300ShowState", 300, false,
                      [](ScriptDocument& d) { EventOfKind<events::RunProgramEvent>(d).showState = 1; },
                      ScriptError::CannotStore},
        WriterRefusal{"Version300Components", 300, false, [](ScriptDocument& d) { d.components.emplace_back(); },
                      ScriptError::CannotStore},
        WriterRefusal{"Version301Language15", 301, false, [](ScriptDocument& d) { d.languageSet.available[15] = 1; },
                      ScriptError::CannotStore},
        WriterRefusal{"DanglingFileReference", 302, false,
                      [](ScriptDocument& d) { EventOfKind<events::CopyFilesEvent>(d).files.push_back(2); },
                      ScriptError::BadReference},
        WriterRefusal{"DanglingComponentReference", 302, false,
                      [](ScriptDocument& d) { d.components[0].componentRefs.push_back(2); },
                      ScriptError::BadReference},
        WriterRefusal{"UndoPhase3", 302, false, [](ScriptDocument& d) { d.events[4]->undoPhase = 3; },
                      ScriptError::OutOfRange},
        WriterRefusal{"LongPath", 302, false,
                      [](ScriptDocument& d) { d.pathA = std::string(260, 'p'); }, ScriptError::TooLong},
        WriterRefusal{"Version303", 302, false, [](ScriptDocument& d) { d.version = 303; },
                      ScriptError::CannotStore}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files --------------------------------------------------------------------

void Collect(void* context, const char* message) { static_cast<std::vector<std::string>*>(context)->push_back(message); }

// Runs three stages in one directory, with one InstallScript loaded again each time: no script,
// only setup.inf, then both files.
TEST(InstallScriptFile, FindsInstallInfThenSetupInfAndSaysWhyNot) {
    pellam::test::ScratchDirectory dir;
    std::vector<std::string> messages;
    InstallScript script;
    // The vector's address travels as the context pointer, and Collect casts it back to append
    // each message.
    EXPECT_FALSE(script.load(dir.path(), Collect, &messages));
    EXPECT_EQ(messages, std::vector<std::string>{"install.inf or setup.inf not found"});

    const std::string setup = dir.file("setup.inf");
    ASSERT_TRUE(SaveScriptFile(setup, SampleScript(301, true)).ok());
    // Collect only appends, so the message of the first stage has to go before the list is checked
    // again.
    messages.clear();
    ASSERT_TRUE(script.load(dir.path(), Collect, &messages));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(script.path(), setup);
    EXPECT_EQ(script.document().events.size(), AllEventKinds().size());

    // A damaged install.inf is preferred to setup.inf and refused.
    const std::string install = dir.file("install.inf");
    // Wide marker and version 302 in four bytes, then nothing. The length is given because the
    // text contains zero bytes, at which a plain C string would end.
    pellam::test::WriteWholeFile(install, std::string("\x20\x2E\x01\x00\x00", 5));
    EXPECT_FALSE(script.load(dir.path(), Collect, &messages));
    // One message only: there is no second attempt with setup.inf, although it is still there and
    // loads.
    EXPECT_EQ(messages, std::vector<std::string>{"Unable to load " + install});
    EXPECT_EQ(script.fault().error, ScriptError::EndOfData);
    // The events loaded from setup.inf in the stage before must not survive the failed load.
    EXPECT_TRUE(script.document().events.empty());
}

// A program that only needs the product's name reads the script as far as
// its settings, whatever follows them, in either width.
TEST(InstallScriptFile, SettingsAloneAreReadUpToTheirEnd) {
    pellam::test::ScratchDirectory dir;
    for (const bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        ScriptDocument document = SampleScript(302, narrow);
        // Set to a value of its own, so the name found later must have come from this file.
        document.settings.productName = "Tiny App 1.0";
        const auto bytes = Write(document);
        // The events after the settings cut away: not needed, not read.
        const std::string whole(bytes.begin(), bytes.end());
        const std::string path = dir.file(narrow ? "narrow.inf" : "wide.inf");
        // Half of the bytes still include the whole settings block. Loading this file as a
        // complete script would end in EndOfData.
        ASSERT_TRUE(pellam::test::WriteWholeFile(path, whole.substr(0, whole.size() / 2)));
        ScriptSettings settings;
        // The second call is evaluated only when the first one failed, to describe the fault.
        ASSERT_TRUE(LoadScriptSettings(path, settings).ok()) << LoadScriptSettings(path, settings).describe();
        EXPECT_EQ(settings.productName, "Tiny App 1.0");
        EXPECT_EQ(settings.copyPacingMillis, document.settings.copyPacingMillis);
    }
    // A fresh object, because the check at the end wants to see that neither failing call filled
    // it in.
    ScriptSettings settings;
    // A missing file is reported as Unreadable, which keeps it apart from a file with bad
    // contents.
    EXPECT_EQ(LoadScriptSettings(dir.file("none.inf"), settings).error, ScriptError::Unreadable);
    // 0x30 is neither of the two width markers, so the load stops at the first byte.
    pellam::test::WriteWholeFile(dir.file("bad.inf"), std::string("\x30\x2E\x01", 3));
    EXPECT_EQ(LoadScriptSettings(dir.file("bad.inf"), settings).error, ScriptError::BadWidth);
    EXPECT_TRUE(settings.productName.empty());
}

}  // namespace
}  // namespace pellam::installer

namespace pellam::installer {
namespace {

// The fuzzer's seeds are the writer's output for the sample scripts; run
// with PELLAM_WRITE_SCRIPT_CORPUS=1 to write them anew after a layout change.
TEST(ScriptSeedCorpus, SeedsAreWhatTheWriterWrites) {
    // The file names are appended directly, so the macro has to end with a path separator.
    const std::string directory = SCRIPT_CORPUS_DIR;
    // Only the presence of the variable counts; setting it to 0 also rewrites the files.
    const bool rewrite = std::getenv("PELLAM_WRITE_SCRIPT_CORPUS") != nullptr;
    for (int version : {300, 301, 302}) {
        for (bool narrow : {false, true}) {
            // Gives names such as sample_300_narrow.inf, six in all.
            const std::string name = "sample_" + std::to_string(version) + (narrow ? "_narrow" : "_wide") + ".inf";
            const auto bytes = Write(SampleScript(version, narrow));
            const std::string written(bytes.begin(), bytes.end());
            if (rewrite) {
                ASSERT_TRUE(pellam::test::WriteWholeFile(directory + name, written));
            }
            // Runs after a rewrite too, which then confirms that the bytes reached the disk.
            // Without a rewrite it fails as soon as the writer's output and the stored seeds
            // differ.
            EXPECT_EQ(pellam::test::ReadWholeFile(directory + name), written) << name;
        }
    }
    // One more seed, from the hand-encoded script. It goes through the reader and the writer
    // first, so it is writer output like the others.
    SmallScript small;
    small.narrow = true;
    const auto bytes = small.encode();
    ScriptDocument document;
    ASSERT_TRUE(Read(bytes, document).ok());
    const auto written = Write(document);
    if (rewrite) {
        ASSERT_TRUE(pellam::test::WriteWholeFile(directory + "small_narrow.inf", std::string(written.begin(), written.end())));
    }
    EXPECT_EQ(pellam::test::ReadWholeFile(directory + "small_narrow.inf"), std::string(written.begin(), written.end()));
}

}  // namespace
}  // namespace pellam::installer
