#pragma once
// Texts the wedges compose and pass to each other: the second stage's path
// and command line, the not-found hint in its two forms, and the target's
// command text. Portable; no system headers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::wedge {

// The second stage beside the front end: everything from the last dot of
// the file name (after the last backslash or slash) replaced by `suffix`
// ("2.exe" or "c.exe"). Nothing when the file name has no dot.
std::optional<std::string> SecondStagePath(std::string_view ownPath, std::string_view suffix);

// The not-found hint as the front end passes it: in double quotes, escaped
// so that the second stage's command-line splitting gives back exactly the
// hint (a quote as \", backslashes before a quote or the closing quote
// doubled; other backslashes, the \n pairs among them, as they are).
std::string QuoteNotFoundMessage(std::string_view message);

// The hint as the second stage prints it under a not-found error:
// " ----   \n ----   " then the message with each \n pair turned into a
// line break plus " ----   ", each other backslash pair into its second
// character (a final lone backslash kept), then a line break.
std::string NotFoundMessageForPrinting(std::string_view message);

// "\"%s\" %d %d %d %s %s": second stage path, front end's process id, flags,
// wedge_to_wedge_flags, the quoted hint, the rest of the IDE's line.
std::string SecondStageCommandLine(std::string_view secondStagePath, std::uint32_t frontPid, std::int32_t flags,
                                   int wedgeToWedgeFlags, std::string_view quotedNotFoundMessage,
                                   std::string_view rest);

// True when one of the command's arguments from the second on is exactly
// "-J-cp" or "-J-classpath" (the first argument is not looked at): then the
// IDE's class path is not added.
bool ArgumentsCarryClassPath(const std::vector<std::string>& commandArguments);

// The target's argument text, which the target's command-line splitting
// turns back into exactly these arguments: optionally "-J-cp" and
// "-J<classpath>" first, then each argument, separated by single blanks. An
// argument that is empty or holds any byte below 0x21 or above 0x7F is put in
// double quotes; double quotes inside are escaped, and so are backslashes
// where they come before a quote.
std::string TargetArgumentText(const std::vector<std::string>& commandArguments, bool addClassPath,
                               std::string_view classPath);

// The command unchanged if its last component (after the last backslash)
// has a dot, else the command followed by ".exe".
std::string CommandFileName(std::string_view command);

// "\"%s\" %s" of the file name and argument text, used in messages.
std::string CommandText(std::string_view fileName, std::string_view argumentText);

// A path that starts with a drive letter, a colon and a backslash.
bool IsDriveAbsolute(std::string_view path);

}  // namespace pellam::wedge
