/*
 * Builds an installable distribution out of a planned tree and times cvmain installing it.
 * MakeDistribution turns the plan into a project text, writes that into the scratch directory and
 * lets cvauthor.exe produce the dist directory from it. InstallWithCvmain then takes the
 * installer's files out of that directory, passes its settings through cvmain.ini and reads the
 * result back from the same file, and Installed judges the outcome. The tree has to be on disk
 * before MakeDistribution runs, because the project only names its files by relative tree/ paths.
 */
#include "bench/installer/bench_distribution.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/installer/bench_run.h"
#include "tests/support/test_files.h"

namespace pellam::bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Works on its own copy of the path, so the plan keeps its backslashes: bin\m08\f0001.txt becomes
// bin/m08/f0001.txt for the project file.
std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// A program of the build as the product's disks carry it: without its
// debugging data (cvmain.exe is 32 MB with it, 1.3 MB without), stripped
// into `scratch`\programs; the build's own when that cannot be done.
std::string Shipped(const std::string& scratch, const std::string& relative) {
    const std::string built = BuildFile(relative);
    // The directory has to exist before LinuxPath is asked about a file in it; from the second
    // program on the creation fails harmlessly.
    const std::string directory = scratch + "\\programs";
    CreateDirectoryA(directory.c_str(), nullptr);
    // Only the last part of the path is kept, companions\bootstrap\setup.exe giving setup.exe, so
    // programs passed here need distinct file names or one would overwrite the other.
    const std::string shipped = directory + "\\" + relative.substr(relative.find_last_of('\\') + 1);
    const auto from = LinuxPath(built);
    const auto to = LinuxPath(shipped);
    // An empty optional from RunLinuxShell, meaning not started or out of time, does not compare
    // equal to 0, so it falls back to the unstripped program just as a failing strip does.
    if (from && to &&
        RunLinuxShell("i686-w64-mingw32-strip -o " + ShellQuoted(*to) + " " + ShellQuoted(*from),
                      scratch + "\\strip.done", 60000) == 0 &&
        PathExists(shipped))
        return shipped;
    std::fprintf(stderr, "bench: %s goes on the disks with its debugging data (no i686-w64-mingw32-strip)\n",
                 relative.c_str());
    return built;
}

// The uninstaller needs three matching pieces, all under the one flag: the uninstall mode,
// cvmove.exe among the files, and the event that names it by the project path given there.
std::string ProjectText(const std::string& scratch, const std::vector<TreeFile>& plan,
                        const Installation& installation) {
    std::string text = "[settings]\nproduct = " + installation.product +
                       "\npackaging = packages\nbootstrap = " + Shipped(scratch, "companions\\bootstrap\\setup.exe") +
                       "\ncompress = yes\ncopy-pacing = 0\n";
    if (installation.withUninstaller) text += "uninstall-mode = 2\n";
    text += "\n[first-disk]\ncopy = " + Shipped(scratch, "installer\\cvmain\\cvmain.exe") +
            "\ncopy = " + Shipped(scratch, "companions\\cvunpack\\cvunpack.dll") +
            "\ncopy = " + Shipped(scratch, "languages\\cvenu.dll") + "\n\n[files]\n";
    // The names written here must be spelled exactly as in the CopyFiles event below; both loops
    // go through Slashed for that.
    for (const TreeFile& file : plan) text += "file = tree/" + Slashed(file.path) + "\n";
    // The uninstaller's helper for the last installation of a directory,
    // extracted into the Windows directory with the uninstaller.
    if (installation.withUninstaller)
        text += "file = " + Shipped(scratch, "companions\\cvmove\\cvmove.exe") + " | project-path=cvmove.exe\n";
    text += "\n[events]\nevent = CopyFiles\nwildcardSpec = +tree\\*\ndestDir = " + installation.destination + "\n";
    for (const TreeFile& file : plan) text += "files = tree/" + Slashed(file.path) + "\n";
    if (installation.withUninstaller)
        text += "\nevent = InstallUninstaller\nuninstallerFiles = cvmove.exe\ntargetDir = " +
                installation.destination + "\\uninst\nappendExpression = 0\n";
    text += "\nevent = Complete\ncompletionMode = 1\n";
    return text;
}

bool CopyInstallerFiles(const std::string& disk, const std::string& directory) {
    // As the bootstrap picks them: the installer, its script, its libraries
    // and language modules, the move helper.
    for (const auto& entry : fs::directory_iterator(disk)) {
        const std::string name = entry.path().filename().string();
        std::string lower = name;
        // Folds ASCII letters only, for the comparison; the copy keeps the name as it is on the
        // disk.
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // The length test comes before substr because size() - 4 would wrap around for a shorter
        // name and substr would throw. So cvunpack.dll and cvenu.dll are taken, while setup.exe
        // and the package parts are not.
        const bool wanted = lower == "cvmain.exe" || lower == "install.inf" || lower == "cvmove.exe" ||
                            (lower.rfind("cv", 0) == 0 && lower.size() > 4 && lower.substr(lower.size() - 4) == ".dll");
        if (wanted && !CopyFileA(entry.path().string().c_str(), (directory + "\\" + name).c_str(), FALSE)) return false;
    }
    return true;
}

}  // namespace

std::string BuildFile(const std::string& relative) { return pellam::test::BuildDirectory() + "\\" + relative; }

std::string MakeDistribution(const std::string& scratch, const std::vector<TreeFile>& plan,
                             const Installation& installation, std::string& error) {
    const std::string project = scratch + "\\bench.cvp";
    const std::string output = scratch + "\\dist";
    const std::string messages = scratch + "\\cvauthor.txt";
    if (!pellam::test::WriteWholeFile(project, ProjectText(scratch, plan, installation))) {
        error = "cannot write " + project;
        return std::string();
    }
    // The output goes to a file so that a failure can quote it in the error text.
    const Ran ran = RunProgram(Quoted(BuildFile("companions\\authoring\\cvauthor.exe")) + " " + Quoted(project) + " " +
                                   Quoted(output),
                               std::string(), 600000, messages);
    // A run that never started or ran out of time has finished false and an exit code still at 0,
    // so "cvauthor failed (0)" means one of these two.
    if (!ran.finished || ran.exitCode != 0) {
        error = "cvauthor failed (" + std::to_string(ran.exitCode) + "): " + pellam::test::ReadWholeFile(messages);
        return std::string();
    }
    return output;
}

CvmainRun InstallWithCvmain(const std::string& distribution, const std::string& scratch, const std::string& log) {
    CvmainRun run;
    // The clock starts before the installer's files are copied and stops after their removal, so
    // both count towards the time.
    const auto start = Clock::now();
    const std::string directory = scratch + "\\cvs00001.tmp";
    CreateDirectoryA(directory.c_str(), nullptr);
    // The untouched defaults, not finished and both codes -1, make Installed report this as a
    // failure.
    if (!CopyInstallerFiles(distribution, directory)) return run;
    const std::string package = distribution + "\\setup.exe";
    std::error_code sizeError;
    // A full path is needed: the profile functions look for a bare file name in the Windows
    // directory.
    const std::string control = directory + "\\cvmain.ini";
    WritePrivateProfileStringA("x", "p", package.c_str(), control.c_str());
    WritePrivateProfileStringA("x", "sz", std::to_string(fs::file_size(package, sizeError)).c_str(), control.c_str());
    WritePrivateProfileStringA("x", "cmdl", "", control.c_str());
    WritePrivateProfileStringA("x", "unattended", "1", control.c_str());
    WritePrivateProfileStringA("x", "log", log.c_str(), control.c_str());
    const Ran ran = RunProgram(Quoted(directory + "\\cvmain.exe"), directory, 600000);
    run.finished = ran.finished;
    run.exitCode = static_cast<int>(ran.exitCode);
    // The default of -1 keeps a cvmain that ended without writing "r" from passing for result 0.
    // It has to be read before the directory, and the control file with it, is removed.
    run.result = static_cast<int>(GetPrivateProfileIntA("x", "r", -1, control.c_str()));
    std::error_code removeError;
    // The error code overload keeps a file that cannot be deleted from throwing away the
    // measurement.
    fs::remove_all(directory, removeError);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

bool Installed(const CvmainRun& run, const std::string& log, const char* program) {
    // All three are needed: after a timeout the exit code is still 0, and only finished tells that
    // run from a good one.
    if (run.finished && run.exitCode == 0 && run.result == 0) return true;
    std::fprintf(stderr, "%s: cvmain ended with %d, result %d: %s\n", program, run.exitCode, run.result,
                 pellam::test::ReadWholeFile(log).c_str());
    return false;
}

}  // namespace pellam::bench
