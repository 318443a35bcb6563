// The names a script gives: refused when the script is loaded (absolute,
// climbing, device and reserved names, an empty product name), and
// destinations built from variables refused when they run outside the
// directory they build on.
#include <gtest/gtest.h>

#include <functional>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/installer/interpreter/event_interpreter.h"
#include "core/installer/script/script_names.h"
#include "core/installer/script/script_reader.h"
#include "core/installer/script/script_writer.h"
#include "tests/installer_script/recording_services.h"
#include "tests/support/test_files.h"

namespace pellam::installer {
namespace {

// A small script that installs two files under ${i} with an uninstaller.
ScriptDocument GoodScript() {
    ScriptDocument d;
    d.settings.productName = "Tiny App";
    ProjectFile program;
    program.fileName = "tiny.exe";
    program.projectPath = "c:\\work\\tiny\\bin\\tiny.exe";
    ProjectFile readme;
    readme.fileName = "read me.txt";
    readme.projectPath = "c:\\work\\tiny\\doc\\read me.txt";
    d.buildSet.projectFiles = {program, readme};
    Build build;
    build.packagedFiles.resize(2);
    // Entry 0 keeps its default file index and entry 1 is pointed at project file 1, so the two
    // packaged files stand for the two project files.
    build.packagedFiles[1].file = 1;
    build.disks = {{"Disk 1", ""}};
    d.buildSet.builds = {build};
    auto copy = std::make_unique<events::CopyFilesEvent>();
    copy->files = {0, 1};
    // The names below this prefix are checked too. With a projectPath of
    // "c:\\work\\tiny\\prn\\x.txt" the part left is "prn\\x.txt", and the device in it is reported
    // at events[0].files, although fileName itself is good.
    copy->wildcardSpec = "+c:\\work\\tiny\\*";
    copy->destDir = "${i}";
    // The order of the pushes is fixed by the cases below, which expect the copy at events[0] and
    // the uninstaller at events[2]. An event put in front would shift both.
    d.events.push_back(std::move(copy));
    auto directory = std::make_unique<events::CreateDirectoryEvent>();
    directory->path = "${i}\\data\\cache";
    d.events.push_back(std::move(directory));
    auto uninstaller = std::make_unique<events::InstallUninstallerEvent>();
    uninstaller->targetDir = "${i}";
    d.events.push_back(std::move(uninstaller));
    return d;
}

// Gives the first event of type E by trying a dynamic_cast on each in turn. The document keeps
// ownership, so the reference lasts only as long as that event stays in d.events. A missing type
// throws instead of returning null, so a case that spoils the wrong script fails loudly.
template <class E>
E& EventOf(ScriptDocument& d) {
    for (auto& event : d.events) {
        if (auto* found = dynamic_cast<E*>(event.get())) return *found;
    }
    throw std::logic_error("no such event");
}

// One way to spoil GoodScript. The test compares where with the whole reported field, but looks
// for reason anywhere in the message, so reason can be a short piece of the wording.
struct BadName {
    const char* name;
    std::function<void(ScriptDocument&)> spoil;
    const char* where;
    const char* reason;  // a part of the message
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const BadName& c, std::ostream* os) { *os << c.name; }

class ScriptNameRefused : public ::testing::TestWithParam<BadName> {};

// The callback handed to load. The context has to be the address of a std::vector<std::string>,
// since the cast is unchecked; each message is stored as a string of its own.
void Collect(void* context, const char* message) { static_cast<std::vector<std::string>*>(context)->push_back(message); }

// Each case goes through a real file: the good script is spoiled, saved and then loaded. The save
// must succeed, which shows that the writer does not judge names and that the refusal comes from
// load.
TEST_P(ScriptNameRefused, AtLoadWithTheFieldAndWhy) {
    const BadName& c = GetParam();
    pellam::test::ScratchDirectory dir;
    ScriptDocument good = GoodScript();
    // Checked before spoiling, so that a later refusal can only come from the case's own change
    // and not from a fault in GoodScript.
    ASSERT_TRUE(CheckScriptNames(good).ok()) << CheckScriptNames(good).describe();
    c.spoil(good);
    // load is given only the directory and finds the script by this name, so the file cannot be
    // called anything else.
    const std::string path = dir.file("install.inf");
    ASSERT_TRUE(SaveScriptFile(path, good).ok());

    InstallScript script;
    std::vector<std::string> messages;
    EXPECT_FALSE(script.load(dir.path(), Collect, &messages));
    EXPECT_EQ(script.fault().error, ScriptError::BadName);
    EXPECT_EQ(script.fault().where, c.where);
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 can match only at the start, so this asks for a prefix: the path, a
    // line break, then the field and a colon. The reason follows and is looked for separately.
    EXPECT_EQ(messages[0].rfind("Unable to load " + path + "\n" + c.where + ": ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
    EXPECT_TRUE(script.document().events.empty()) << "nothing of it is kept";
}

// The lambda captures the pointer, not the text, so name has to outlive the case. The string
// literals used below do.
auto FileName(std::size_t index, const char* name) {
    return [=](ScriptDocument& d) { d.buildSet.projectFiles[index].fileName = name; };
}
auto CopyDestination(const char* dir) {
    return [=](ScriptDocument& d) { EventOf<events::CopyFilesEvent>(d).destDir = dir; };
}
auto CopyName(const char* name) {
    return [=](ScriptDocument& d) { EventOf<events::CopyFilesEvent>(d).destName = name; };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptNameRefused,
    ::testing::Values(
        BadName{"AbsoluteFileName", FileName(0, "C:\\WINDOWS\\win.ini"), "buildSet.projectFiles[0].fileName",
                "is a path"},
        BadName{"ClimbingFileName", FileName(1, "..\\..\\WINDOWS\\system.ini"), "buildSet.projectFiles[1].fileName",
                "is a path"},
        BadName{"DotDotFileName", FileName(0, ".."), "buildSet.projectFiles[0].fileName", "is no file name"},
        BadName{"DeviceAux", FileName(0, "aux"), "buildSet.projectFiles[0].fileName", "names a device"},
        BadName{"DeviceConWithExtension", FileName(0, "CON.txt"), "buildSet.projectFiles[0].fileName",
                "names a device"},
        BadName{"DeviceCom1WithBlank", FileName(1, "com1 .log"), "buildSet.projectFiles[1].fileName",
                "names a device"},
        BadName{"DeviceNulInAnAuxiliaryFile",
                [](ScriptDocument& d) {
                    // The auxiliary mark is set as well, to show that such a file gets no
                    // exemption from the name check.
                    d.buildSet.projectFiles[1].auxiliary = 1;
                    d.buildSet.projectFiles[1].fileName = "nul";
                },
                "buildSet.projectFiles[1].fileName", "names a device"},
        BadName{"ReservedCharacter", FileName(0, "tiny?.exe"), "buildSet.projectFiles[0].fileName",
                "holds the character \"?\""},
        BadName{"DriveRelativeFileName", FileName(0, "c:tiny.exe"), "buildSet.projectFiles[0].fileName",
                "holds the character \":\""},
        BadName{"TrailingDot", FileName(0, "tiny."), "buildSet.projectFiles[0].fileName", "which Windows takes away"},
        BadName{"EmptyFileName", FileName(0, ""), "buildSet.projectFiles[0].fileName", "empty"},
        BadName{"DestinationClimbsToTheWindowsDirectory", CopyDestination("${i}\\..\\..\\WINDOWS"),
                "events[0].destDir", "climbs out of its directory"},
        BadName{"DestinationThroughADevice", CopyDestination("${i}\\lpt1\\bin"), "events[0].destDir",
                "names a device"},
        BadName{"DestinationWithAReservedCharacter", CopyDestination("${i}\\bin|x"), "events[0].destDir",
                "holds the character \"|\""},
        BadName{"DestinationNameAbsolute", CopyName("C:\\WINDOWS\\win.ini"), "events[0].destName", "names a drive"},
        BadName{"DestinationNameRooted", CopyName("\\autoexec.bat"), "events[0].destName", "begins with a separator"},
        BadName{"DestinationNameClimbs", CopyName("${n}\\..\\..\\x.dll"), "events[0].destName",
                "climbs out of its directory"},
        BadName{"WildcardNameThroughADevice",
                [](ScriptDocument& d) { d.buildSet.projectFiles[1].projectPath = "c:\\work\\tiny\\prn\\x.txt"; },
                "events[0].files", "names a device"},
        BadName{"UninstallerDirectoryClimbs",
                [](ScriptDocument& d) { EventOf<events::InstallUninstallerEvent>(d).targetDir = "${w}\\..\\x"; },
                "events[2].targetDir", "climbs out"},
        BadName{"EmptyProductName", [](ScriptDocument& d) { d.settings.productName = ""; }, "settings.productName",
                "would be the Uninstall key itself"},
        BadName{"BlankProductName", [](ScriptDocument& d) { d.settings.productName = "  \t "; },
                "settings.productName", "would be the Uninstall key itself"},
        BadName{"ProductNameWithAKeyPath", [](ScriptDocument& d) { d.settings.productName = "Other\\Tiny"; },
                "settings.productName", "below another key"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the check lets through: names and destinations authors write.
TEST(ScriptNames, TakeWhatAuthorsWrite) {
    // Several of these come close to a refused name: "console.txt", "com10" and "auxiliary" merely
    // begin like the devices CON, COM1 and AUX, so a check by prefix would wrongly refuse them. A
    // byte above 0x7F and a leading dollar sign are accepted as well.
    for (const char* name : {"tiny.exe", "read me.txt", "a.b.c", "Caf\xE9.txt", "console.txt", "com10", "auxiliary",
                             "$weird.dat"}) {
        // The streamed part runs only when the expectation fails, which is when there is a problem
        // to dereference.
        EXPECT_FALSE(FileNameProblem(name)) << name << ": " << *FileNameProblem(name);
    }
    // A destination directory may be absolute or a network share, unlike the destination name, for
    // which the cases above refuse a drive and a leading separator. A "." step is accepted because
    // it does not climb.
    for (const char* dir : {"${i}", "${i}\\bin", "$i\\bin\\", "C:\\Program Files\\Tiny", "\\\\server\\share\\tiny",
                            "${i}\\.\\data", "${root}${sub}", "$$HOME\\x"}) {
        EXPECT_FALSE(DestinationProblem(dir)) << dir << ": " << *DestinationProblem(dir);
    }
    for (const char* name : {"tiny.exe", "doc\\read me.txt", "${name}.txt", "${dir}\\x.dll"}) {
        EXPECT_FALSE(RelativeDestinationProblem(name)) << name << ": " << *RelativeDestinationProblem(name);
    }
    EXPECT_TRUE(CheckScriptNames(GoodScript()).ok());
}

TEST(ScriptNames, AnExpandedDestinationStaysBelowTheDirectoryItBuildsOn) {
    // The base is what the author fixed before any value comes in. A leading variable is the base
    // itself, with or without braces; otherwise it is the literal text up to the last separator
    // before the first variable.
    EXPECT_EQ(DestinationBase("${i}\\bin"), "${i}");
    EXPECT_EQ(DestinationBase("$i"), "$i");
    EXPECT_EQ(DestinationBase("C:\\Apps\\${name}\\bin"), "C:\\Apps\\");
    // There is no base when nothing is expanded, and "$$" does not count as a variable. Nor is
    // there one when the text before the variable holds no separator, as in "x${name}".
    EXPECT_EQ(DestinationBase("C:\\Apps\\$$x"), std::nullopt);
    EXPECT_EQ(DestinationBase("x${name}"), std::nullopt);

    // The comparison ignores case and a trailing separator, and it follows ".." steps:
    // "C:\\Tiny\\a\\..\\b" ends at C:\\Tiny\\b and stays inside, while "C:\\Tiny\\..\\WINDOWS"
    // ends outside.
    EXPECT_FALSE(DestinationLeavesBase("C:\\Tiny\\bin", "c:\\tiny"));
    EXPECT_FALSE(DestinationLeavesBase("C:\\Tiny", "C:\\Tiny\\"));
    EXPECT_FALSE(DestinationLeavesBase("C:\\Tiny\\a\\..\\b", "C:\\Tiny"));
    EXPECT_TRUE(DestinationLeavesBase("C:\\Tiny\\..\\WINDOWS", "C:\\Tiny"));
    // Whole path components are compared. A plain text prefix test would take C:\\Tiny2 for
    // something below C:\\Tiny.
    EXPECT_TRUE(DestinationLeavesBase("C:\\Tiny2", "C:\\Tiny"));
    EXPECT_TRUE(DestinationLeavesBase("C:\\Tiny\\...\\x", "C:\\Tiny")) << "a name the system reads otherwise";
    EXPECT_TRUE(DestinationLeavesBase("D:\\Tiny", "C:\\Tiny"));
}

// At run time: the variables' values are checked once expanded.
class ExpandedDestinations : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so interpreter has to stay
    // declared after document, expressions and services, and expressions after variables and host.
    ExpandedDestinations() : expressions(variables, host), interpreter(document, expressions, services) {
        // One project file and one build give index 0, which runCopy copies, something to refer
        // to.
        document.buildSet.projectFiles.resize(1);
        document.buildSet.builds.resize(1);
        std::strcpy(variables.findStringVariable("i"), "C:\\Tiny");
    }
    // Runs a script of one copy event with sub as the value of ${path}, and returns the result of
    // runEvents: 0 when the event went through, 1 when it failed.
    std::int32_t runCopy(const char* destDir, const char* destName, const char* sub) {
        std::strcpy(variables.findStringVariable("path"), sub);
        auto copy = std::make_unique<events::CopyFilesEvent>();
        copy->files = {0};
        copy->destDir = destDir;
        copy->destName = destName;
        // The interpreter was built once and reads this same document on every run, so the event
        // of an earlier call has to go. The recorded calls and reports are cleared too, so that
        // the expectations see only the latest run.
        document.events.clear();
        document.events.push_back(std::move(copy));
        services.calls.clear();
        host.reports.clear();
        return interpreter.runEvents();
    }

    ScriptDocument document;
    ProductVariables variables;
    testing::RecordingHost host;
    ExpressionServices expressions;
    testing::RecordingServices services;
    EventInterpreter interpreter;
};

TEST_F(ExpandedDestinations, OutsideTheirDirectoryFailTheEventBeforeAnythingIsCopied) {
    // Expands to C:\\Tiny\\bin, below the base C:\\Tiny, so the copy reaches the services as their
    // one call. This shows that the empty lists expected further down come from refusals.
    EXPECT_EQ(runCopy("${i}${path}", "", "\\bin"), 0);
    EXPECT_EQ(services.calls.size(), 1u);

    EXPECT_EQ(runCopy("${i}${path}", "", "\\..\\WINDOWS"), 1);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(host.reports, std::vector<std::string>{"The destination C:\\Tiny\\..\\WINDOWS lies outside C:\\Tiny"});

    // Here the base is the literal C:\\Apps\\, and the expanded path C:\\Apps\\..\\WINDOWS\\system
    // ends outside it.
    EXPECT_EQ(runCopy("C:\\Apps\\${path}", "", "..\\WINDOWS\\system"), 1);
    EXPECT_TRUE(services.calls.empty());

    // The directory is fine this time; the expanded name is what climbs, and it is judged by
    // itself before being joined to the directory.
    EXPECT_EQ(runCopy("${i}", "${path}", "..\\autoexec.bat"), 1);
    EXPECT_TRUE(services.calls.empty());
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].rfind("The destination name \"..\\autoexec.bat\" climbs out", 0), 0u) << host.reports[0];

    EXPECT_EQ(runCopy("${i}", "${path}", "aux.txt"), 1);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(ExpandedDestinations, ADirectoryToCreateStaysBelowTheDirectoryItBuildsOn) {
    auto directory = std::make_unique<events::CreateDirectoryEvent>();
    // The document is filled directly and never loaded, so the check made while running is the one
    // that must catch this path.
    directory->path = "${i}\\..\\..\\WINDOWS\\x";
    document.events.push_back(std::move(directory));
    EXPECT_EQ(interpreter.runEvents(), 1);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(host.reports,
              std::vector<std::string>{"The destination C:\\Tiny\\..\\..\\WINDOWS\\x lies outside C:\\Tiny"});
}

}  // namespace
}  // namespace pellam::installer
