#pragma once
// Distribution disks in a scratch directory ("disk001", "disk002", ... under
// one root) and a disk switcher that moves between them as the installer
// does with disk directories, recording every request.

#include <filesystem>
#include <string>
#include <vector>

#include "core/installer/media/package_names.h"
#include "core/installer/media/package_reader.h"
#include "tests/support/test_files.h"

namespace pellam::test {

class MediaDisks : public installer::DiskSwitcher {
public:
    explicit MediaDisks(const std::string& root) : root_(root) {}

    std::string directory(int diskIndex) const {
        return installer::JoinPath(root_, installer::DiskDirectoryName(diskIndex));
    }
    void write(int diskIndex, const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(directory(diskIndex));
        WriteWholeFile(installer::JoinPath(directory(diskIndex), name), bytes);
    }

    std::string diskDirectory() override { return directory(current); }
    bool switchDisk(int diskIndex) override {
        requests.push_back(diskIndex);
        // As the installer does: no part of the old disk stays open.
        if (held != nullptr) held->close();
        if (!switchWorks) return false;
        current = diskIndex;
        return true;
    }

    installer::PackageStream* heldStream() override { return held; }

    int current = 0;
    bool switchWorks = true;
    // The part kept open across entries (nullptr: each reader its own).
    installer::PackageStream* held = nullptr;
    std::vector<int> requests;

private:
    std::string root_;
};

// Reads everything through readByte; `status` receives the final status.
inline std::string ReadAllBytes(installer::PackageReader& reader) {
    std::string out;
    for (int c; (c = reader.readByte()) >= 0;) out += static_cast<char>(c);
    return out;
}

// Distinct bytes, so that a shifted or repeated block shows.
inline std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

}  // namespace pellam::test
