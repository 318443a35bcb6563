#pragma once
// Finding java.exe and composing the IDE's startup command. Every decision is
// written into the startup report the monitor window shows.

#include "core/launch/launch_options.h"

#include <windows.h>

#include <string>

namespace pellam::launcher {

// The phrases naming where a candidate came from.
extern const char kPhraseArgument[];
extern const char kPhraseEnvironment[];
extern const char kPhraseRegistry[];

struct JavaLocation {
    bool found = false;
    std::string executable;
    std::string sourceNote;  // "\n\nLocation of java.exe <phrase>." for the three named sources
};

// The nine-step search. Appends to `report`; rejected candidates also show a
// warning box owned by `owner`. Shows nothing when nothing is found (the
// caller reports that).
JavaLocation LocateJava(const launch::LaunchOptions& options, const std::string& jdkBin,
                        const std::string& preferredJdkBin, std::string& report, HWND owner);

// pellam.jar (or "..\flgl;.") and the extra class path or the kit's tools.jar.
std::string ComposeClassPath(const launch::LaunchOptions& options, const std::string& javaExecutable);

// The " -s "folder"" option from the user's personal folder, or empty. On
// Windows 2000 the folder must be a directory (created when missing); false
// after the message when it is not.
bool PersonalFolderOption(HWND owner, std::string* option);

// The text for the IDE's -e option: the option, PELLAM_EXTENSIONS, or the
// registry's Extensions value.
std::string ChooseExtensions(const launch::LaunchOptions& options);

// The whole command line, in its fixed order.
std::string ComposeStartupCommand(const launch::LaunchOptions& options, const std::string& javaExecutable,
                                  const std::string& classPath, const std::string& personalOption,
                                  const std::string& extensions);

extern const char kNoJavaMessage[];

}  // namespace pellam::launcher
