// cvmain against an NSIS installer, in one run under Wine: the same tree
// (1,000 files, 100 MB, text, binaries and already-compressed data from a
// fixed seed) installed by
//   - cvmain as the bootstrap starts it, unattended, from a distribution
//     made by cvauthor in the compressed packaging mode, whose script copies
//     the whole tree with one CopyFiles and no copy pacing;
//   - an NSIS installer of the same tree made by makensis with
//     "SetCompressor zlib", run silently with /S /D=...
// Each installs into a directory of its own that is removed before every
// run; the runs alternate. Every install is checked (every file there with
// its size) before its time counts. Prints each run, the medians and the
// ratio NSIS time / cvmain time (1: as fast; the goal is at least 1).
// Without makensis (Debian's "nsis") the NSIS half is skipped and said so.
//
//   install_bench [files=1000] [megabytes=100] [runs=5]

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_distribution.h"
#include "bench_run.h"
#include "bench_tree.h"
#include "test_files.h"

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

}  // namespace

int main(int argc, char** argv) {
    const auto size = ReadBenchSize(argc, argv, "install_bench", {1000, 100, 5});
    if (!size) return 2;
    pellam::test::ScratchDirectory scratch;
    const auto plan = PutDownTree(scratch.path(), *size, "install_bench");
    if (!plan) return 3;
    const Listing expected = PlanListing(*plan);

    const std::string cvmainTarget = std::string(kTargets) + "\\cvmain";
    const std::string nsisTarget = std::string(kTargets) + "\\nsis";
    Remove(kTargets);
    std::string error;
    const std::string distribution =
        MakeDistribution(scratch.path(), *plan, Installation{"Pellam Install Bench", cvmainTarget, false}, error);
    if (distribution.empty()) {
        std::fprintf(stderr, "install_bench: %s\n", error.c_str());
        return 4;
    }
    std::string whyNoNsis;
    const std::string nsis = MakeNsisInstaller(scratch.path(), nsisTarget, whyNoNsis);

    const std::string log = scratch.file("unattended.log");
    std::vector<double> cvmainTimes, nsisTimes;
    for (int run = 0; run < size->runs; ++run) {
        Remove(cvmainTarget);
        const CvmainRun installed = InstallWithCvmain(distribution, scratch.path(), log);
        if (!Installed(installed, log, "install_bench")) return 5;
        if (!Check("cvmain", cvmainTarget, expected)) return 6;
        cvmainTimes.push_back(installed.seconds);
        Remove(cvmainTarget);

        if (nsis.empty()) continue;
        Remove(nsisTarget);
        const Ran ran = RunProgram(Quoted(nsis) + " /S /D=" + nsisTarget, scratch.path(), 600000);
        if (!ran.finished || ran.exitCode != 0) {
            std::fprintf(stderr, "install_bench: the NSIS installer ended with %lu\n", ran.exitCode);
            return 7;
        }
        if (!Check("the NSIS installer", nsisTarget, expected)) return 8;
        nsisTimes.push_back(ran.seconds);
        Remove(nsisTarget);
    }
    Remove(kTargets);

    std::printf("install_bench: %s (%.1f MB); cvmain's package %.1f MB", Describe(expected).c_str(),
                Megabytes(size->megabytes << 20), Megabytes(SizeOf(distribution + "\\setup.exe")));
    if (!nsis.empty())
        std::printf(", the NSIS installer %.1f MB; every install checked: these files, these sizes",
                    Megabytes(SizeOf(nsis)));
    std::printf("\n  cvmain, unattended:      median %.3f s  (runs %s)\n", Median(cvmainTimes),
                JoinedSeconds(cvmainTimes).c_str());
    if (nsis.empty()) {
        std::printf("  NSIS: skipped, %s\n", whyNoNsis.c_str());
        return 0;
    }
    std::printf("  NSIS, zlib, silent:      median %.3f s  (runs %s)\n", Median(nsisTimes),
                JoinedSeconds(nsisTimes).c_str());
    std::printf("  ratio NSIS / cvmain:     %.2f  (goal >= 1)\n", Median(nsisTimes) / Median(cvmainTimes));
    return 0;
}
