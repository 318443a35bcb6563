/*
 * Describes the installer's script events, their fields and the script variables, for a Markdown
 * reference and for checks of single field values. Hand-written tables give the meanings, while
 * the set and order of an event's fields come from the event's own layout, walked with an assigner
 * that records names instead of filling in values. The two sides meet by name: the layout decides
 * which rows appear and in what order, and the field table supplies sort, values and meaning.
 * EventReferenceMarkdown brings all of it together, and FieldValueProblem needs no more than one
 * FieldReference, such as FindFieldReference returns.
 */
#include "companions/authoring/field_reference.h"

#include "core/installer/script/script_document.h"
#include "core/installer/script/script_events.h"
#include "core/installer/variables/script_variables.h"

namespace pellam::authoring {

namespace {

using S = FieldSort;

// Shared by the `rootKey` rows of SetRegistryValue and ReadRegistryValue, so both kinds show and
// accept the same roots. The numbers run from 0 to 4 without a gap, so FieldValueProblem words a
// refusal as a range: 7 gives "rootKey is 7, outside 0 to 4". The field table copies this vector
// when it is built, so the first call that builds it must come after this file's globals are
// initialized.
const std::vector<FieldValue> kRootKeys = {{0, "HKEY_LOCAL_MACHINE"},
                                           {1, "HKEY_CLASSES_ROOT"},
                                           {2, "HKEY_CURRENT_USER"},
                                           {3, "HKEY_USERS"},
                                           {4, "HKEY_CURRENT_CONFIG"}};
// Shared by ShowMessage and AskYesNo. The steps of 16 leave gaps, so FieldValueProblem lists the
// numbers instead of giving a range: 5 gives "messageStyle is 5, not one of 0, 16, 32, 48, 64".
const std::vector<FieldValue> kMessageStyles = {
    {0, "no icon"}, {16, "stop"}, {32, "question"}, {48, "exclamation"}, {64, "information"}};

// Builds the table behind EventFieldReferences. A row with a null kind holds for every event, the
// others for the kind they name. Field names must be spelled as the event's layout reports them,
// since FieldRows and FindFieldReference match them exactly, with one exception: the layout's
// "condition" stands here as "when". The order of rows does not reach the Markdown, which follows
// the layout.
std::vector<FieldReference> MakeFields() {
    // Values belong in ascending order: FieldValueProblem takes a list for a range only when each
    // number is one more than the one before it. When a kind has two rows for the same field, the
    // first is found; of two rows with a null kind, the last.
    std::vector<FieldReference> f = {
        // Every event.
        {nullptr, "undoPhase", S::Number, "What the uninstaller does with the changes this event makes.",
         {{0, "undone when the product is uninstalled"},
          {1, "kept when it is uninstalled, unless the user chooses to undo it"},
          {2, "never undone, and not listed"}}},
        {nullptr, "optional", S::YesNo,
         "yes: the event runs only while its enabled flag is set (this installer sets every flag)."},
        {nullptr, "when", S::Expression,
         "The event runs only when this is not 0 (default 1); one that does not parse stops the installation."},
        {nullptr, "comment", S::Literal, "Kept in the script; not used."},

        {"CustomTextEvent", "customText", S::Text, "Handed to the product's hook."},
        {"CustomTextEvent", "customValue", S::Number, "Handed to the product's hook."},

        {"CopyFiles", "timeStampMode", S::Number, "The time stamp the installed file gets.",
         {{0, "the file's time when the distribution was made"},
          {1, "none: the time of the copy"},
          {2, "the time of the package file on the disk"}}},
        {"CopyFiles", "sourceMode", S::Number, "Where the data comes from.",
         {{0, "the files of `files`, out of the distribution"},
          {1, "the same as 0"},
          {2, "one plain file: `sourceDir`\\`sourceName` to `destDir`\\`destName`"}}},
        {"CopyFiles", "storedAsIs", S::Number, "What a compressed file is copied as.",
         {{0, "unpacked"}, {1, "the bytes as they are stored"}}},
        {"CopyFiles", "overwriteRule", S::Number,
         "How the new file is compared with an existing destination; `versionRule` says which answers copy.",
         {{0, "no comparison: the answer is always newer"},
          {1, "newer when the destination exists, else older"},
          {2, "older when the destination exists, else newer"},
          {3, "the version resources (a dialog asks when type or language differ); newer when there is no "
              "destination"},
          {4, "the version \"cvver.ini\" records for the destination against the product's; the product's is "
              "recorded after the copy"},
          {5, "the time stamps"},
          {6, "the sizes (a smaller destination: newer)"}}},
        {"CopyFiles", "inUseMode", S::Number, "What happens when the destination is in use.",
         {{0, "ask: Retry, or replace it when Windows restarts"},
          {1, "replace it when Windows restarts, without asking"},
          {2, "ask: Retry, or fail the installation"}}},
        {"CopyFiles", "versionRule", S::Number, "Which answers of `overwriteRule` copy the file.",
         {{0, "newer"},
          {1, "newer or the same"},
          {2, "the same"},
          {3, "newer or older, not the same"},
          {4, "older"},
          {5, "older or the same"}}},
        {"CopyFiles", "writeMode", S::Number, "How the destination is written.",
         {{0, "created (an existing one is replaced)"},
          {1, "appended to an existing file; the uninstaller cuts it back to its old size"}}},
        {"CopyFiles", "installFont", S::YesNo, "Registers the copied file as a font."},
        {"CopyFiles", "sharedFile", S::YesNo,
         "Counts the file in SharedDLLs (files in the system or the common-files directory)."},
        {"CopyFiles", "registerServer", S::YesNo,
         "Registers the copied file as an OLE server (DllRegisterServer; a program is started with \"/reg\")."},
        {"CopyFiles", "setHidden", S::YesNo, "The hidden attribute after the copy."},
        {"CopyFiles", "setReadOnly", S::YesNo, "The read-only attribute after the copy (it wins over the other two)."},
        {"CopyFiles", "setSystem", S::YesNo, "The system attribute after the copy (it wins over hidden)."},
        {"CopyFiles", "files", S::Files, "The files of [files] to copy, in this order; `*` is all of them."},
        {"CopyFiles", "fileNames", S::Texts, "Kept in the script; not used by the copy."},
        {"CopyFiles", "wildcardSpec", S::Literal,
         "`+directory\\*.*` (the sign may be doubled): a file whose project path lies below that directory "
         "keeps its subfolders below `destDir` (`+c:\\proj\\*.*` installs `c:\\proj\\bin\\x.dll` as "
         "`bin\\x.dll`). Empty, or beginning with `-`: every file goes into `destDir` under `destName`, or its "
         "own name."},
        {"CopyFiles", "statusText", S::Text, "The progress window's status line."},
        {"CopyFiles", "sourceDir", S::Text, "A plain file's directory; `${s}` is the distribution's."},
        {"CopyFiles", "destDir", S::Text,
         "The destination directory, created when missing. What the script writes may not climb out with `..` "
         "or name a device; what its variables give must stay below the directory it begins with."},
        {"CopyFiles", "sourceName", S::Text, "A plain file's name in `sourceDir`."},
        {"CopyFiles", "destName", S::Text,
         "The installed name below `destDir` (no drive, no leading `\\`, no `..`); empty: the file's own name."},

        {"CreateGroupItem", "iconIndex", S::Number, "The icon's index in `iconPath`."},
        {"CreateGroupItem", "showMinimized", S::YesNo, "Starts the program minimized."},
        {"CreateGroupItem", "itemName", S::Text, "The item's name."},
        {"CreateGroupItem", "groupName", S::Text, "The group (a Start-menu folder), created when missing."},
        {"CreateGroupItem", "commandLine", S::Text,
         "The program and its arguments; a path with blanks is quoted (`\"\\\"${i}\\\\bin\\\\x.exe\\\"\"`)."},
        {"CreateGroupItem", "iconPath", S::Text, "The file that holds the icon."},
        {"CreateGroupItem", "workingDir", S::Text, "The directory the program starts in."},

        {"WriteIniEntry", "iniMode", S::Number, "How the entry is written.",
         {{0, "set: the first entry with the key is replaced, or the entry added"},
          {1, "added unless an entry with the key has this value (compared without case)"},
          {2, "added after the entries with the key, always"},
          {3, "added only when no entry has the key"}}},
        {"WriteIniEntry", "iniFile", S::Text,
         "The INI file; a name alone lies in the Windows directory. A change to the Windows directory's "
         "\"system.ini\" asks for a restart at the end."},
        {"WriteIniEntry", "section", S::Text, "The section."},
        {"WriteIniEntry", "entry", S::Text, "The entry's key."},
        {"WriteIniEntry", "value", S::Text, "The entry's value."},

        {"SetRegistryValue", "rootKey", S::Number, "The root of `keyPath` (a 16-bit script: always 1).", kRootKeys},
        {"SetRegistryValue", "valueType", S::Number, "What is stored (a 16-bit script: always 0).",
         {{0, "REG_SZ: the text"},
          {1, "REG_EXPAND_SZ: the text"},
          {2, "REG_DWORD: `valueData` evaluated as an expression"},
          {3, "REG_BINARY: `valueData` as hexadecimal bytes, `0a,FF,10` (not expanded)"},
          {4, "REG_BINARY: the content of the file `valueData` names, at most 65535 bytes"},
          {5, "REG_MULTI_SZ: the text split into lines at CR LF"},
          {6, "no value: only the key is created"}}},
        {"SetRegistryValue", "keyPath", S::Text, "The key below the root, created with its parents."},
        {"SetRegistryValue", "valueName", S::Text, "The value's name; empty: the key's default value."},
        {"SetRegistryValue", "valueData", S::Text, "The data, as `valueType` says."},

        {"RunProgram", "waitMode", S::Number, "What the installer waits for.",
         {{0, "nothing"}, {1, "the program's end"}, {2, "a window of `windowClass` and `windowTitle`"}}},
        {"RunProgram", "showState", S::Number, "How its window is shown (version 300 scripts: normal).",
         {{0, "normal"}, {1, "normal"}, {2, "minimized"}, {3, "maximized"}}},
        {"RunProgram", "useShell", S::YesNo, "Starts it through the shell, so that a document opens in its program."},
        {"RunProgram", "windowClass", S::Text, "The class of the window waited for."},
        {"RunProgram", "windowTitle", S::Text, "The title of the window waited for."},
        {"RunProgram", "commandLine", S::Text, "The program and its arguments, at most 511 characters."},
        {"RunProgram", "workingDir", S::Text, "The directory it starts in."},
        {"RunProgram", "exitCodeVariable", S::IntegerVariable, "Receives the program's exit code; may be empty."},

        {"Complete", "completionMode", S::Number, "The installation's result.",
         {{0, "completed; a restart of Windows when a file waits for one or system.ini changed"},
          {1, "completed"},
          {2, "restart Windows"},
          {3, "restart DOS"},
          {4, "failed"}}},
        {"Complete", "stopRun", S::YesNo, "Ends the run here with this result; no later event runs."},
        {"Complete", "showMessage", S::YesNo, "Shows the completion message, or asks whether to restart."},

        {"CustomNote", "noteText", S::Text, "A note for the product's hook."},

        {"CustomValuesEvent", "customText", S::Text, "Handed to the product's hook."},
        {"CustomValuesEvent", "customA", S::Number, "Handed to the product's hook."},
        {"CustomValuesEvent", "customB", S::Number, "Handed to the product's hook."},
        {"CustomValuesEvent", "customC", S::Number, "Handed to the product's hook."},

        {"ShowMessage", "messageStyle", S::Number, "The message box's icon.", kMessageStyles},
        {"ShowMessage", "messageText", S::Text, "The message; the caption is the product's name."},

        {"PromptString", "promptStyle", S::Number, "Kept; not used by the prompt."},
        {"PromptString", "promptType", S::Number, "What is asked for.",
         {{0, "a text"},
          {1, "a directory, with a browse button; the answer is made a full path"},
          {2, "a program group, from a list of the existing ones"}}},
        {"PromptString", "createDir", S::YesNo, "A directory: created (and logged) before the dialog closes."},
        {"PromptString", "checkSpace", S::YesNo, "A directory: its drive must have `requiredSpace` free."},
        {"PromptString", "initialText", S::Text, "The answer offered."},
        {"PromptString", "promptText", S::Text, "The question."},
        {"PromptString", "resultVariable", S::StringVariable, "Receives the answer."},
        {"PromptString", "promptTitle", S::Text, "The dialog's caption."},
        {"PromptString", "requiredSpace", S::Expression,
         "The space needed, in units of 10 KB (`GetSelectedSize` gives this unit); must be given."},

        {"GetWindowsDir", "variable", S::StringVariable, "Receives the Windows directory."},
        {"GetSystemDir", "variable", S::StringVariable, "Receives the Windows system directory."},
        {"GetInstallerDir", "variable", S::StringVariable,
         "Receives the installer's own directory, where the auxiliary files are."},

        {"FindCdDrive", "existsVariable", S::IntegerVariable, "1 when there is a CD-ROM drive, else 0; may be empty."},
        {"FindCdDrive", "rootVariable", S::StringVariable, "The first CD-ROM drive as `d:`, or empty; may be empty."},

        {"GetSelectedSize", "variable", S::IntegerVariable,
         "Receives what the enabled copies install, in units of 10 KB."},

        {"SetString", "variable", S::StringVariable, "Receives the text (at most 255 characters)."},
        {"SetString", "value", S::Text, "The text."},
        {"SetInteger", "variable", S::IntegerVariable, "Receives the value."},
        {"SetInteger", "value", S::Expression, "The value; must be given."},

        {"CompareStrings", "caseSensitive", S::YesNo, "Compares with regard to case."},
        {"CompareStrings", "left", S::Text, "The first text."},
        {"CompareStrings", "right", S::Text, "The second text."},
        {"CompareStrings", "variable", S::IntegerVariable, "Negative, 0 or positive as `left` sorts before, with or after `right`."},

        {"FindFile", "searchWindow", S::Number, "Whether a note shows the search.",
         {{0, "no note"}, {1, "a note"}, {2, "a note"}}},
        {"FindFile", "searchWhere", S::Number, "Where the search looks.",
         {{0, "the tree below `startDir`"},
          {1, "the directories of PATH"},
          {2, "whole drives, of the kinds the three flags below allow (never floppy disks)"}}},
        {"FindFile", "searchCdRom", S::YesNo, "`searchWhere` 2: CD-ROM drives."},
        {"FindFile", "searchFixed", S::YesNo, "`searchWhere` 2: fixed and large removable drives."},
        {"FindFile", "searchRemote", S::YesNo, "`searchWhere` 2: network drives."},
        {"FindFile", "searchSubdirs", S::YesNo, "`searchWhere` 0: the subdirectories too, depth first."},
        {"FindFile", "foundVariable", S::IntegerVariable, "1 when a file was found, else 0; may be empty."},
        {"FindFile", "pathVariable", S::StringVariable, "The full path of the file found; may be empty."},
        {"FindFile", "startDir", S::Text, "Where `searchWhere` 0 starts."},
        {"FindFile", "pattern", S::Text, "The name looked for; wildcards allowed."},

        {"ReadIniEntry", "iniDir", S::Text, "The INI file's directory."},
        {"ReadIniEntry", "iniFile", S::Text, "The INI file's name."},
        {"ReadIniEntry", "section", S::Text, "The section."},
        {"ReadIniEntry", "entry", S::Text, "The key; the first entry with it is read."},
        {"ReadIniEntry", "existsVariable", S::IntegerVariable, "1 when the entry exists, else 0; may be empty."},
        {"ReadIniEntry", "valueVariable", S::StringVariable,
         "Receives the value when the entry exists; may be empty."},

        {"ReadRegistryValue", "rootKey", S::Number, "The root of `keyPath` (a 16-bit script: always 1).", kRootKeys},
        {"ReadRegistryValue", "keyPath", S::Text, "The key below the root."},
        {"ReadRegistryValue", "valueName", S::Text, "The value's name; empty: the key's default value."},
        {"ReadRegistryValue", "existsVariable", S::IntegerVariable, "1 when a value was read, else 0; may be empty."},
        {"ReadRegistryValue", "valueVariable", S::StringVariable,
         "Receives the value (a DWORD in decimal), empty when there is none; may be empty."},

        {"IntegerToString", "variable", S::StringVariable, "Receives the value in decimal."},
        {"IntegerToString", "value", S::Expression, "The value; must be given."},
        {"StringToInteger", "variable", S::IntegerVariable, "Receives the number."},
        {"StringToInteger", "value", S::Text, "Exactly one decimal number; anything else stops the installation."},

        {"SplitPath", "path", S::Text, "The path."},
        {"SplitPath", "dirVariable", S::StringVariable, "Its drive and directory; may be empty."},
        {"SplitPath", "nameVariable", S::StringVariable, "Its name and extension; may be empty."},

        {"AskYesNo", "messageStyle", S::Number, "The message box's icon.", kMessageStyles},
        {"AskYesNo", "questionText", S::Text, "The question."},
        {"AskYesNo", "answerVariable", S::IntegerVariable,
         "1 for the first button, 0 for the second; the third asks whether to abort the installation."},

        {"GetWindowsVersion", "majorVariable", S::IntegerVariable, "Windows' major version; may be empty."},
        {"GetWindowsVersion", "minorVariable", S::IntegerVariable, "Windows' minor version; may be empty."},
        {"GetProcessor", "variable", S::IntegerVariable, "386, 486 or 586, or 0 for any other processor."},
        {"GetFlagA", "variable", S::IntegerVariable, "Receives 1."},
        {"GetFlagB", "variable", S::IntegerVariable, "Receives 1."},

        {"ShowProgress", "progressX", S::Number, "The window's left edge, in the install screen's units."},
        {"ShowProgress", "progressY", S::Number, "The window's top edge, in the install screen's units."},
        {"ShowProgress", "progressStyle", S::Number, "Kept; not used."},

        {"InstallUninstaller", "uninstallerFiles", S::Files,
         "The first file goes into the Windows directory, where it stays after an uninstall (Pellam's is "
         "cvmove.exe, which the uninstaller starts from there); the second, with `secondFileFlag`, beside the "
         "uninstaller. Neither is in the log."},
        {"InstallUninstaller", "targetDir", S::Text,
         "Where cvmain.exe, the language module and the log go; registered under the Uninstall key by the "
         "product's name. The same rules as `destDir`."},
        {"InstallUninstaller", "groupName", S::Text,
         "Kept; this installer makes no program item for the uninstaller."},
        {"InstallUninstaller", "iconSpec", S::Text, "Kept; not used."},
        {"InstallUninstaller", "appendExpression", S::Expression,
         "Not 0: a successful installation appends its log to the directory's last log instead of a new one; "
         "must be given."},
        {"InstallUninstaller", "secondFileFlag", S::Literal, "Not empty: the second of `uninstallerFiles` is installed."},
        {"InstallUninstaller", "showInfo", S::YesNo, "Shows a note while the uninstaller is installed."},

        {"MoveFile", "fromPath", S::Text, "The file; the event does nothing when it does not exist."},
        {"MoveFile", "toPath", S::Text, "Where it goes."},
        {"DeleteFile", "path", S::Text, "The file; a directory goes with its content."},
        {"BackUpFile", "path", S::Text,
         "The file, copied to the first free name with the extension bak, 000, 001, ...; nothing when it does not "
         "exist."},
        {"DeleteGroupItem", "groupName", S::Text, "The group."},
        {"DeleteGroupItem", "itemName", S::Text, "The item."},
        {"GetLanguageIndex", "variable", S::IntegerVariable, "The index of the language the installation speaks."},
        {"CreateDirectory", "path", S::Text,
         "The directory, created with its parents; what its variables give must stay below the directory it "
         "begins with."},
        {"RunUserDialog", "resultVariable", S::IntegerVariable, "Receives the value the dialog ended with; may be empty."},
        {"RunUserDialog", "dialogName", S::Text, "A dialog of [dialogs], found without regard to case."},
        {"ShowNote", "noteX", S::Number, "The note's left edge, in the install screen's units."},
        {"ShowNote", "noteY", S::Number, "The note's top edge."},
        {"ShowNote", "noteMillis", S::Number, "How long it shows, in milliseconds.", {}, 0},
        {"ShowNote", "noteTextB", S::Text, "The second line."},
        {"ShowNote", "noteTextA", S::Text, "The first line."},
        {"GetArgumentCount", "variable", S::IntegerVariable, "The number of arguments setup.exe was given."},
        {"GetArgument", "variable", S::StringVariable, "Receives the argument."},
        {"GetArgument", "value", S::Expression, "The argument's number; must be given."},
        {"DeleteGroup", "groupName", S::Text, "The group, with its items."},
    };
    // Gives each yes/no row its two values in one place, so the rows above leave them out. Without
    // this the list would stay empty, and FieldValueProblem would judge such a field by its low
    // and high limits instead of by 0 and 1. Values written in a yes/no row itself would be
    // replaced here.
    for (FieldReference& field : f) {
        if (field.sort == S::YesNo) field.values = {{0, "no"}, {1, "yes"}};
    }
    return f;
}

// Shared by CustomTextEvent, CustomEvent and CustomValuesEvent. CustomNote has its own text
// because it is skipped with a warning, not refused, when `event-mode` is 0.
const char* const kHook = "The product's hook handles it when `event-mode` is not 0; otherwise it stops the installation.";

// Builds the table behind EventKindReferences; its order is the order of the sections in the
// Markdown. Each name must equal what EventKindName gives for one of AllEventKinds, because
// EventReferenceMarkdown finds the event's code, and through it the fields, by this name. A kind
// listed here needs no rows in MakeFields when its layout adds nothing to the common fields.
std::vector<KindReference> MakeKinds() {
    return {
        {"CustomTextEvent", kHook},
        {"CustomEvent", kHook},
        {"CopyFiles", "Copies files of [files], or one plain file, with the comparison and attributes below."},
        {"CreateGroupItem", "Makes a program item in a group (through the shell's links or the Program Manager)."},
        {"WriteIniEntry", "Writes an entry of an INI file."},
        {"SetRegistryValue", "Sets a registry value, or creates a key."},
        {"RunProgram", "Starts a program and waits as `waitMode` says."},
        {"Complete", "Gives the installation's result, with or without a message."},
        {"CustomNote", "A note for the product's hook; with `event-mode` 0 it is skipped with a warning."},
        {"CustomValuesEvent", kHook},
        {"ShowMessage", "Shows a message with OK."},
        {"PromptString", "Asks for a text, a directory or a program group; Cancel asks whether to abort."},
        {"GetWindowsDir", "Gives the Windows directory."},
        {"GetSystemDir", "Gives the Windows system directory."},
        {"GetInstallerDir", "Gives the installer's directory."},
        {"FindCdDrive", "Gives the first CD-ROM drive."},
        {"GetSelectedSize", "Gives the size of what the enabled copies install."},
        {"SetString", "Sets a string variable."},
        {"SetInteger", "Sets an integer variable."},
        {"CompareStrings", "Compares two texts."},
        {"FindFile", "Looks for a file."},
        {"ReadIniEntry", "Reads an entry of an INI file."},
        {"ReadRegistryValue", "Reads a registry value as text."},
        {"IntegerToString", "Writes a number as text."},
        {"StringToInteger", "Reads a number from a text."},
        {"SplitPath", "Splits a path into its directory and its name."},
        {"AskYesNo", "Asks a question with three buttons."},
        {"GetWindowsVersion", "Gives Windows' version."},
        {"GetProcessor", "Gives the processor's kind."},
        {"GetFlagA", "Gives 1."},
        {"GetFlagB", "Gives 1."},
        {"ShowProgress", "Shows the copy's progress window."},
        {"HideProgress", "Hides the progress window."},
        {"ShowCopyNote", "Shows the language module's note 57."},
        {"HideCopyNote", "Hides the note."},
        {"ShowNoteB", "Shows the language module's note 43."},
        {"HideNoteB", "Hides the note."},
        {"ShowNoteC", "Shows the language module's note 44."},
        {"HideNoteC", "Hides the note."},
        {"InstallUninstaller",
         "Installs the uninstaller and registers it; only the first such event of a run acts. The log goes "
         "beside it at the end."},
        {"MoveFile", "Moves or renames a file."},
        {"DeleteFile", "Deletes a file or a directory."},
        {"BackUpFile", "Copies a file to a backup name."},
        {"DeleteGroupItem", "Deletes a program item."},
        {"GetLanguageIndex", "Gives the language's index."},
        {"CreateDirectory", "Creates a directory."},
        {"RunUserDialog", "Shows a dialog of [dialogs]."},
        {"ShowNote", "Shows a note of two lines."},
        {"HideNote", "Hides the note."},
        {"GetArgumentCount", "Gives the number of setup.exe's arguments."},
        {"GetArgument", "Gives one of setup.exe's arguments."},
        {"DeleteGroup", "Deletes a program group."},
    };
}

// Lists an event's fields by posing as the assigner that fills them in. The event hands each field
// to the method for its type, and the lister notes the name and leaves the referenced value
// untouched. The fields therefore stand in `fields` in the order in which the event presents them,
// and a field added to an event's layout shows up here without a second list to maintain.
class LayoutLister : public installer::ScriptFieldAssigner {
public:
    // The layout is asked for at the newest script version, so the reference describes the fields
    // as that version has them.
    LayoutLister() : ScriptFieldAssigner(false, installer::kScriptNewestVersion) {}
    // The one override that marks its field as a number; texts, index lists and text lists are all
    // recorded with false. The mark tells how the layout stores the field, not its FieldSort,
    // which comes from the reference table.
    bool assignInt(const char* name, std::int32_t&) override { return add(name, true); }
    bool assignText(const char* name, std::string&) override { return add(name, false); }
    bool assignIndexes(const char* name, std::vector<std::int32_t>&) override { return add(name, false); }
    bool assignTexts(const char* name, std::vector<std::string>&) override { return add(name, false); }
    std::vector<LayoutField> fields;

private:
    // Records one field and reports success, as an assigner does that has found a value for it.
    bool add(const std::string& name, bool number) {
        // The layout calls the common expression "condition", while the reference table and its
        // readers know it as "when". Renaming it here lets FindFieldReference match it; under the
        // old name FieldRows would find no row and leave the field out of the table of common
        // fields.
        fields.push_back({name == "condition" ? "when" : name, number});
        return true;
    }
};

// Makes a text fit for one cell of a Markdown table, where a bare `|` would begin the next column:
// `a|b` becomes `a\|b`. Nothing else is escaped, so backquotes keep their effect as code marks,
// and a line break in the text would still end the table row.
std::string Cell(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '|') out += "\\|";
        else out += c;
    }
    return out;
}

// Words the values a field may take, for the table's third column and for the range in a
// FieldValueProblem message. A list of values wins over the low and high limits, which count only
// for a number without a list.
std::string ValuesCell(const FieldReference& field) {
    // Tested before the list, because MakeFields has given these rows the values 0 and 1, and the
    // loop below would show the numbers rather than the words.
    if (field.sort == S::YesNo) return "`yes`, `no`";
    if (!field.values.empty()) {
        std::string text;
        for (const FieldValue& value : field.values) {
            if (!text.empty()) text += "; ";
            // For RunProgram's `waitMode` the text begins "`0` nothing; `1` the program's end; ".
            text += "`" + std::to_string(value.value) + "` " + value.meaning;
        }
        return text;
    }
    // Texts, expressions, variables and file lists have no numeric range, so their cell stays
    // empty.
    if (field.sort != S::Number) return "";
    // Limits at both ends of the 32-bit type mean that the field has no limit at all, so the two
    // extreme numbers are not printed.
    if (field.low == std::numeric_limits<std::int32_t>::min() && field.high == std::numeric_limits<std::int32_t>::max()) {
        return "any";
    }
    // With low 0 and high at the type's maximum this gives "0 or more". A field limited only from
    // above falls through to the next line and shows the type's minimum as its lower end.
    if (field.high == std::numeric_limits<std::int32_t>::max()) return std::to_string(field.low) + " or more";
    return std::to_string(field.low) + " to " + std::to_string(field.high);
}

// Writes the heading and one row for each layout field that has a reference, in layout order. A
// null kind asks for the common rows alone: it is looked up as "", which is no kind in the table,
// so only rows with a null kind can match.
std::string FieldRows(const char* kind, const std::vector<LayoutField>& fields) {
    std::string text = "| field | sort | values | meaning |\n|---|---|---|---|\n";
    for (const LayoutField& layout : fields) {
        const FieldReference* field = FindFieldReference(kind != nullptr ? kind : "", layout.name);
        // A layout field without a reference row gets no line in the table, and nothing reports
        // it. After adding a field to an event, add its row to MakeFields too.
        if (field == nullptr) continue;
        // The values and the meaning go through Cell because they are free text; the field and
        // sort names are put in as they are.
        text += "| `" + layout.name + "` | " + FieldSortName(field->sort) + " | " + Cell(ValuesCell(*field)) + " | " +
                Cell(field->meaning) + " |\n";
    }
    return text;
}

}  // namespace

// Gives the word for the "sort" column. The results are string literals, so the pointer stays
// valid for the whole run. The empty string after the switch is for a number outside the
// enumerators; a new enumerator needs its case here, or its column stays blank.
const char* FieldSortName(FieldSort sort) {
    switch (sort) {
    case S::Number: return "number";
    case S::YesNo: return "yes/no";
    case S::Text: return "text";
    case S::Expression: return "expression";
    case S::IntegerVariable: return "integer variable";
    case S::StringVariable: return "string variable";
    case S::Literal: return "literal";
    case S::Files: return "files";
    case S::Texts: return "texts";
    }
    return "";
}

// The table is built by the first call and not changed afterwards. It lives until the program
// ends, so the pointers FindFieldReference hands out into it may be kept. The language makes the
// first call initialize it once even when several threads arrive together.
const std::vector<FieldReference>& EventFieldReferences() {
    static const std::vector<FieldReference> fields = MakeFields();
    return fields;
}

// Built once by the first call, like the field table. Callers may rely on the order, which the
// Markdown follows.
const std::vector<KindReference>& EventKindReferences() {
    static const std::vector<KindReference> kinds = MakeKinds();
    return kinds;
}

// Finds the row for a field of a kind, by exact, case-sensitive names. The kind's own row wins
// over a common one, so a kind can describe a common field in its own way. For example,
// "CopyFiles" with "destDir" gives that kind's row, "CopyFiles" with "when" the common one, and
// "HideNote" with "destDir" null.
const FieldReference* FindFieldReference(const std::string& kind, const std::string& field) {
    const FieldReference* common = nullptr;
    for (const FieldReference& entry : EventFieldReferences()) {
        if (entry.field != field) continue;
        // The null test has to come first, since comparing a null kind with a std::string would
        // read through the null pointer. A common row is only remembered, not returned, because a
        // row of the kind itself may still follow.
        if (entry.kind == nullptr) common = &entry;
        else if (entry.kind == kind) return &entry;
    }
    return common;
}

// Returns nothing when the value is allowed, otherwise a message that begins with the field's name
// and the value. A field with a list is judged by the list alone, any other by its low and high
// limits, both included.
std::optional<std::string> FieldValueProblem(const FieldReference& field, std::int32_t value) {
    const std::string name = field.field;
    if (field.values.empty()) {
        if (value >= field.low && value <= field.high) return std::nullopt;
        // No 32-bit value can lie above this maximum, so a value that failed the test must be too
        // small. With low 0, the value -5 ends the message in "is -5, below 0".
        if (field.high == std::numeric_limits<std::int32_t>::max()) {
            return name + " is " + std::to_string(value) + ", below " + std::to_string(field.low);
        }
        // ValuesCell cannot answer "any" here, because with the full range the test above has
        // already accepted the value. For a number limited to 1 to 9, the value 12 gives "is 12,
        // outside 1 to 9".
        return name + " is " + std::to_string(value) + ", outside " + ValuesCell(field);
    }
    // One pass both looks for the value and finds out whether the list has gaps. Leaving early on
    // a match is harmless, as `contiguous` matters only for the message after a failed search,
    // when the whole list has been seen.
    bool contiguous = true;
    for (std::size_t i = 0; i < field.values.size(); ++i) {
        if (field.values[i].value == value) return std::nullopt;
        // Compares each number with its predecessor, so 0, 1, 2 counts as a range, while 0, 16, 32
        // and also 2, 1, 0 do not. A list of a single number stays contiguous.
        if (i > 0 && field.values[i].value != field.values[i - 1].value + 1) contiguous = false;
    }
    // Has to precede the range message: the values 0 and 1 are contiguous, and 2 for `optional`
    // would otherwise read "outside 0 to 1" instead of "optional is 2, not yes or no".
    if (field.sort == S::YesNo) return name + " is " + std::to_string(value) + ", not yes or no";
    if (contiguous) {
        // The first and last entries are the ends of the range because a contiguous list ascends.
        // WriteIniEntry's `iniMode` with 4 gives "iniMode is 4, outside 0 to 3".
        return name + " is " + std::to_string(value) + ", outside " + std::to_string(field.values.front().value) +
               " to " + std::to_string(field.values.back().value);
    }
    std::string list;
    for (const FieldValue& allowed : field.values) list += (list.empty() ? "" : ", ") + std::to_string(allowed.value);
    return name + " is " + std::to_string(value) + ", not one of " + list;
}

// Lists the fields of the event with this code by creating such an event and letting it present
// its fields to a LayoutLister. The event serves only for this walk and is dropped at the end. A
// code for which CreateScriptEvent gives no event yields an empty list, not an error.
std::vector<LayoutField> EventLayoutFields(std::int32_t code) {
    auto event = installer::CreateScriptEvent(code);
    LayoutLister lister;
    if (event == nullptr) return {};
    // The common fields go first, then the event's own. EventReferenceMarkdown depends on this
    // order: it removes the common fields by cutting that many entries off the front.
    installer::ScriptEvent::BaseFields(lister, *event);
    event->assignFields(lister);
    return lister.fields;
}

// Lists the variables a script can name: `s` first, then the string variables, then the integers,
// in the order ProductVariables numbers them. The names come from ProductVariables, so only the
// meanings are kept here by hand. The list is made anew on each call.
std::vector<VariableReference> ScriptVariableReferences() {
    using installer::ProductVariables;
    // Only variables with a particular use need an entry. An entry is looked up by name, so one
    // whose name is not among the listed variables has no effect.
    const std::vector<std::pair<std::string, std::string>> meanings = {
        {"s", "the distribution directory the installer runs from (texts only; it cannot be set)"},
        {"i", "the installation directory in Pellam's script; with `event-mode`, Pellam's hook checks its length "
              "after the destination prompt"},
        {"group", "the program group Pellam's script asks for"},
        {"w", "Pellam's script puts the Windows directory here (`GetWindowsDir`)"},
        {"y", "Pellam's script puts the system directory here (`GetSystemDir`)"},
        {"t", "Pellam's script puts the installer's directory here (`GetInstallerDir`)"},
        {"admindir", "read by Pellam's hook, with `event-mode`"},
        {"minspace", "Pellam's script puts the selected size here (`GetSelectedSize`), for `requiredSpace`"},
    };
    std::vector<VariableReference> variables;
    // Gives the known meaning of a name, or a general sentence by its kind when there is none. A
    // known meaning wins whatever `integer` says.
    auto meaning = [&](const std::string& name, bool integer) {
        for (const auto& [known, text] : meanings) {
            if (known == name) return text;
        }
        // The std::string is needed here: the lambda's return type is deduced, and the plain
        // conditional would be a `const char*`, which conflicts with the string returned in the
        // loop above.
        return std::string(integer ? "an integer for the script's use (0 at the start)"
                                   : "a text for the script's use (empty at the start)");
    };
    // Added by hand, ahead of the names taken from ProductVariables. As its meaning says, texts
    // can use it but a script cannot set it.
    variables.push_back({"s", false, meaning("s", false)});
    for (int i = 0; i < ProductVariables::kStringCount; ++i) {
        const std::string name = ProductVariables::StringName(i);
        variables.push_back({name, false, meaning(name, false)});
    }
    for (int i = 0; i < ProductVariables::kIntCount; ++i) {
        const std::string name = ProductVariables::IntName(i);
        variables.push_back({name, true, meaning(name, true)});
    }
    return variables;
}

// Writes the whole reference as Markdown: the common fields, a section for each kind in the order
// of MakeKinds, and the variables. The text is assembled from the tables and layouts on each call,
// with no state kept between calls.
std::string EventReferenceMarkdown() {
    std::string text;
    text += "### The fields of every event\n\n";
    // HideNote stands for the bare common layout, so it must have no fields of its own. If it
    // gained one, the field would count as common, and the cut below would take one field too many
    // from the front of each other kind's own fields.
    const auto base = EventLayoutFields(static_cast<std::int32_t>(installer::EventKind::HideNote));
    text += FieldRows(nullptr, base) + "\n";
    for (const KindReference& kind : EventKindReferences()) {
        // The kind table holds names only, so the code is searched among all kinds by name. It
        // stays -1 when no name matches, and both the heading and the layout lookup below use it,
        // which is why the spelling in MakeKinds matters.
        std::int32_t code = -1;
        for (installer::EventKind each : installer::AllEventKinds()) {
            if (std::string(installer::EventKindName(static_cast<std::int32_t>(each))) == kind.kind) {
                code = static_cast<std::int32_t>(each);
            }
        }
        text += "### `" + std::string(kind.kind) + "` (" + std::to_string(code) + ")\n\n" + kind.action + "\n";
        std::vector<LayoutField> own = EventLayoutFields(code);
        // Drops the common fields, already described at the top, and leaves the event's own. With
        // 4 common fields and a layout of 7, the last 3 remain. The layout must be at least as
        // long as `base`, so the code has to be one for which CreateScriptEvent makes an event.
        own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(base.size()));
        // Judged by the layout, not by the reference table: a kind whose own fields all lack rows
        // would get a table with a heading and no lines, not this sentence.
        text += own.empty() ? std::string("\nNo fields of its own.\n") : "\n" + FieldRows(kind.kind, own);
        text += "\n";
    }
    // Explains how scripts refer to variables before listing them, since texts need the `$` and
    // expressions do not.
    text += "### Variables\n\nTexts name them as `${name}` (or `$name`; `$$` is one `$`), expressions by their "
            "names alone. Names are case-sensitive; a name that is not in this list stops the installation.\n\n"
            "| name | kind | what it holds |\n|---|---|---|\n";
    for (const VariableReference& variable : ScriptVariableReferences()) {
        // Only the meaning goes through Cell; the names are identifiers and are put between
        // backquotes unchanged.
        text += "| `" + variable.name + "` | " + (variable.integer ? "integer" : "string") + " | " +
                Cell(variable.meaning) + " |\n";
    }
    return text;
}

}  // namespace pellam::authoring
