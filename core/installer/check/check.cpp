/*
 * Formats a failed check and sends it to one destination: the diagnostics file, else the installed
 * reporter, else standard error. The path and the reporter are process-wide state that the setters
 * change and each report reads afresh.
 */
#include "core/installer/check/check.h"

#include <cstdio>
#include <cstring>

namespace pellam::installer {

namespace {

CheckReporter g_reporter = nullptr;

// Built on first use, so a check that fails during static initialization still finds a constructed
// string.
std::string& DiagnosticsPath() {
    static std::string path;
    return path;
}

// "C:\src\oplog.cpp" or "src/oplog.cpp" -> "oplog".
std::string SourceStem(const char* sourceFile) {
    if (!sourceFile) return std::string();
    const char* name = sourceFile;
    for (const char* p = sourceFile; *p; ++p) {
        // The colon counts as well, so "c:oplog.cpp" also gives "oplog".
        if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
    }
    // Only the last extension goes: "a.b.cpp" gives "a.b".
    const char* dot = std::strrchr(name, '.');
    return dot ? std::string(name, static_cast<std::size_t>(dot - name)) : std::string(name);
}

}  // namespace

std::string CheckFailureText(int line, const char* sourceFile) {
    return "Check failed at line " + std::to_string(line) + " in file " + SourceStem(sourceFile);
}

void ReportCheckFailure(int line, const char* sourceFile) {
    std::string text = CheckFailureText(line, sourceFile);
    const std::string& path = DiagnosticsPath();
    if (!path.empty()) {
        // A file that cannot be opened does not lose the report; it falls through to the reporter
        // or standard error.
        if (std::FILE* f = std::fopen(path.c_str(), "a")) {
            std::fprintf(f, "%s\n", text.c_str());
            std::fclose(f);
            return;
        }
    }
    if (g_reporter) {
        g_reporter(text.c_str());
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

CheckReporter SetCheckReporter(CheckReporter reporter) {
    CheckReporter previous = g_reporter;
    g_reporter = reporter;
    return previous;
}

void SetCheckDiagnosticsFile(const std::string& path) { DiagnosticsPath() = path; }

const std::string& CheckDiagnosticsFile() { return DiagnosticsPath(); }

}  // namespace pellam::installer
