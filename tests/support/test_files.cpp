/*
 * Gives tests scratch directories, whole-file reads and writes, polling waits and the paths of the
 * build and source trees. A ScratchDirectory lives as long as its object: the constructor creates
 * it and the destructor removes it. WaitForFileContaining rereads the file through WaitUntil,
 * which sleeps between tries. The tree paths come from the environment, and a missing one ends the
 * whole test program.
 */
#include "tests/support/test_files.h"

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace pellam::test {

namespace {

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) {
        // Every test that needs the trees would fail in confusing ways.
        std::fprintf(stderr, "%s is not set: run the tests through ctest, or set it to the tree's path\n", name);
        std::exit(2);
    }
    std::string path = value;
#ifdef _WIN32
    // ctest passes Unix paths; inside Wine the Unix root is drive Z:.
    if (!path.empty() && path[0] == '/') {
        // "/home/ci/build" becomes "Z:\home\ci\build"; a path that does not start with '/' is left
        // alone.
        for (char& c : path)
            if (c == '/') c = '\\';
        path = "Z:" + path;
    }
#endif
    return path;
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (;;) {
        std::ostringstream name;
        name << "pellam-test-" << random() % 1000000 << "-" << counter++;
        fs::path candidate = fs::temp_directory_path() / name.str();
        std::error_code error;
        // create_directory returns false for a name that exists, so a directory of another run is
        // never shared and a new name is drawn. The counter keeps names within one process apart.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code error;
    // The error_code form reports a failure without throwing, which a destructor must not do.
    fs::remove_all(path_, error);
}

std::string ScratchDirectory::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::string ReadWholeFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string. Binary mode keeps "\r\n" as it is on
    // Windows.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

bool CopyWholeFile(const std::string& from, const std::string& to) {
    std::error_code error;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

bool PathExists(const std::string& path) {
#ifdef _WIN32
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
#endif
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero timeout.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        SleepMilliseconds(10);
    }
    return true;
}

bool WaitForFileContaining(const std::string& path, const std::string& text, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return ReadWholeFile(path).find(text) != std::string::npos; }, timeout);
}

void SleepMilliseconds(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    usleep(ms * 1000u);
#endif
}

std::string BuildDirectory() { return FromEnvironment("PELLAM_BUILD_DIR"); }
std::string SourceDirectory() { return FromEnvironment("PELLAM_SOURCE_DIR"); }

}  // namespace pellam::test
