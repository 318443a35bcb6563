#pragma once
// A command-line tool run with arguments it must refuse: its status, its
// exact message and nothing on standard output. "$DIR" in an argument or
// the message stands for a scratch directory of the case's own.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

namespace pellam::test {

struct RefusedInvocation {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string errors;  // whole lines, each ending in "\n"
};
inline void PrintTo(const RefusedInvocation& c, std::ostream* os) { *os << c.name; }

inline std::string WithScratchDirectory(std::string text, const std::string& dir) {
    for (std::size_t at = text.find("$DIR"); at != std::string::npos; at = text.find("$DIR", at + dir.size()))
        text.replace(at, 4, dir);
    return text;
}

inline void ExpectRefused(const std::string& program, const RefusedInvocation& c) {
    ScratchDirectory dir;
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(WithScratchDirectory(argument, dir.path()));
    const std::string expected = WithScratchDirectory(c.errors, dir.path());
    ToolRun run = RunTool(program, arguments);
    ASSERT_TRUE(run.child);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.errors(expected.substr(0, expected.size() - 1))) << run.child->errors();
    EXPECT_EQ(run.errorLines(), expected);
    EXPECT_EQ(run.child->output(), "");
}

}  // namespace pellam::test
