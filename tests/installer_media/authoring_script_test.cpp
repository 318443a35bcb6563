// The authoring tool's install script: the project file's events, screen,
// dialogs, languages and components become "install.inf", which the
// installer's own reader loads back; a bad field is refused with its line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "companions/authoring/field_reference.h"
#include "companions/authoring/project_file.h"
#include "companions/authoring/script_builder.h"
#include "core/installer/langset/language_table.h"
#include "core/installer/script/script_disk_map.h"
#include "core/installer/script/script_reader.h"
#include "core/installer/script/script_writer.h"
#include "tests/installer_media/entry_bytes.h"
#include "tests/installer_media/media_fixture.h"
#include "tests/installer_script/script_samples.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

namespace pellam::authoring {
namespace {

namespace fs = std::filesystem;
using installer::ScriptDocument;
using ::testing::HasSubstr;

// Puts the text in double quotes with a backslash before each quote and backslash, so that a"b\c
// becomes "a\"b\\c". The quotes keep blanks at either end, and the two escapes are undone when the
// project file is read.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Writes an event's fields as project lines, every field by its name.
class ProjectLines : public installer::ScriptFieldAssigner {
public:
    // The file names are kept by reference, so the vector must outlive this object; the kind is
    // copied. The base class gets the same two arguments for each form under test, so the form
    // itself does not reach the lines written here.
    ProjectLines(const std::vector<std::string>& fileNames, std::string kind)
        : ScriptFieldAssigner(false, installer::kScriptNewestVersion), fileNames_(fileNames), kind_(std::move(kind)) {}

    // A field with a set or a range of values takes one of them (the event
    // keeps the value written, so that it is what the tool should store).
    bool assignInt(const char* name, std::int32_t& value) override {
        // A field without an entry in the reference table keeps the value it was filled with.
        if (const FieldReference* field = FindFieldReference(kind_, name)) {
            // Taken as unsigned, so that a negative value still gives a usable remainder: -1
            // becomes 4294967295, which modulo 5 is 0.
            const auto index = static_cast<std::uint32_t>(value);
            // A listed set goes before a range. With the values 0, 16, 32, 48, 64, a filled-in 7
            // picks item 7 % 5 = 2 and becomes 32.
            if (!field->values.empty()) {
                value = field->values[index % field->values.size()].value;
            } else if (FieldValueProblem(*field, value)) {
                // A value the range refuses becomes the low end plus its last two digits: with a
                // low end of 0, 70123 becomes 23. A value the range accepts is not touched.
                value = field->low + static_cast<std::int32_t>(index % 100);
            }
        }
        // By now the event and the line agree: value is a reference into the event, so any
        // replacement above is also what the test later expects to read back.
        return add(name, std::to_string(value));
    }
    bool assignText(const char* name, std::string& value) override {
        // The condition under the name the project file gives it.
        return add(std::string(name) == "condition" ? "when" : name, Quoted(value));
    }
    // The event holds indexes but a project names its files, so each index becomes a line of its
    // own: {1, 0} gives file1.dat, then file0.dat. The indexes must lie within fileNames_, which
    // is not checked here.
    bool assignIndexes(const char* name, std::vector<std::int32_t>& values) override {
        for (std::int32_t index : values) add(name, fileNames_[static_cast<std::size_t>(index)]);
        return true;
    }
    // A list is written as the same name repeated, one line for each item and in the list's order.
    // An empty list writes nothing.
    bool assignTexts(const char* name, std::vector<std::string>& values) override {
        for (const std::string& value : values) add(name, Quoted(value));
        return true;
    }
    // Grows with each assign call. The test takes it once both the base fields and the kind's own
    // fields have been visited.
    std::string output;

private:
    bool add(const std::string& name, const std::string& value) {
        output += name + " = " + value + "\n";
        return true;
    }
    const std::vector<std::string>& fileNames_;
    std::string kind_;
};

// Reduces a document to the printed lines of its events, so that two documents can be compared as
// text. The rest is left out because the expected document is given no settings, files or build.
std::vector<std::string> EventLines(const ScriptDocument& document) {
    std::vector<std::string> lines;
    for (const std::string& line : installer::PrintScript(document)) {
        // Starting the backward search at position 0 makes this a test for the prefix alone;
        // "events[" further along a line does not count.
        if (line.rfind("events[", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// One layout of the script: its format version and whether it is written 16 or 32 bits wide.
struct Form {
    int version;
    bool narrow;
};

// GoogleTest finds this overload by the argument's namespace and uses it to describe the parameter
// when a case fails.
void PrintTo(const Form& form, std::ostream* os) {
    *os << "version " << form.version << (form.narrow ? ", 16-bit" : ", 32-bit");
}

// Runs its test once for each script layout listed in the instantiation below.
class EveryEventKind : public ::testing::TestWithParam<Form> {};

// Builds a project text and the document it should yield side by side, runs the real tool on the
// text, then checks the result three ways: through the script reader, through the disk map down to
// the files' bytes, and through the scriptdump program.
TEST_P(EveryEventKind, RoundTripsThroughTheToolTheReaderAndScriptdump) {
    const Form form = GetParam();
    test::ScratchDirectory scratch;
    // These are 12 bytes, and "zero" below is 4. The offsets 12 and 16 checked further down follow
    // from the two lengths, so the texts and the offsets must change together.
    test::WriteWholeFile(scratch.file("setup.exe"), "MZ bootstrap");
    test::WriteWholeFile(scratch.file("file0.dat"), "zero");
    test::WriteWholeFile(scratch.file("file1.dat"), std::string(3000, 'x'));
    // The order must match the [files] lines in the project text, since the events refer to the
    // files by index.
    const std::vector<std::string> fileNames = {"file0.dat", "file1.dat"};

    // Every kind with distinct values in every field, as the tool should store them.
    ScriptDocument expected;
    expected.version = form.version;
    expected.narrow = form.narrow;
    // The text ends with the [events] line, so the loop below can append each event's lines
    // directly. The file marked compressed is the second, which is why the checks on compression
    // look at index 1.
    std::string project = "[settings]\nproduct = Pellam\nbootstrap = setup.exe\nscript-version = " +
                          std::to_string(form.version) + "\nscript-width = " + (form.narrow ? "16" : "32") +
                          "\n# The fields hold any text, not Pellam's variables.\ndry-run = no"
                          "\n[files]\nfile = file0.dat\nfile = file1.dat | compressed\n[events]\n";
    // Goes up by one for each kind, so the kinds are filled from different seeds and a mix-up
    // between two events shows in the comparison.
    int seed = 1;
    for (installer::EventKind kind : installer::AllEventKinds()) {
        auto event = installer::CreateScriptEvent(static_cast<std::int32_t>(kind));
        // The order from here on matters: fill the event, let ProjectLines write it out and adjust
        // its values, then move it into the expected document. Stored earlier, it would lack the
        // adjusted values.
        installer::testing::FillEventFields(*event, form.narrow, form.version, seed++);
        ProjectLines lines(fileNames, installer::EventKindName(static_cast<std::int32_t>(kind)));
        installer::ScriptEvent::BaseFields(lines, *event);
        event->assignFields(lines);
        // The kind's line goes ahead of its fields, because a field with no event line before it
        // is refused.
        project += "event = " + std::string(installer::EventKindName(static_cast<std::int32_t>(kind))) + "\n" +
                   lines.output;
        expected.events.push_back(std::move(event));
    }
    test::WriteWholeFile(scratch.file("p.cvp"), project);

    test::ToolRun run =
        test::RunTool(test::BuildProgram("companions/authoring", CVAUTHOR_NAME), {scratch.file("p.cvp"), scratch.file("out")});
    ASSERT_EQ(run.status, 0) << run.child->errors();

    // The registry must know the standard kinds before the script is loaded, as the loader is
    // handed it to create the events.
    installer::EventFactoryRegistry factories;
    factories.addStandardKinds();
    ScriptDocument read;
    const installer::ScriptFault fault = installer::LoadScriptFile(scratch.file("out/install.inf"), factories, read);
    ASSERT_TRUE(fault.ok()) << fault.describe();
    EXPECT_EQ(read.version, form.version);
    EXPECT_EQ(read.narrow, form.narrow);
    // Comparing the printed lines covers the fields of all events at once, and a mismatch shows
    // the differing line in readable form.
    EXPECT_EQ(EventLines(read), EventLines(expected));

    // The project files and the build agree with what went onto the disk.
    ASSERT_EQ(read.buildSet.projectFiles.size(), 2u);
    EXPECT_EQ(read.buildSet.projectFiles[1].fileName, "file1.dat");
    EXPECT_EQ(read.buildSet.projectFiles[1].compressed, 1);
    // The size before packing, although the file is stored compressed; the packed size is in
    // storedSize.
    EXPECT_EQ(read.buildSet.projectFiles[1].unpackedSize, 3000);
    const installer::Build* build = read.buildSet.current();
    ASSERT_NE(build, nullptr);
    ASSERT_EQ(build->packagedFiles.size(), 2u);
    EXPECT_EQ(build->packagingMode, 1);
    EXPECT_EQ(build->packagedFiles[0].dataOffset, 12);  // after the bootstrap's bytes
    // 12 bytes of bootstrap program and then the 4 bytes of file0.dat.
    EXPECT_EQ(build->packagedFiles[1].dataOffset, 16);
    // Nothing follows the last entry: the package is the 16 bytes before file1.dat plus that
    // file's packed bytes.
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(scratch.file("out/setup.exe"))),
              16 + read.buildSet.projectFiles[1].storedSize);

    // The installer's disk map of the script finds every file's bytes.
    installer::DiskMap map;
    ASSERT_TRUE(installer::BuildScriptDiskMap(read, map));
    ASSERT_EQ(map.entries.size(), 2u);
    // No disk size was set, so the whole distribution lies in one directory and no disk has to be
    // changed.
    test::OneDirectory disk(scratch.file("out"));
    for (const installer::DiskMapEntry& entry : map.entries) {
        bool ok = false;
        // The entry's name also finds the source here, because both files lie directly in the
        // scratch directory and neither was given another name.
        EXPECT_EQ(test::ReadEntryBytes(disk, map, entry, "setup", ok), test::ReadWholeFile(scratch.file(entry.fileName)));
        EXPECT_TRUE(ok) << entry.fileName;
    }

    test::ToolRun dump =
        test::RunTool(test::BuildProgram("companions/scriptdump", SCRIPTDUMP_NAME), {scratch.file("out/install.inf")});
    EXPECT_EQ(dump.status, 0);
    // One printed event line stands for the rest: it shows that scriptdump and PrintScript put an
    // event in the same words.
    EXPECT_TRUE(dump.output(EventLines(expected)[2])) << dump.child->output();
    // The project holds one event of each kind, so this is the number of kinds and changes when a
    // kind is added.
    EXPECT_TRUE(dump.output("52 events"));
}

// The three versions, with the 16-bit width tried on 301 alone.
INSTANTIATE_TEST_SUITE_P(Forms, EveryEventKind,
                         ::testing::Values(Form{302, false}, Form{301, true}, Form{300, false}),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so the width is spelled out, as in Version301Narrow.
                             return "Version" + std::to_string(info.param.version) +
                                    (info.param.narrow ? "Narrow" : "Wide");
                         });

// Checks the sections in memory: the project is parsed from text and BuildScript gets a
// distribution made by hand, so no source file has to exist.
TEST(ScriptSections, ScreenDialogsLanguagesAndComponentsReachTheDocument) {
    Project project;
    ProjectError error;
    // In the list sections a line such as "title =", "dialog =", "control =" or "component ="
    // starts a new item, and the lines after it fill that item until the next one starts.
    ASSERT_TRUE(ReadProjectText("p.cvp", R"([settings]
bootstrap = setup.exe
product = Pellam
copy-pacing = 40
event-mode = 2
uninstall-mode = 1
[files]
file = bin/pellam.exe
[events]
event = SetString
variable = i
value = "  two blanks"
event = CopyFiles
files = pellam.exe
[screen]
windowMode = 3
gradientTopLeft = 0xFF8000
exitButton.shown = no
title = Pellam 2.1
color = 0x0000FF
title = Installing
y = 200
[dialogs]
dialog = Options
dialogTitle = Choose the folder
control = label
controlText = Folder:
control = edit
x = 40
controlVariable = i
dialog = Empty
[languages]
offer = deu
offer = US English
default = enu
[components]
component = Program
selectsEvents = 1
eventRefs = 0 1
component = All
componentRefs = 0
)", project, error)) << error.text;
    // Stands for what packaging would have produced: one project file and one packaged file,
    // matching the single [files] line. The name is the last part of bin/pellam.exe.
    Distribution distribution;
    distribution.projectFiles.resize(1);
    distribution.projectFiles[0].fileName = "pellam.exe";
    distribution.build.packagedFiles.resize(1);
    ScriptDocument d;
    std::string why;
    ASSERT_TRUE(BuildScript(project, distribution, d, why)) << why;
    EXPECT_EQ(d.settings.copyPacingMillis, 40);
    EXPECT_EQ(d.eventMode(), 2);
    EXPECT_EQ(d.uninstallOptions.uninstallMode, 1);
    ASSERT_EQ(d.events.size(), 2u);
    // The cast relies on the events keeping the project's order, with SetString first. The quotes
    // in the project keep the two leading blanks.
    EXPECT_EQ(static_cast<installer::events::SetStringEvent&>(*d.events[0]).value, "  two blanks");
    // The name pellam.exe has been turned into its index among the project files.
    EXPECT_EQ(static_cast<installer::events::CopyFilesEvent&>(*d.events[1]).files, std::vector<std::int32_t>{0});

    EXPECT_EQ(d.installScreen.windowMode, 3);
    EXPECT_EQ(d.installScreen.gradientTopLeft, 0xFF8000);
    // A dotted name reaches into a part of the screen, and "no" is stored as 0.
    EXPECT_EQ(d.installScreen.exitButton.shown, 0);
    // Each title line begins a title of its own: the colour after the first goes to the first, the
    // y after the second to the second.
    ASSERT_EQ(d.installScreen.titles.size(), 2u);
    EXPECT_EQ(d.installScreen.titles[0].text, "Pellam 2.1");
    EXPECT_EQ(d.installScreen.titles[0].color, 0xFF);
    EXPECT_EQ(d.installScreen.titles[1].element.y, 200);
    EXPECT_EQ(d.installScreen.titles[1].element.x, 30);  // the tool's default

    ASSERT_EQ(d.userDialogs.dialogs.size(), 2u);
    const installer::UserDialog& options = d.userDialogs.dialogs[0];
    EXPECT_EQ(options.dialogTitle, "Choose the folder");
    ASSERT_EQ(options.controls.size(), 2u);
    EXPECT_EQ(options.controls[0].controlText, "Folder:");
    // The word after "control =" chooses the control's type.
    EXPECT_EQ(options.controls[1].controlType, installer::kControlEdit);
    EXPECT_EQ(options.controls[1].x, 40);
    // A dialog without any control is accepted and kept.
    EXPECT_EQ(d.userDialogs.dialogs[1].dialogName, "Empty");

    // A language may be given by code or by name: the offer says "US English", the default says
    // enu, and both mean the same index.
    EXPECT_EQ(d.languageSet.defaultIndex, installer::kUsEnglishIndex);
    EXPECT_TRUE(d.languageSet.offers(installer::kUsEnglishIndex));
    EXPECT_TRUE(d.languageSet.offers(installer::LanguageIndexOfName("German")));

    ASSERT_EQ(d.components.size(), 2u);
    // Numbers separated by blanks become a list; 0 and 1 are the two events above.
    EXPECT_EQ(d.components[0].eventRefs, (std::vector<std::int32_t>{0, 1}));
    // The second component refers to the first, which is item 0.
    EXPECT_EQ(d.components[1].componentRefs, std::vector<std::int32_t>{0});

    // Without [languages] the installation speaks US English.
    Project plain;
    // The distribution from above is used again although this project's file has another name; the
    // checks that follow look at the languages alone.
    ASSERT_TRUE(ReadProjectText("p.cvp", "[settings]\nproduct = P\nbootstrap = s.exe\n[files]\nfile = a\n", plain, error));
    ASSERT_TRUE(BuildScript(plain, distribution, d, why)) << why;
    EXPECT_EQ(d.languageSet.defaultIndex, installer::kUsEnglishIndex);
    EXPECT_TRUE(d.languageSet.offers(installer::kUsEnglishIndex));
}

TEST(ScriptSections, ABadFieldIsRefusedWithFileLineAndReason) {
    // Line 1 to 4; the cases' own lines follow from line 5.
    const std::string head = "[settings]\nbootstrap = setup.exe\n[files]\nfile = a.txt\n";
    // The lines to append, and a part of the message that must come back.
    struct Case {
        std::string lines;
        const char* message;
    };
    // Taken from the language table, so the case does not spell out the code of a language that
    // needs script version 302.
    const std::string lateLanguage = installer::LanguageCode(12);
    // A bad field is reported on its own line. An event that cannot run is reported on its event
    // line, 6 in most of these cases, unless its condition is at fault, which has a line of its
    // own. Opening [settings] a second time is allowed and adds to the first.
    const Case cases[] = {
        {"[events]\nmessageText = hi\n", "p.cvp:6: \"messageText\" needs an \"event = <kind>\" line before it"},
        {"[events]\nevent = ShowMesage\n", "p.cvp:6: unknown event kind \"ShowMesage\""},
        {"[events]\nevent = ShowMessage\ncolour = red\n", "p.cvp:7: ShowMessage has no field \"colour\""},
        {"[events]\nevent = ShowMessage\nmessageStyle = big\n", "p.cvp:7: messageStyle must be a whole number, not \"big\""},
        {"[events]\nevent = ShowMessage\nmessageText = a\nmessageText = b\n", "p.cvp:8: messageText is already set on line 7"},
        {"[events]\nevent = ShowMessage\nmessageText = \"a\\q\"\n", "p.cvp:7: unknown escape \"\\q\" in a quoted value"},
        {"[events]\nevent = Complete\ncompletionMode = 7\n", "p.cvp:7: completionMode is 7, outside 0 to 4"},
        {"[events]\nevent = HideNote\nundoPhase = 3\n", "p.cvp:7: undoPhase is 3, outside 0 to 2"},
        {"[events]\nevent = HideNote\nwhen = found &&\n",
         "p.cvp:7: HideNote cannot run: the condition cannot be evaluated: Syntax error in expression found &&"},
        {"[events]\nevent = HideNote\ncomment = c\nwhen = !keyExists\n",
         "p.cvp:8: HideNote cannot run: the condition cannot be evaluated: Unknown variable in expression !keyExists"},
        {"[events]\nevent = ShowMessage\nmessageText = Welcome to ${product}\n",
         "p.cvp:6: ShowMessage cannot run: Unknown variable in expression Welcome to ${product}"},
        {"[events]\nevent = SetString\nvariable = found\nvalue = x\n",
         "p.cvp:6: SetString cannot run: a variable it names is not one of the product's, or not of that kind"},
        {"[events]\nevent = StringToInteger\nvariable = found\nvalue = many\n",
         "p.cvp:6: StringToInteger cannot run: Unable to convert many to integer"},
        // An expression the installer evaluates must be given.
        {"[events]\nevent = PromptString\nresultVariable = i\n",
         "p.cvp:6: PromptString cannot run: Syntax error in expression "},
        {"[events]\nevent = CopyFiles\nfiles = b.txt\n", "p.cvp:7: no file \"b.txt\" in [files]"},
        {"[events]\nevent = RunProgram\nwaitMode = 5\n", "p.cvp:7: waitMode is 5, outside 0 to 2"},
        // Every field with a set or a range of values, from the one table the reference shows.
        {"[events]\nevent = SetRegistryValue\nvalueType = 7\n", "p.cvp:7: valueType is 7, outside 0 to 6"},
        {"[events]\nevent = SetRegistryValue\nrootKey = 9\n", "p.cvp:7: rootKey is 9, outside 0 to 4"},
        {"[events]\nevent = ReadRegistryValue\nrootKey = -1\n", "p.cvp:7: rootKey is -1, outside 0 to 4"},
        {"[events]\nevent = WriteIniEntry\niniMode = 4\n", "p.cvp:7: iniMode is 4, outside 0 to 3"},
        {"[events]\nevent = ShowMessage\nmessageStyle = 5\n", "p.cvp:7: messageStyle is 5, not one of 0, 16, 32, 48, 64"},
        {"[events]\nevent = CopyFiles\nversionRule = 6\n", "p.cvp:7: versionRule is 6, outside 0 to 5"},
        {"[events]\nevent = InstallUninstaller\nshowInfo = 2\n", "p.cvp:7: showInfo is 2, not yes or no"},
        {"[events]\nevent = ShowNote\nnoteMillis = -1\n", "p.cvp:7: noteMillis is -1, below 0"},
        {"[settings]\nscript-width = 16\n[events]\nevent = ShowProgress\nprogressX = 70000\n",
         "p.cvp:9: progressX 70000 does not fit a 16-bit script"},
        {"[settings]\nscript-width = 16\n[events]\nevent = SetRegistryValue\nrootKey = 2\n",
         "p.cvp:9: rootKey 2 cannot be stored in this layout (only 1)"},
        {"[settings]\nscript-version = 300\n[events]\nevent = RunProgram\nshowState = 1\n",
         "p.cvp:9: showState 1 cannot be stored in this layout (only 0)"},
        {"[settings]\nscript-version = 300\n[dialogs]\ndialog = Options\n",
         "p.cvp:8: version 300 holds no components and no user dialogs"},
        {"[settings]\nscript-version = 299\n", "p.cvp:6: script-version must be a whole number from 300 to 302, not \"299\""},
        {"[settings]\nscript-width = 8\n", "p.cvp:6: script-width must be 16 or 32, not \"8\""},
        {"[screen]\nwindowMode = 9\n", "p.cvp:6: windowMode is 9, outside 0 to 3"},
        {"[screen]\ntitle = T\ncolour = 1\n", "p.cvp:7: a screen title has no field \"colour\""},
        {"[screen]\npicture.colour = 1\n", "p.cvp:6: the install screen has no field \"picture.colour\""},
        {"[dialogs]\ncontrol = edit\n", "p.cvp:6: \"control\" needs a \"dialog = <name>\" line before it"},
        {"[dialogs]\ndialog = D\ncontrol = edit\nbitmapPath = " + std::string(300, 'p') + "\n",
         "p.cvp:8: a path of 300 characters (at most 259)"},
        {"[components]\ncomponent = C\neventRefs = 4\n", "p.cvp:7: eventRefs refers to item 4 of 0"},
        {"[components]\ncomponent = C\ncomponentRefs = 1 x\n", "p.cvp:7: componentRefs takes whole numbers separated by blanks, not \"x\""},
        {"[languages]\noffer = xx\n", "p.cvp:6: unknown language \"xx\""},
        {"[languages]\noffer = enu\ndefault = deu\n", "p.cvp:7: the default language is not offered"},
        {"[languages]\noffer = enu\noffer = US English\n", "p.cvp:7: \"US English\" is offered already on line 6"},
        {"[settings]\nscript-version = 301\n[languages]\noffer = " + lateLanguage + "\n",
         "needs script-version 302"},
        // The names the installer refuses when it loads the script.
        {"[events]\nevent = CopyFiles\nfiles = a.txt\ndestDir = ${i}\\..\\..\\WINDOWS\n",
         "p.cvp:8: \"${i}\\..\\..\\WINDOWS\" climbs out of its directory with \"..\""},
        {"[events]\nevent = CopyFiles\nfiles = a.txt\ndestDir = ${i}\ndestName = C:\\x.txt\n",
         "p.cvp:9: \"C:\\x.txt\" names a drive; it must be a name below its directory"},
        {"[files]\nfile = b.txt | name=con.txt\n", "p.cvp:6: \"con.txt\" names a device, not a file"},
        {"[files]\nfile = b.txt | name=b?.txt\n", "p.cvp:6: \"b?.txt\" holds the character \"?\""},
        {"[settings]\nproduct =\n", "p.cvp:6: the product has no name"},
    };
    for (const Case& c : cases) {
        // New objects for each case, so that nothing read or reported by an earlier one can
        // satisfy a later one.
        Project project;
        ProjectError error;
        std::string why;
        // The product's name comes last, so that the lines above stay as they are.
        const std::string product = c.lines.find("product =") == std::string::npos ? "[settings]\nproduct = P\n" : "";
        // The product is added only where the case has no product line itself; a second one would
        // be refused as already set and hide the message looked for.
        const bool read = ReadProjectText("p.cvp", head + c.lines + product, project, error);
        // A fault may be found while reading or while checking the script. If reading succeeds the
        // check must fail, and either way the reason ends up in why.
        if (read) {
            EXPECT_FALSE(CheckScript(project, why)) << c.lines;
        } else {
            why = error.text;
        }
        // A part of the text is enough, which lets the late-language case give just the reason and
        // no line.
        EXPECT_THAT(why, HasSubstr(c.message)) << c.lines;
    }
    Project project;
    ProjectError error;
    std::string why;
    // The common head by itself reads without error, so the missing product is found by the check.
    // No line can be blamed, hence the message has the file's name alone.
    ASSERT_TRUE(ReadProjectText("p.cvp", head, project, error));
    EXPECT_FALSE(CheckScript(project, why));
    EXPECT_THAT(why, HasSubstr("p.cvp: the project has no product name (product = ... in [settings])"));
}

// big.dat is stored as it is. With no reserve the first package takes the whole 3000 bytes, 1000
// of bootstrap and 2000 of data, and leaves the script no room. The second half of the test sets
// 1000 bytes aside.
TEST(ScriptSections, TheScriptMustFitOnTheFirstDisk) {
    test::ScratchDirectory scratch;
    test::WriteWholeFile(scratch.file("setup.exe"), std::string(1000, 'B'));
    test::WriteWholeFile(scratch.file("big.dat"), std::string(5000, 'x'));
    Project project;
    ProjectError error;
    // Kept in a variable because the second attempt uses the same project with one more setting
    // appended.
    const std::string text =
        "[settings]\nproduct = P\nbootstrap = setup.exe\ndisk-size = 3000\n[files]\nfile = big.dat\n";
    ASSERT_TRUE(ReadProjectText(scratch.file("p.cvp"), text, project, error)) << error.text;
    Distribution distribution;
    std::string why;
    EXPECT_FALSE(MakeInstallation(project, scratch.file("out"), distribution, why));
    // The size that follows the bracket is left open, so the test does not depend on the script's
    // exact length.
    EXPECT_THAT(why, HasSubstr("install.inf ("));
    EXPECT_THAT(why, HasSubstr("does not fit on the first disk; give a larger first-disk-reserve"));
    // The shortfall must leave no output directory behind; the second attempt also needs the place
    // free.
    EXPECT_FALSE(fs::exists(scratch.file("out")));

    // The same project object is read into again. The single map entry further down shows that
    // big.dat is not listed twice.
    ASSERT_TRUE(ReadProjectText(scratch.file("p.cvp"), text + "[settings]\nfirst-disk-reserve = 1000\n", project, error))
        << error.text;
    ASSERT_TRUE(MakeInstallation(project, scratch.file("out"), distribution, why)) << why;
    // The package and the script share the first disk, so it is their sum that must stay within
    // the disk size.
    EXPECT_LE(fs::file_size(scratch.file("out/disk001/setup.exe")) +
                  fs::file_size(scratch.file("out/disk001/install.inf")),
              3000u);

    // The script's map of the spanned file reads it back across the disks.
    installer::EventFactoryRegistry factories;
    factories.addStandardKinds();
    ScriptDocument read;
    ASSERT_TRUE(installer::LoadScriptFile(scratch.file("out/disk001/install.inf"), factories, read).ok());
    installer::DiskMap map;
    ASSERT_TRUE(installer::BuildScriptDiskMap(read, map));
    ASSERT_EQ(map.entries.size(), 1u);
    // With the reserve the 5000 bytes are split into 1000 after the bootstrap, 3000 filling the
    // second disk and 1000 on the third.
    EXPECT_GE(map.entries[0].partCount, 3);
    test::MediaDisks disks(scratch.file("out"));
    bool ok = false;
    // Compared inside EXPECT_TRUE so that a failure does not print 5000 characters twice.
    EXPECT_TRUE(test::ReadEntryBytes(disks, map, map.entries[0], "setup", ok) == std::string(5000, 'x'));
    EXPECT_TRUE(ok);
    // Disks count from 0. Reading starts on disk 0, so just the second and third are asked for,
    // each once and in order.
    EXPECT_EQ(disks.requests, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace pellam::authoring

namespace pellam::authoring {
namespace {

// A project file saved as UTF-8 gives the script its names in the
// distribution's code page; one that is not UTF-8 is taken as it is.
TEST(ProjectEncoding, AUtf8ProjectWritesItsNamesInTheCodePage) {
    test::ScratchDirectory scratch;
    // Source paths are used as written: an ASCII one, installed as café-résumé.txt.
    const std::string name = "caf\xC3\xA9-r\xC3\xA9sum\xC3\xA9.txt";
    test::WriteWholeFile(scratch.file("cafe.txt"), "text");
    // A hex escape in C++ swallows any hex digits after it, so the letter following one must not
    // be a to f; keep to this when changing the words. With packaging = files no bootstrap program
    // is needed.
    const std::string text = "[settings]\nproduct = Caf\xC3\xA9 Cr\xC3\xA8me \xE2\x82\xAC\npackaging = files\n"
                             "[disks]\nlabel = Disque num\xC3\xA9ro 1\n[files]\nfile = cafe.txt | name=" + name +
                             "\n[events]\nevent = ShowMessage\nmessageText = Bienvenue \xC3\xA0 ${i}\n"
                             "event = CopyFiles\nfiles = " + name + "\ndestDir = ${i}\n";
    test::WriteWholeFile(scratch.file("p.cvp"), text);
    Project project;
    ProjectError error;
    ASSERT_TRUE(ReadProjectFile(scratch.file("p.cvp"), project, error)) << error.text;
    Distribution distribution;
    std::string why;
    ASSERT_TRUE(MakeInstallation(project, scratch.file("out"), distribution, why)) << why;
    installer::EventFactoryRegistry factories;
    factories.addStandardKinds();
    ScriptDocument read;
    ASSERT_TRUE(installer::LoadScriptFile(scratch.file("out/install.inf"), factories, read).ok());
    // In code page 1252 the two-byte letters become one byte each, and the three-byte euro sign
    // becomes 0x80.
    EXPECT_EQ(read.settings.productName, "Caf\xE9 Cr\xE8me \x80");
    EXPECT_EQ(read.buildSet.projectFiles.at(0).fileName, "caf\xE9-r\xE9sum\xE9.txt");
    // at() throws on a missing disk or build, so a short list fails the test instead of being read
    // past its end.
    EXPECT_EQ(read.buildSet.builds.at(0).disks.at(0).diskLabel, "Disque num\xE9ro 1");
    // The cast relies on ShowMessage being the first event. ${i} passes through the conversion
    // unchanged, being plain ASCII.
    EXPECT_EQ(static_cast<const installer::events::ShowMessageEvent&>(*read.events.at(0)).messageText,
              "Bienvenue \xE0 ${i}");
    // On the disk the file has the name Windows finds it by: in the code page
    // under Windows, in UTF-8 (as Wine spells it) here.
#ifdef _WIN32
    // (Joined by hand: a std::filesystem path takes narrow names as UTF-8 here.)
    EXPECT_EQ(test::ReadWholeFile(scratch.path() + "\\out\\caf\xE9-r\xE9sum\xE9.txt"), "text");
#else
    EXPECT_EQ(test::ReadWholeFile(scratch.file("out/" + name)), "text");
#endif
}

// Uses a letter that code page 1250 has and 1252, the default, has not.
TEST(ProjectEncoding, ANameTheCodePageCannotHoldIsRefusedWithItsLine) {
    const std::string head = "[settings]\nproduct = P\npackaging = files\n";
    const std::string files = "[files]\nfile = a.txt | name=f\xC5\x91.txt\n";  // fő.txt
    Project project;
    ProjectError error;
    EXPECT_FALSE(ReadProjectText("p.cvp", head + files, project, error));
    // The whole message is compared: it quotes the name and the letter in UTF-8, as they stand in
    // the project, and names the setting that helps.
    EXPECT_EQ(error.text,
              "p.cvp:5: \"f\xC5\x91.txt\" holds \"\xC5\x91\", which code page 1252 cannot hold (code-page = ... in "
              "[settings] chooses another)");

    // Central European holds it.
    ASSERT_TRUE(ReadProjectText("p.cvp", head + "code-page = 1250\n" + files, project, error)) << error.text;
    // The same letter is the single byte 0xF5 in code page 1250.
    EXPECT_EQ(project.files.at(0).fileName, "f\xF5.txt");
    // One below the lowest accepted number, to pin the edge of the range.
    EXPECT_FALSE(ReadProjectText("p.cvp", head + "code-page = 1249\n" + files, project, error));
    EXPECT_EQ(error.text, "p.cvp:4: code-page must be a whole number from 1250 to 1258, not \"1249\"");

    // A file that is not UTF-8 (here Western European) is taken byte for byte.
    ASSERT_TRUE(ReadProjectText("p.cvp", "[settings]\nproduct = Caf\xE9\npackaging = files\n[files]\nfile = a.txt | name=f\xF5.txt\n",
                                project, error))
        << error.text;
    // 0xE9 followed by a line end is not valid UTF-8, so the text counts as already encoded and
    // its bytes are kept.
    EXPECT_EQ(project.settings.product, "Caf\xE9");
    EXPECT_EQ(project.files.at(0).fileName, "f\xF5.txt");
}

}  // namespace
}  // namespace pellam::authoring
