// cvmain against an NSIS installer and against the floor of any installer,
// in one run under Wine, on three trees made from a fixed seed (text,
// binaries and already-compressed data in nested directories):
//   small: 1,000 files of 2 KB on average; mixed: 1,000 files, 100 MB;
//   large: 10 files, 100 MB.
// Each tree is installed by
//   - cvmain as the bootstrap starts it, unattended, from a distribution
//     made by cvauthor in the compressed packaging mode, whose script copies
//     the whole tree with one CopyFiles and no copy pacing;
//   - an NSIS installer of the same tree made by makensis with
//     "SetCompressor zlib", run silently with /S /D=...;
//   - direct_install, this benchmark's own floor: the same files from the
//     same package, inflated with zlib and written with CreateFileA,
//     WriteFile, SetFileTime and CloseHandle, nothing else.
// Each installs into a directory of its own that is removed before every
// run; the runs alternate. Every install is checked (every file there with
// its size) before its time counts. Prints, per tree, each program's median
// and milliseconds per file, NSIS time / cvmain time (goal: at least 1.1 on
// the small and mixed trees, 1.35 on the large one) and cvmain time /
// direct time (goal: at most 1.3). Without makensis (Debian's "nsis") the
// NSIS half is skipped and said so.
//
//   install_bench                              the three trees, 5 runs each
//   install_bench files megabytes [runs=5]     one tree of that size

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

constexpr char kTargets[] = "C:\\pellam-install-bench";

void Remove(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
}

double Megabytes(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

std::uintmax_t SizeOf(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

// The NSIS installer of the tree, or empty with the reason in `why`.
std::string MakeNsisInstaller(const std::string& scratch, const std::string& destination, std::string& why) {
    const std::string done = scratch + "\\shell.done";
    if (RunLinuxShell("command -v makensis >/dev/null", done, 30000) != 0) {
        why = "makensis is not installed (Debian package nsis)";
        return std::string();
    }
    const auto tree = LinuxPath(scratch + "\\tree");
    const auto output = LinuxPath(scratch + "\\nsis-setup.exe");
    const auto script = LinuxPath(scratch + "\\bench.nsi");
    const auto messages = LinuxPath(scratch + "\\makensis.txt");
    if (!tree || !output || !script || !messages) {
        why = "the scratch directory has no Linux path";
        return std::string();
    }
    const std::string text = "Name \"Pellam Install Bench\"\r\nOutFile \"" + *output +
                             "\"\r\nSetCompressor zlib\r\nInstallDir \"" + destination +
                             "\"\r\nRequestExecutionLevel user\r\nSection\r\n  SetOutPath \"$INSTDIR\"\r\n" +
                             "  File /r \"" + *tree + "/*\"\r\nSectionEnd\r\n";
    pellam::test::WriteWholeFile(scratch + "\\bench.nsi", text);
    const auto status =
        RunLinuxShell("makensis -V2 " + ShellQuoted(*script) + " > " + ShellQuoted(*messages) + " 2>&1", done, 600000);
    if (status != 0 || !PathExists(scratch + "\\nsis-setup.exe")) {
        why = "makensis failed: " + pellam::test::ReadWholeFile(scratch + "\\makensis.txt");
        return std::string();
    }
    return scratch + "\\nsis-setup.exe";
}

bool Check(const char* who, const std::string& destination, const Listing& expected) {
    const Listing found = ListTree(destination);
    const std::string difference = FirstDifference(expected, found);
    if (difference.empty()) return true;
    std::fprintf(stderr, "install_bench: %s installed %s, not %s: %s\n", who, Describe(found).c_str(),
                 Describe(expected).c_str(), difference.c_str());
    return false;
}

struct Tree {
    const char* name;
    BenchSize size;
    double nsisGoal;  // NSIS time / cvmain time, at least
};

constexpr double kDirectGoal = 1.3;  // cvmain time / direct time, at most

// One tree installed by the three, alternating; false when one failed.
bool RunTree(const Tree& tree) {
    pellam::test::ScratchDirectory scratch;
    const auto plan = PutDownTree(scratch.path(), tree.size, "install_bench");
    if (!plan) return false;
    const Listing expected = PlanListing(*plan);

    const std::string cvmainTarget = std::string(kTargets) + "\\cvmain";
    const std::string nsisTarget = std::string(kTargets) + "\\nsis";
    const std::string directTarget = std::string(kTargets) + "\\direct";
    Remove(kTargets);
    std::string error;
    const std::string distribution =
        MakeDistribution(scratch.path(), *plan, Installation{"Pellam Install Bench", cvmainTarget, false}, error);
    if (distribution.empty()) {
        std::fprintf(stderr, "install_bench: %s\n", error.c_str());
        return false;
    }
    std::string whyNoNsis;
    const std::string nsis = MakeNsisInstaller(scratch.path(), nsisTarget, whyNoNsis);
    const std::string direct = BuildFile("bench\\installer\\direct_install.exe");

    const std::string log = scratch.file("unattended.log");
    std::vector<double> cvmainTimes, nsisTimes, directTimes;
    for (int run = 0; run < tree.size.runs; ++run) {
        Remove(cvmainTarget);
        const CvmainRun installed = InstallWithCvmain(distribution, scratch.path(), log);
        if (!Installed(installed, log, "install_bench")) return false;
        if (!Check("cvmain", cvmainTarget, expected)) return false;
        cvmainTimes.push_back(installed.seconds);
        Remove(cvmainTarget);

        Remove(directTarget);
        const Ran floor = RunProgram(Quoted(direct) + " " + Quoted(distribution) + " " + Quoted(directTarget),
                                     scratch.path(), 600000);
        if (!floor.finished || floor.exitCode != 0) {
            std::fprintf(stderr, "install_bench: direct_install ended with %lu\n", floor.exitCode);
            return false;
        }
        if (!Check("direct_install", directTarget, expected)) return false;
        directTimes.push_back(floor.seconds);
        Remove(directTarget);

        if (nsis.empty()) continue;
        Remove(nsisTarget);
        const Ran ran = RunProgram(Quoted(nsis) + " /S /D=" + nsisTarget, scratch.path(), 600000);
        if (!ran.finished || ran.exitCode != 0) {
            std::fprintf(stderr, "install_bench: the NSIS installer ended with %lu\n", ran.exitCode);
            return false;
        }
        if (!Check("the NSIS installer", nsisTarget, expected)) return false;
        nsisTimes.push_back(ran.seconds);
        Remove(nsisTarget);
    }
    Remove(kTargets);

    const double files = static_cast<double>(expected.size());
    auto line = [&](const char* who, const std::vector<double>& times) {
        std::printf("  %-22s median %.3f s, %.3f ms per file  (runs %s)\n", who, Median(times),
                    1000 * Median(times) / files, JoinedSeconds(times).c_str());
    };
    std::printf("install_bench, %s tree: %s (%.1f MB); cvmain's package %.1f MB", tree.name, Describe(expected).c_str(),
                Megabytes(tree.size.megabytes << 20), Megabytes(SizeOf(distribution + "\\setup.exe")));
    if (!nsis.empty())
        std::printf(", the NSIS installer %.1f MB; every install checked: these files, these sizes",
                    Megabytes(SizeOf(nsis)));
    std::printf("\n");
    line("cvmain, unattended:", cvmainTimes);
    line("direct inflate+write:", directTimes);
    if (nsis.empty()) {
        std::printf("  NSIS: skipped, %s\n", whyNoNsis.c_str());
    } else {
        line("NSIS, zlib, silent:", nsisTimes);
        std::printf("  ratio NSIS / cvmain:     %.2f  (goal >= %.2f)\n", Median(nsisTimes) / Median(cvmainTimes),
                    tree.nsisGoal);
    }
    std::printf("  ratio cvmain / direct:   %.2f  (goal <= %.2f)\n", Median(cvmainTimes) / Median(directTimes),
                kDirectGoal);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Tree> trees = {{"small", {1000, 2, 5}, 1.1}, {"mixed", {1000, 100, 5}, 1.1}, {"large", {10, 100, 5}, 1.35}};
    if (argc > 1) {
        const auto size = ReadBenchSize(argc, argv, "install_bench", {1000, 100, 5});
        if (!size) return 2;
        trees = {{"given", *size, 1.1}};
    }
    for (const Tree& tree : trees)
        if (!RunTree(tree)) return 3;
    return 0;
}
