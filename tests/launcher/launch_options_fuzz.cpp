// Stored arguments and argument vectors of any bytes: the parser never
// fails, and the first error it records is never replaced.

#include "core/launch/launch_options.h"
#include "core/launch/open_request.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first line is a stored Arguments value, the others are arguments.
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    pellam::launch::LaunchOptions options;
    pellam::launch::ParseStoredArguments(options, lines[0]);
    std::string firstError = options.errorMessage;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& arg = lines[i];
        const bool isFlag = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
        pellam::launch::ParseArgument(options, isFlag ? arg.substr(1) : arg, isFlag, i + 1 == lines.size());
        if (!firstError.empty() && options.errorMessage != firstError) std::abort();
        firstError = options.errorMessage;
    }
    const std::string line = pellam::launch::FormatOpenRequest(
        options.language, options.lineNumber, pellam::launch::ResolveRequestPath("C:\\base", options.fileName));
    if (line.compare(0, 6, "open2:") != 0 || line.back() != '\n') std::abort();
    return 0;
}
