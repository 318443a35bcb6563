// Shows one of the installer's dialogs as its arguments describe and prints
// what it answered on standard output ("result=..."), so that a test in
// another process can find the dialog, look at it and answer it.
//
//   ui_host [--language DIR] box [--set N | --labels A[,B[,C]]] [--help]
//           [--icon KIND] [--escape N] [--caption TEXT] [--message TEXT]
//           [--modeless] | --error TEXT | --oom | --missing-template
//   ui_host [--language DIR] ask QUESTION
//   ui_host [--language DIR] page TEXT [three]
//   ui_host [--language DIR] prompt TYPE INITIAL [--space UNITS] [--create]
//   ui_host [--language DIR] note FIRST SECOND
//   ui_host [--language DIR] progress TOTAL DONE
//   ui_host [--language DIR] userdialog [missing]
//   ui_host [--language DIR] screen [--mode N --size W H] [--corners TL TR BL BR]
//           [--title TEXT X Y WIDTH HEIGHT]

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/installer/check/check.h"
#include "core/installer/langset/language_table.h"
#include "core/installer/variables/script_variables.h"
#include "installer/dialogs/dialog_base.h"
#include "installer/langset/language_module.h"
#include "installer/msgbox/error_box.h"
#include "installer/msgbox/message_box.h"
#include "installer/operations/install_operations.h"
#include "installer/screen/install_screen.h"
#include "installer/scriptdialogs/message_events.h"
#include "installer/scriptdialogs/note_window.h"
#include "installer/scriptdialogs/progress_window.h"
#include "installer/scriptdialogs/string_prompt.h"
#include "installer/scriptdialogs/user_dialog.h"
#include "platform/win32/message_loop.h"

using namespace pellam::installer;

namespace {

// Turns a command line into one installer dialog on the screen and its outcome into key=value
// lines on standard output. The main function takes the language options first, so the module is
// loaded before a dialog needs its texts, then handles "box" itself and passes the other commands
// on with the index of their first argument. Small service classes stand in for the installation
// around the dialogs. Answers, even failed ones, travel in the printed lines; the exit code is 2
// for arguments or a language module that cannot be used and 3 for a window that cannot be shown.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // At the last part the end is npos, and substr cuts the huge length down to the rest of
        // the text. "One,Two" gives two parts, a trailing comma adds an empty one, and an empty
        // text gives a single empty part.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

void PrintResult(int result) {
    std::printf("result=%d\n", result);
    // Output to a pipe is buffered in blocks. Without the flush a test waiting for this line might
    // not see it until the process ends.
    std::fflush(stdout);
}

// Installed at the start of main, this turns a failed check into a line that a test can search
// for.
void ReportCheck(const char* text) {
    std::printf("check=%s\n", text);
    std::fflush(stdout);
}

// A dialog whose template does not exist anywhere.
class MissingDialog : public DialogBase {};

// The installation around a prompt: real drives and free space, a fixed
// list of program groups, the real abort query.
class HostPromptServices : public PromptServices {
public:
    explicit HostPromptServices(const DialogContext& context) : context_(context) {}
    bool abortQuery() override { return AskAbortInstallation(context_); }
    bool driveUsable(const std::string& path) override {
        // "C:\\Pellam" gives "C:\\", the form GetDriveTypeA expects. A path shorter than three
        // characters is passed whole, since substr from 0 does not throw.
        const std::string root = path.substr(0, 3);
        const UINT type = GetDriveTypeA(root.c_str());
        // Refuses only drives that are unknown or have no root; fixed, removable, network and
        // other kinds all pass.
        return type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
    }
    // The installer's own check and creation, not copies of them.
    int checkFreeSpace(const std::string& path, long required) override {
        // A negative amount becomes 0 before the conversion, as -1 would otherwise turn into
        // 4294967295 units.
        return operations_.checkFreeSpace(path, required > 0 ? static_cast<std::uint32_t>(required) : 0);
    }
    bool createDirectory(const std::string& path) override {
        // Printed before the attempt, so the line records that creation was requested, not that it
        // succeeded.
        std::printf("created=%s\n", path.c_str());
        return operations_.createDirectory(path) != InstallOperations::kDirectoryFailed;
    }
    // Neither sorted nor free of commas on purpose of the prompt test, which compares this exact
    // order and picks the second name.
    std::vector<std::string> programGroups() override { return {"Accessories", "Pellam, the IDE", "Games"}; }

private:
    DialogContext context_;
    InstallOperations operations_;
};

void PrintText(const char* key, const std::string& value) {
    std::printf("%s=%s\n", key, value.c_str());
    std::fflush(stdout);
}

// Reports the screen's requests on standard output.
class PrintingController : public ScreenController {
public:
    // The three requests are only reported. Nothing here closes or minimizes the window, so the
    // screen stays up after an exit request.
    void exitRequest(HWND) override { PrintText("command", "exit"); }
    void helpRequest(HWND) override { PrintText("command", "help"); }
    void minimizeRequest() override { PrintText("command", "minimize"); }
    LRESULT screenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        return DefWindowProcA(window, message, wParam, lParam);
    }
};

// Reports through the installer's error box, as the installation does.
class BoxExpressionHost : public ExpressionHost {
public:
    const char* sourceDirectory() override { return "A:"; }
    // The message is passed as an argument and not as the format, so a percent sign in it is shown
    // as it is.
    void reportError(const char* message) override { ShowErrorBox(nullptr, "%s", message); }
};

// Fills a control by position, with defaults for what many controls leave out. Labels and the
// caption button carry their visible text in the variable argument, as in "Install ${group}
// into:", while edits and the combo box name a real variable there.
UserDialogControl UserControl(std::int32_t type, int x, int y, int width, int height, const char* variable,
                              const char* text = "", const char* extra = "", std::int32_t value = 0) {
    UserDialogControl c;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.controlType = type;
    c.controlVariable = variable;
    c.controlText = text;
    c.controlExtra = extra;
    c.controlValueA = value;
    return c;
}

int RunUserDialogCommand(const DialogContext& context, bool missingVariable) {
    ProductVariables variables;
    // The starting values must be in place before the dialog runs: the edit shows progdir, and the
    // title and two of the controls expand group.
    std::strcpy(variables.findStringVariable("progdir"), "C:\\Pellam");
    std::strcpy(variables.findStringVariable("group"), "Pellam");
    BoxExpressionHost host;
    ExpressionServices services(variables, host);
    UserDialog dialog;
    dialog.dialogName = "Options";
    dialog.dialogTitle = "${group} options";
    dialog.dialogWidth = 240;
    dialog.dialogHeight = 150;
    // An unknown name here is the whole difference between the failing run and the normal one; the
    // rest of the dialog is the same.
    const char* setup = missingVariable ? "noSuchNumber" : ProductVariables::IntName(0);
    // The order is a contract with the test, which reaches each control by its index in this list.
    // The last number of a button is the result it gives: 1 for Install and 2 for the back button.
    dialog.controls = {
        UserControl(kControlLabel, 8, 8, 224, 10, "Install ${group} into:"),
        UserControl(kControlEdit, 8, 20, 224, 13, "progdir"),
        UserControl(kControlLabel, 8, 40, 224, 10, "Setup type:"),
        UserControl(kControlComboBox, 8, 52, 120, 14, setup, "", "Typical\nCompact\nMinimal"),
        UserControl(kControlTextView, 8, 72, 224, 44, "", "The typical setup installs the IDE, its help and the examples.", "", 1),
        UserControl(kControlButton, 100, 128, 64, 14, "", "&Install", "", 1),
        UserControl(kControlCaptionButton, 170, 128, 64, 14, "&Back to ${group}", "", "", 2),
    };
    UserDialogList dialogs;
    dialogs.dialogs.push_back(dialog);
    std::int32_t result = -99;
    // Asks for "options" although the dialog is named "Options", so a successful run also depends
    // on the lookup ignoring case.
    const bool ran = RunUserDialog(context, dialogs, "options", services, &result);
    PrintText("progdir", variables.findStringVariable("progdir"));
    // The variable is looked up only when it exists; the missing case prints -1 instead of
    // following a pointer to nothing. This line is flushed by the PrintText after it.
    std::printf("setup=%d\n", missingVariable ? -1 : *variables.findIntVariable(setup));
    PrintText("result", ran ? std::to_string(result) : "failed");
    return 0;
}

// Builds the screen's description from the options, shows it and runs the message loop until that
// ends. Options that are not recognized are passed over in silence, unlike those of the box
// command.
int RunScreen(int argc, char** argv, int first) {
    InstallScreen description;
    for (int i = first; i < argc; ++i) {
        const std::string option = argv[i];
        // Reads the k-th value after the current option. Base 0 accepts hexadecimal such as 0xFF,
        // but also reads a leading zero as octal, so 010 is 8.
        auto number = [&](int k) { return static_cast<std::int32_t>(std::strtol(argv[i + k], nullptr, 0)); };
        // Each option checks that all its values are present before reading them. With --mode at
        // index 2, the values are at 3 to 5 and argc must be at least 6; otherwise the option is
        // skipped.
        if (option == "--mode" && i + 3 < argc) {
            description.windowMode = number(1);
            description.windowWidth = number(2);
            description.windowHeight = number(3);
            // Steps over the three values; the loop's own increment then reaches the next option.
            i += 3;
        } else if (option == "--corners" && i + 4 < argc) {
            description.gradientTopLeft = number(1);
            description.gradientTopRight = number(2);
            description.gradientBottomLeft = number(3);
            description.gradientBottomRight = number(4);
            i += 4;
        } else if (option == "--title" && i + 5 < argc) {
            ScreenTitle title;
            title.text = argv[i + 1];
            title.element = ScreenElement{number(2), number(3), number(4), number(5), 1};
            title.shadowMode = 0;
            title.italic = 0;
            description.titles.push_back(title);
            i += 5;
        } else if (option == "--demo-titles") {
            ScreenTitle title;
            title.text = "Pellam";
            title.element = ScreenElement{60, 40, 400, 160, 1};
            description.titles.push_back(title);
            ScreenTitle subtitle;
            subtitle.text = "the Java IDE";
            subtitle.element = ScreenElement{80, 210, 300, 70, 1};
            subtitle.shadowMode = 1;
            subtitle.color = ScreenRgb(255, 255, 0);
            description.titles.push_back(subtitle);
        }
    }
    // Declared before the screen, which is given a pointer to it, so that it is destroyed after
    // the screen.
    PrintingController controller;
    InstallScreenWindow screen;
    if (!screen.create(description, "Pellam Setup", &controller, CurrentResourceInstance(), nullptr)) {
        PrintText("screen", "failed");
        return 3;
    }
    // Comes after the window is created and before the loop blocks, which gives another process a
    // line to wait for.
    PrintText("screen", "ready");
    pellam::win32::RunMessageLoop();
    return 0;
}

// Runs one command other than box. The index first points just past the command's name, and the
// return value becomes the exit code.
int RunScriptDialog(const std::string& command, int argc, char** argv, int first) {
    DialogContext context;
    context.productName = "Pellam";
    context.setupIcon = LoadIconA(nullptr, IDI_APPLICATION);
    // A missing argument reads as an empty text and not past the end of argv, so "page TEXT"
    // compares "" with "three" and gets two buttons.
    auto argument = [&](int i) { return std::string(first + i < argc ? argv[first + i] : ""); };
    if (command == "screen") return RunScreen(argc, argv, first);
    if (command == "userdialog") return RunUserDialogCommand(context, argument(0) == "missing");
    if (command == "ask") {
        const YesNoAnswer answer =
            AskYesNo(context, argument(0), MessageBox::kQuestion, [&] { return AskAbortInstallation(context); });
        PrintText("result", answer == YesNoAnswer::Yes ? "yes" : answer == YesNoAnswer::No ? "no" : "aborted");
        return 0;
    }
    if (command == "page") {
        PrintResult(ShowMessagePage(context, argument(0), argument(1) == "three"));
        return 0;
    }
    if (command == "prompt") {
        StringPromptRequest request;
        request.type = std::atoi(argument(0).c_str());
        request.initial = argument(1);
        request.title = "Destination";
        request.text = "Where should Pellam be installed?";
        // Starts at 2, behind the type and the initial text. The increment inside the --space
        // branch consumes its value, and a missing value counts as 0 units.
        for (int i = 2; first + i < argc; ++i) {
            if (argument(i) == "--space") {
                request.checkSpace = true;
                request.requiredSpace = std::atol(argument(++i).c_str());
            } else if (argument(i) == "--create") {
                request.createDirectory = true;
            }
        }
        HostPromptServices services(context);
        StringPrompt prompt(context, request, services);
        const auto entered = prompt.run();
        // The brackets keep an empty entry, "[]", apart from a cancelled prompt, "none".
        PrintText("result", entered ? "[" + *entered + "]" : "none");
        return 0;
    }
    if (command == "note") {
        NoteWindow note;
        if (!note.show(nullptr, 500, 500, argument(0), argument(1), 3000)) return 3;
        PrintText("shown", "note");
        pellam::win32::RunMessageLoop(pellam::win32::KeyTranslation::Off);
        return 0;
    }
    if (command == "progress") {
        ProgressWindow progress;
        // The amounts are read as 64-bit numbers, so totals beyond 4 GB can be given on the
        // command line.
        if (!progress.show(context, nullptr, 500, 300, std::strtoull(argument(0).c_str(), nullptr, 10))) return 3;
        progress.setAction(LanguageText(47));
        progress.setSource("A:\\PELLAM.JAR");
        progress.setDestination("C:\\Pellam\\lib\\pellam.jar");
        progress.advance(std::strtoull(argument(1).c_str(), nullptr, 10));
        // Printed after the texts and the gauge are set, so a test that waits for this line reads
        // the finished state and not an empty window.
        PrintText("shown", "progress");
        pellam::win32::RunMessageLoop(pellam::win32::KeyTranslation::Off);
        return 0;
    }
    std::fprintf(stderr, "ui_host: unknown command %s\n", command.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before anything else, so that checks failing while the language module loads are
    // reported as well.
    SetCheckReporter(ReportCheck);
    // Lives until main returns and so outlasts every dialog that takes texts from it.
    LanguageModule language;
    int first = 1;
    // Recognized only as the very first argument and only with a directory after it; anywhere else
    // it is treated as a command or an option.
    if (argc > 2 && std::strcmp(argv[1], "--language") == 0) {
        if (!language.loadFrom(argv[2], SystemLanguageIndex(argc > 3 && std::strcmp(argv[3], "--english") == 0
                                                                 ? "enu" : "deu"))) {
            std::fprintf(stderr, "ui_host: cannot load the language module from %s\n", argv[2]);
            return 2;
        }
        // With --language and its directory the command is argv[3]; with --english as well it is
        // argv[4].
        first = 3;
        if (argc > 3 && std::strcmp(argv[3], "--english") == 0) first = 4;
    }
    const std::string command = first < argc ? argv[first] : "";
    // An empty command takes this path too and ends as an unknown command with exit code 2.
    if (command != "box") return RunScriptDialog(command, argc, argv, first + 1);
    MessageBox box;
    box.setMessageText("Message text");
    std::vector<std::string> labels;
    for (int i = first + 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Only a look ahead: the branches that use the value advance the index themselves, and
        // flags such as --help leave it alone. A value missing at the end reads as "", which the
        // numeric options turn into 0.
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--set") {
            box.setButtons(std::atoi(value));
            ++i;
        } else if (option == "--labels") {
            labels = Split(value, ',');
            ++i;
        } else if (option == "--help") {
            box.setHelp(true, 7);
        } else if (option == "--icon") {
            box.setIcon(std::atoi(value));
            ++i;
        } else if (option == "--escape") {
            box.setEscapeResult(std::atoi(value));
            ++i;
        } else if (option == "--caption") {
            box.setCaption(value);
            ++i;
        } else if (option == "--message") {
            box.setMessageText(value);
            ++i;
        } else if (option == "--modeless") {
            box.setModal(false);
        } else if (option == "--error") {
            // Acts at once and ends the run, as the next two options do, so whatever follows on
            // the command line is not read and the settings made on the box are not used.
            PrintResult(ShowErrorBox(nullptr, "Unable to open %s", value));
            return 0;
        } else if (option == "--oom") {
            ShowOutOfMemoryBox();
            PrintResult(0);
            return 0;
        } else if (option == "--missing-template") {
            MissingDialog dialog;
            // The template cannot be found, so no window appears; the return value is printed like
            // any answer, next to what the check reporter writes.
            PrintResult(static_cast<int>(dialog.runModal("DLGNOSUCHTEMPLATE")));
            return 0;
        } else {
            std::fprintf(stderr, "ui_host: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    // Applied after all options are read, so labels win over --set wherever it stands. "One,Two"
    // passes a null third label, and parts beyond the third are dropped.
    if (!labels.empty()) {
        box.setButtons(labels[0].c_str(), labels.size() > 1 ? labels[1].c_str() : nullptr,
                       labels.size() > 2 ? labels[2].c_str() : nullptr);
    }
    // Has to wait until the buttons and help are settled, and has to come before the run, which
    // does not return until the box is answered; a test reads this line while the box is still
    // open.
    std::printf("template=%s\n", box.templateName().c_str());
    std::fflush(stdout);
    PrintResult(box.run());
    return 0;
}
