#pragma once
// Runs one of the companion tools of the build tree (cvauthor, scriptdump)
// as people run it, and waits for it to end.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace pellam::test {

struct ToolRun {
    int status = -1;
    std::unique_ptr<ChildProcess> child;
};

// `directory` under companions/ of the build tree, `program` without ".exe".
inline ToolRun RunTool(const std::string& directory, const std::string& program,
                       const std::vector<std::string>& arguments) {
    ChildOptions options;
#ifdef _WIN32
    options.argv.push_back(BuildDirectory() + "\\companions\\" + directory + "\\" + program + ".exe");
#else
    options.argv.push_back(BuildDirectory() + "/companions/" + directory + "/" + program);
#endif
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    ToolRun run;
    run.child = ChildProcess::Start(options);
    if (!run.child) return run;
    run.child->closeInput();
    const auto status = run.child->waitForExit(std::chrono::seconds(60));
    run.status = status ? *status : -1;
    return run;
}

}  // namespace pellam::test
