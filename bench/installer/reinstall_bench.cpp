// What keeping the replaced files costs, in one run under Wine: the
// benchmark tree (1,000 files, 100 MB) installed by cvmain, unattended, into
// an empty directory, then the same distribution installed over it, where
// every file exists and is set aside as its backup before the new one takes
// its name. The pairs alternate with the directory removed before each.
// Every install is checked (each file of the tree there with its size).
// Prints each run, the medians, the ratio of the installation over itself
// to the first one, and the bytes the directory holds after each (the
// backups stay until the installation that made them is uninstalled).
//
//   reinstall_bench [files=1000] [megabytes=100] [runs=5]

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/installer/bench_distribution.h"
#include "bench/installer/bench_run.h"
#include "bench/installer/bench_tree.h"
#include "tests/support/test_files.h"

namespace {

using namespace pellam::bench;
namespace fs = std::filesystem;

constexpr char kTarget[] = "C:\\pellam-reinstall-bench";

void Remove(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
}

double Megabytes(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

struct Held {
    std::uintmax_t bytes = 0;
    std::size_t backups = 0;
};

// The tree's files there with their sizes, and what the directory holds.
bool Check(const Listing& expected, Held& held) {
    const Listing found = ListTree(kTarget);
    held = {};
    for (const auto& [path, size] : found) {
        held.bytes += size;
        if (path.size() > 6 && path.compare(path.size() - 6, 6, ".cvbak") == 0) ++held.backups;
    }
    for (const auto& [path, size] : expected) {
        const auto at = found.find(path);
        if (at == found.end() || at->second != size) {
            std::fprintf(stderr, "reinstall_bench: %s is not there with %ju bytes\n", path.c_str(), size);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto size = ReadBenchSize(argc, argv, "reinstall_bench", {1000, 100, 5});
    if (!size) return 2;
    pellam::test::ScratchDirectory scratch;
    const auto plan = PutDownTree(scratch.path(), *size, "reinstall_bench");
    if (!plan) return 3;
    const Listing expected = PlanListing(*plan);
    Remove(kTarget);
    std::string error;
    const std::string distribution =
        MakeDistribution(scratch.path(), *plan, Installation{"Pellam Reinstall Bench", kTarget, false}, error);
    if (distribution.empty()) {
        std::fprintf(stderr, "reinstall_bench: %s\n", error.c_str());
        return 4;
    }
    const std::string log = scratch.file("unattended.log");
    std::vector<double> firstTimes, overTimes;
    Held first, over;
    for (int run = 0; run < size->runs; ++run) {
        Remove(kTarget);
        const CvmainRun fresh = InstallWithCvmain(distribution, scratch.path(), log);
        if (!Installed(fresh, log, "reinstall_bench") || !Check(expected, first)) return 5;
        firstTimes.push_back(fresh.seconds);
        const CvmainRun again = InstallWithCvmain(distribution, scratch.path(), log);
        if (!Installed(again, log, "reinstall_bench") || !Check(expected, over)) return 6;
        overTimes.push_back(again.seconds);
    }
    Remove(kTarget);

    std::printf("reinstall_bench: %s; every install checked\n", Describe(expected).c_str());
    std::printf("  first installation:       median %.3f s  (runs %s), directory %.1f MB\n", Median(firstTimes),
                JoinedSeconds(firstTimes).c_str(), Megabytes(first.bytes));
    std::printf("  installed over itself:    median %.3f s  (runs %s), directory %.1f MB, %zu backups\n",
                Median(overTimes), JoinedSeconds(overTimes).c_str(), Megabytes(over.bytes), over.backups);
    std::printf("  ratio over / first:       time %.2f, bytes %.2f\n", Median(overTimes) / Median(firstTimes),
                static_cast<double>(over.bytes) / static_cast<double>(first.bytes));
    return 0;
}
