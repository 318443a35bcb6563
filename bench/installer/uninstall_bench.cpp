// The uninstaller against its pacing floor, under Wine: an installation of
// a generated tree (1,000 files, 100 MB) made by cvmain, unattended, from a
// cvauthor distribution whose script sets the automatic uninstall mode and
// installs the uninstaller (with cvmove.exe) below the tree; then the
// installed cvmain.exe started as a user starts it. It is the directory's
// last installation, so the uninstaller hands itself over to the drive's
// root through cvmove.exe and undoes the log from there; the time runs
// until the whole uninstallation has finished: the installation directory
// and the root's copy of the uninstaller are gone.
//
// Every record of the log takes at least the undo step (100 ms), so the
// floor is 100 ms a file; prints each run, the median, and the time beyond
// the floor of the files alone (the goal is at most 5%) and beyond that of
// every record of the log.
//
//   uninstall_bench [files=1000] [megabytes=100] [runs=3]

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/installer/bench_distribution.h"
#include "bench/installer/bench_run.h"
#include "bench/installer/bench_tree.h"
#include "core/installer/oplog/oplog.h"
#include "tests/support/test_files.h"

namespace {

using namespace pellam::bench;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr char kTarget[] = "C:\\pellam-uninstall-bench";
constexpr char kRootCopy[] = "C:\\cvmain.exe";
constexpr double kStepSeconds = 0.1;

struct LogCount {
    std::size_t records = 0;
    std::map<std::string, int> byKind;
};

std::optional<LogCount> CountLog(const std::string& path) {
    pellam::installer::OpLogHeader header;
    pellam::installer::OpLogRecordList records;
    if (!pellam::installer::ReadOpLogFile(path, header, records).ok()) return std::nullopt;
    LogCount count;
    count.records = records.size();
    for (const auto& record : records) {
        const char* name = pellam::installer::OpLogKindName(static_cast<std::int32_t>(record->kind()));
        ++count.byKind[name ? name : "?"];
    }
    return count;
}

std::string Kinds(const LogCount& count) {
    std::string text;
    for (const auto& [name, n] : count.byKind) text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + name;
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const auto size = ReadBenchSize(argc, argv, "uninstall_bench", {1000, 100, 3});
    if (!size) return 2;
    const int count = size->files;
    pellam::test::ScratchDirectory scratch;
    const auto plan = PutDownTree(scratch.path(), *size, "uninstall_bench");
    if (!plan) return 3;
    const Listing expected = PlanListing(*plan);
    std::error_code ignored;
    fs::remove_all(kTarget, ignored);
    std::string error;
    const std::string distribution =
        MakeDistribution(scratch.path(), *plan, Installation{"Pellam Uninstall Bench", kTarget, true}, error);
    if (distribution.empty()) {
        std::fprintf(stderr, "uninstall_bench: %s\n", error.c_str());
        return 4;
    }
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string helper = std::string(windows) + "\\cvmove.exe";
    const bool helperThere = PathExists(helper);

    const std::string uninstaller = std::string(kTarget) + "\\uninst\\cvmain.exe";
    std::vector<double> times;
    LogCount log;
    const std::string unattendedLog = scratch.file("unattended.log");
    for (int run = 0; run < size->runs; ++run) {
        const CvmainRun installed = InstallWithCvmain(distribution, scratch.path(), unattendedLog);
        if (!Installed(installed, unattendedLog, "uninstall_bench")) return 5;
        // The tree, and the uninstaller's own directory below it.
        Listing found = ListTree(kTarget);
        for (auto it = found.begin(); it != found.end();)
            it = it->first.rfind("uninst\\", 0) == 0 ? found.erase(it) : ++it;
        const std::string difference = FirstDifference(expected, found);
        const auto counted = CountLog(std::string(kTarget) + "\\uninst\\cvlog3.000");
        if (!counted) {
            std::fprintf(stderr, "uninstall_bench: the installation left no readable log\n");
            return 6;
        }
        log = *counted;
        if (!difference.empty()) {
            std::fprintf(stderr, "uninstall_bench: cvmain installed otherwise: %s\n", difference.c_str());
            return 6;
        }
        const double bound = static_cast<double>(log.records) * kStepSeconds * 3 + 120;
        const auto start = Clock::now();
        if (!StartProgram(Quoted(uninstaller), std::string(kTarget) + "\\uninst")) {
            std::fprintf(stderr, "uninstall_bench: cannot start %s\n", uninstaller.c_str());
            return 7;
        }
        double took = 0;
        while (PathExists(kTarget) || PathExists(kRootCopy)) {
            took = std::chrono::duration<double>(Clock::now() - start).count();
            if (took > bound) {
                std::fprintf(stderr, "uninstall_bench: the uninstallation has not finished after %.0f s\n", took);
                return 8;
            }
            Sleep(5);
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (!helperThere) DeleteFileA(helper.c_str());

    const double median = Median(times);
    const double filesFloor = count * kStepSeconds, recordsFloor = static_cast<double>(log.records) * kStepSeconds;
    std::printf("uninstall_bench: %d files, %.1f MB installed by cvmain; the log holds %zu records (%s)\n", count,
                static_cast<double>(size->megabytes), log.records, Kinds(log).c_str());
    std::printf("  uninstallation, automatic:  median %.3f s  (runs %s)\n", median, JoinedSeconds(times).c_str());
    std::printf("  floor, %d files x 100 ms:  %.3f s  overhead %.1f%%  (goal <= 5%%)\n", count, filesFloor,
                (median / filesFloor - 1) * 100);
    std::printf("  floor, %zu records x 100 ms: %.3f s  overhead %.1f%%\n", log.records, recordsFloor,
                (median / recordsFloor - 1) * 100);
    return 0;
}
