#include "platform/win32/framework/command_line.h"

#include "core/cmdline/split_command_line.h"

#include <windows.h>

namespace pellam::win32 {

namespace {

// The program name ends at the first blank or tab outside double quotes, as
// the system finds it when it fills in WinMain's command-line argument.
size_t SkipProgramName(const std::string& line) {
    size_t i = 0;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == ' ' || c == '\t')) break;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i;
}

}  // namespace

CommandLineRecord CommandLineRecord::FromCommandLine(const std::string& commandLine) {
    CommandLineRecord record;
    record.raw = commandLine.substr(SkipProgramName(commandLine));
    record.arguments = SplitCommandLine(commandLine);
    return record;
}

CommandLineRecord CommandLineRecord::Current() {
    const char* line = GetCommandLineA();
    return FromCommandLine(line ? line : "");
}

void ParseCommandLine(const CommandLineRecord& record, CommandLineParser& parser) {
    const size_t count = record.arguments.size();
    for (size_t i = 1; i < count; ++i) {
        const std::string& arg = record.arguments[i];
        const bool isFlag = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
        parser.ParseParam(isFlag ? arg.substr(1) : arg, isFlag, i + 1 == count);
    }
}

}  // namespace pellam::win32
