/*
 * Splits a command line into arguments and builds one back from them. The splitter scans once by
 * index, carrying one flag for open quotes. The building side runs the other way, from joining
 * through quoting to escaping, and doubles backslashes where the splitter halves them. A change to
 * the backslash rule on one side needs its counterpart on the other.
 */
#include "core/cmdline/split_command_line.h"

namespace pellam {

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };

    for (;;) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;

        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !isBlank(line[i]))) {
            if (line[i] == '\\') {
                size_t run = 0;
                while (i < n && line[i] == '\\') {
                    ++run;
                    ++i;
                }
                // Three backslashes and a quote give one backslash and a literal quote; two give
                // one backslash and a quote that opens or closes a group.
                if (i < n && line[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                    // An even run leaves the quote to toggle grouping below.
                } else {
                    arg.append(run, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(line[i++]);
        }
        // Reached for a bare pair of quotes too, so "" yields an empty argument. An unclosed quote
        // runs to the end of the line.
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace pellam

namespace pellam {

std::string EscapeCommandLineArgument(std::string_view argument, bool enclose) {
    std::string out;
    if (enclose) out.push_back('"');
    // Backslashes are held back until the next character shows whether they must be doubled.
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    if (enclose) {
        out.append(backslashes * 2, '\\');  // they precede the closing quote
        out.push_back('"');
    } else {
        out.append(backslashes, '\\');
    }
    return out;
}

std::string QuoteCommandLineArgument(std::string_view argument) {
    // An empty argument without quotes would vanish when the line is split.
    bool enclose = argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos;
    return EscapeCommandLineArgument(argument, enclose);
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        // Even an empty argument adds its two quotes, so an empty line here means the first
        // argument.
        if (!line.empty()) line.push_back(' ');
        line += QuoteCommandLineArgument(argument);
    }
    return line;
}

}  // namespace pellam
