// What the path queries answer for each kind of name.

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/path_exists.h"
#include "tests/support/test_files.h"

namespace pellam::test {
namespace {

struct PathKindCase {
    const char* name;
    const char* relative;  // below the scratch directory; "" for the directory itself
    bool exists, directory, file;
};

TEST(PathQueries, AnswerEachKindOfName) {
    ScratchDirectory scratch;
    ASSERT_TRUE(WriteWholeFile(scratch.file("plain.txt"), "x"));
    const PathKindCase cases[] = {
        {"the directory", "", true, true, false},
        {"a file", "plain.txt", true, false, true},
        {"a missing name", "missing.txt", false, false, false},
        {"a name below a file", "plain.txt\\below", false, false, false},
    };
    for (const PathKindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = *c.relative ? scratch.file(c.relative) : scratch.path();
        EXPECT_EQ(win32::PathExists(path), c.exists);
        EXPECT_EQ(win32::IsDirectory(path), c.directory);
        EXPECT_EQ(win32::IsFile(path), c.file);
    }
}

}  // namespace
}  // namespace pellam::test
