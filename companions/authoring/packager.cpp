#include "companions/authoring/packager.h"

#include "companions/authoring/lower_case.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>

#include "companions/cvunpack/cvpack.h"
#include "core/installer/media/package_names.h"
#include "core/installer/porttype/porttype.h"

namespace pellam::authoring {

namespace fs = std::filesystem;
using installer::OwnedFile;

namespace {

constexpr std::size_t kCopyBlock = 256 * 1024;
// Sizes and offsets are stored as 32-bit signed integers, so the narrowing casts in addFile() are
// correct only up to this limit.
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

std::string SystemReason() { return std::strerror(errno); }

// A time that cannot be read is not an error: the date goes back as it was constructed. std::tm
// counts years from 1900 and months from 0, so 124 and 0 become year 2024, month 1.
installer::PortableDate FileTime(const std::string& path) {
    installer::PortableDate date;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return date;
    const std::time_t when = info.st_mtime;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    date.second = local.tm_sec;
    return date;
}

class Packager {
public:
    Packager(const Project& project, const std::string& output, Distribution& distribution, std::string& error,
             const ScriptEncoder& script)
        : project_(project),
          settings_(project.settings),
          output_(output),
          out_(distribution),
          error_(error),
          script_(script) {}

    bool run();
    // Takes away what a failed run wrote: the output held nothing before.
    void discardOutput();

private:
    bool fail(const std::string& reason) {
        error_ = reason;
        return false;
    }
    std::string source(const std::string& relative) const {
        return fs::path(relative).is_absolute() ? relative : (fs::path(project_.directory) / relative).string();
    }
    std::string diskDirectory(int disk) const {
        return settings_.diskSize > 0 ? (fs::path(output_) / installer::DiskDirectoryName(disk)).string() : output_;
    }
    std::int64_t room() const {
        return settings_.diskSize > 0 ? settings_.diskSize - used_ : std::numeric_limits<std::int64_t>::max();
    }
    // "does not fit on the first disk (its size; the disk's; what is left)".
    std::string doesNotFit(std::int64_t size) const {
        return "does not fit on the first disk (" + std::to_string(size) + " bytes; the disk holds " +
               std::to_string(settings_.diskSize) + " bytes, " + std::to_string(room()) + " of them left)";
    }
    bool prepareOutput();
    bool startDisk(int disk);
    bool openPart(const std::string& name);
    bool closePart();
    bool write(const unsigned char* data, std::size_t size);
    bool copyBootstrap();
    bool copyToFirstDisk(const FirstDiskCopy& copy);
    bool addFile(const ProjectEntry& entry);
    bool feed(const std::string& path, const ProjectEntry& entry, std::int64_t& unpacked,
              installer::FileChecksum& checksum);
    bool writeScript();
    bool writeChecksums();
    bool writeFirstDiskFile(const std::string& name, const std::string& bytes, std::string& path);
    // Bytes written onto the first disk after its data (script, checksums).
    std::int64_t trailing_ = 0;

    const Project& project_;
    const ProjectSettings& settings_;
    std::string output_;
    Distribution& out_;
    std::string& error_;
    const ScriptEncoder& script_;

    std::string base_;
    int disk_ = 0;
    std::int64_t used_ = 0;           // bytes on the current disk
    std::int64_t firstDiskUsed_ = 0;  // bytes on the first disk once the second is begun
    // Offset in the open package, bootstrap bytes included; addFile() records it as the entry's
    // dataOffset.
    std::int64_t packagePosition_ = 0;
    OwnedFile file_;
    std::string filePath_;
    std::string firstPartName_;       // stand-alone files: the entry's first part
    // Disk changes made inside the current entry, so its number of parts is one more.
    int part_ = 0;
    // Lower-cased names already taken on the current disk, since Windows file names ignore case.
    std::set<std::string> diskNames_;
    std::int64_t written_ = 0;        // bytes of the current entry
    // Stays false when the directory was refused, which keeps discardOutput() from deleting
    // anything.
    bool outputPrepared_ = false;
    bool createdOutput_ = false;
};

// Accepts an absent or an empty directory. create_directories returns true only if it made the
// directory, and that decides later whether a failed run removes the directory itself or just its
// contents.
bool Packager::prepareOutput() {
    std::error_code code;
    if (fs::exists(output_, code) && !fs::is_empty(output_, code)) {
        return fail(output_ + ": the output directory is not empty");
    }
    createdOutput_ = fs::create_directories(output_, code);
    if (code) return fail(output_ + ": cannot create the output directory: " + code.message());
    outputPrepared_ = true;
    return true;
}

void Packager::discardOutput() {
    // Windows normally will not delete a file that is still open, so the handle goes first.
    file_.close();
    // A directory that was refused holds the user's files, not ours.
    if (!outputPrepared_) return;
    std::error_code code;
    if (createdOutput_) {
        fs::remove_all(output_, code);
        return;
    }
    for (const std::string& directory : out_.diskDirectories) {
        if (directory != output_) fs::remove_all(directory, code);
    }
    if (fs::is_directory(output_, code)) {
        for (const auto& entry : fs::directory_iterator(output_, code)) fs::remove_all(entry.path(), code);
    }
}

bool Packager::startDisk(int disk) {
    if (disk == 1) firstDiskUsed_ = used_;
    disk_ = disk;
    used_ = 0;
    diskNames_.clear();
    const std::string directory = diskDirectory(disk);
    std::error_code code;
    fs::create_directories(directory, code);
    if (code) return fail(directory + ": cannot create the disk directory: " + code.message());
    out_.diskDirectories.push_back(directory);
    return true;
}

bool Packager::openPart(const std::string& name) {
    // insert() reports false for a name already there: "README.TXT" after "readme.txt" is refused
    // instead of overwriting it.
    if (!diskNames_.insert(Lower(name)).second) {
        return fail("two files would be named " + name + " on disk " + std::to_string(disk_ + 1));
    }
    filePath_ = installer::JoinPath(diskDirectory(disk_), name);
    file_ = OwnedFile(filePath_, "wb");
    if (!file_) return fail(filePath_ + ": cannot create: " + SystemReason());
    return true;
}

bool Packager::closePart() {
    // Buffered bytes may reach the disk only on closing, so a full drive can show up here first.
    // Having no open file counts as success.
    if (file_ && !file_.close()) return fail(filePath_ + ": cannot write: " + SystemReason());
    return true;
}

// Bytes of the current entry (or the bootstrap), running over into the next
// disk whenever this one is full.
bool Packager::write(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        // Tested before writing and not after, so data that ends exactly at the disk's end does
        // not leave an empty part on a further disk.
        if (room() == 0) {
            if (!closePart() || !startDisk(disk_ + 1)) return false;
            ++part_;
            const std::string name =
                settings_.packages
                    ? installer::PackageFileName(base_, disk_)
                    : installer::PartFileName(firstPartName_, installer::PartNumber(0, disk_, part_));
            if (!openPart(name)) return false;
            packagePosition_ = 0;
        }
        // With 600 bytes of room, a block of 1000 is written as 600 here and 400 on the next disk.
        // The minimum is taken in 64 bits because room() may be the largest int64; the result is
        // at most size, so it fits size_t.
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(room(), static_cast<std::int64_t>(size)));
        if (std::fwrite(data, 1, take, file_.get()) != take) return fail(filePath_ + ": cannot write: " + SystemReason());
        data += take;
        size -= take;
        used_ += static_cast<std::int64_t>(take);
        packagePosition_ += static_cast<std::int64_t>(take);
        written_ += static_cast<std::int64_t>(take);
    }
    return true;
}

bool Packager::copyBootstrap() {
    const std::string path = source(settings_.bootstrap);
    OwnedFile in(path, "rb");
    if (!in) return fail(path + ": cannot read the bootstrap program: " + SystemReason());
    if (!openPart(settings_.packages ? installer::PackageFileName(base_, 0) : fs::path(path).filename().string())) {
        return false;
    }
    // The bootstrap belongs to the first disk whole.
    std::error_code code;
    const auto size = fs::file_size(path, code);
    if (!code && static_cast<std::int64_t>(size) > room()) {
        return fail(path + ": the bootstrap program " + doesNotFit(static_cast<std::int64_t>(size)));
    }
    std::vector<unsigned char> block(kCopyBlock);
    for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in.get())) > 0;) {
        if (static_cast<std::int64_t>(got) > room()) return fail(path + ": the bootstrap program " + doesNotFit(static_cast<std::int64_t>(got)));
        if (!write(block.data(), got)) return false;
    }
    if (std::ferror(in.get())) return fail(path + ": cannot read the bootstrap program: " + SystemReason());
    if (!settings_.packages) return closePart();
    return true;
}

// A file of its own on the first disk, counted against its size.
bool Packager::copyToFirstDisk(const FirstDiskCopy& copy) {
    const std::string path = source(copy.source);
    std::error_code code;
    const auto size = fs::file_size(path, code);
    if (code && copy.optional && !fs::exists(path, code)) {
        out_.leftOut.push_back(copy.source);
        return true;
    }
    if (code) {
        return fail(project_.path + ":" + std::to_string(copy.line) + ": " + copy.source + " is not a readable file");
    }
    if (static_cast<std::int64_t>(size) > room()) return fail(path + ": " + doesNotFit(static_cast<std::int64_t>(size)));
    const std::string name = fs::path(path).filename().string();
    if (!diskNames_.insert(Lower(name)).second) {
        return fail("two files would be named " + name + " on disk 1");
    }
    const std::string target = installer::JoinPath(diskDirectory(0), name);
    if (!fs::copy_file(path, target, code)) return fail(target + ": cannot copy " + path + ": " + code.message());
    used_ += static_cast<std::int64_t>(size);
    return true;
}

bool Packager::feed(const std::string& path, const ProjectEntry& entry, std::int64_t& unpacked,
                    installer::FileChecksum& checksum) {
    OwnedFile in(path, "rb");
    if (!in) return fail(path + ": cannot read: " + SystemReason());
    std::vector<unsigned char> block(kCopyBlock);
    bool sinkFailed = false;
    std::optional<cvunpack::Packer> packer;
    // The installed bytes, and the bytes on the disks (the same when stored).
    installer::ChecksumTally installed, stored;
    if (entry.compressed) {
        packer.emplace(
            [this, &sinkFailed, &stored](const unsigned char* data, std::size_t size) {
                stored.add(data, size);
                sinkFailed = !write(data, size);
                return !sinkFailed;
            },
            settings_.level);
    }
    // A refused piece has its reason already; anything else is zlib's.
    auto packerFailed = [&]() { return sinkFailed ? false : fail(path + ": cannot compress"); };
    unpacked = 0;
    for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in.get())) > 0;) {
        unpacked += static_cast<std::int64_t>(got);
        if (unpacked > kMaxSize) return fail(path + ": larger than an installation can hold (2 GB)");
        installed.add(block.data(), got);
        if (packer) {
            if (!packer->write(block.data(), got)) return packerFailed();
        } else if (!write(block.data(), got)) {
            return false;
        }
    }
    if (std::ferror(in.get())) return fail(path + ": cannot read: " + SystemReason());
    if (packer && !packer->finish()) return packerFailed();
    checksum.installedCrc = installed.crc();
    checksum.installedSize = static_cast<std::uint32_t>(installed.size());
    checksum.storedCrc = packer ? stored.crc() : installed.crc();
    checksum.storedSize = static_cast<std::uint32_t>(packer ? stored.size() : installed.size());
    checksum.fileName = entry.fileName;
    return true;
}

bool Packager::addFile(const ProjectEntry& entry) {
    const std::string path = source(entry.source);
    std::error_code code;
    if (!fs::is_regular_file(path, code)) {
        return fail(project_.path + ":" + std::to_string(entry.line) + ": " + entry.source + " is not a readable file");
    }
    if (room() == 0 && (!closePart() || !startDisk(disk_ + 1))) return false;
    if (settings_.packages && !file_) {
        if (!openPart(installer::PackageFileName(base_, disk_))) return false;
        packagePosition_ = 0;
    }
    installer::MediaPackagedFile packaged;
    packaged.diskIndex = disk_;
    packaged.file = static_cast<std::int32_t>(out_.projectFiles.size());
    packaged.fileTime = FileTime(path);
    part_ = 0;
    written_ = 0;
    if (settings_.packages) {
        if (packagePosition_ > kMaxSize) return fail(path + ": the package would grow past 2 GB; give a disk-size");
        packaged.dataOffset = static_cast<std::int32_t>(packagePosition_);
    } else {
        firstPartName_ = installer::StandAloneFileName(entry.diskName, entry.compressed);
        if (!openPart(firstPartName_)) return false;
    }
    std::int64_t unpacked = 0;
    installer::FileChecksum checksum;
    if (!feed(path, entry, unpacked, checksum)) return false;
    if (!settings_.packages && !closePart()) return false;
    if (written_ > kMaxSize) return fail(path + ": its compressed data is larger than 2 GB");
    packaged.partCount = part_ + 1;

    installer::MediaProjectFile file;
    file.auxiliary = entry.auxiliary;
    file.compressed = entry.compressed;
    file.unpackedSize = static_cast<std::int32_t>(unpacked);
    file.storedSize = static_cast<std::int32_t>(written_);
    file.fileName = entry.fileName;
    out_.projectFiles.push_back(file);
    out_.projectPaths.push_back(entry.projectPath);
    out_.build.packagedFiles.push_back(packaged);
    out_.checksums.files.push_back(checksum);
    return true;
}

bool Packager::run() {
    out_ = Distribution();
    out_.build.packagingMode = settings_.packages ? 1 : 0;
    base_ = installer::PackageBaseName(settings_.bootstrap);
    if (!prepareOutput() || !startDisk(0)) return false;
    // What lies beside the packages on the first disk.
    used_ = settings_.firstDiskReserve;
    for (const FirstDiskCopy& copy : project_.firstDiskCopies) {
        if (!copyToFirstDisk(copy)) return false;
    }
    if (!settings_.bootstrap.empty() && !copyBootstrap()) return false;
    for (const ProjectEntry& entry : project_.files) {
        if (!addFile(entry)) return false;
    }
    if (!closePart()) return false;
    const int disks = static_cast<int>(out_.diskDirectories.size());
    if (project_.diskLabels.size() > static_cast<std::size_t>(disks)) {
        out_.warnings.push_back(project_.path + ":" + std::to_string(project_.diskLabelLines[static_cast<std::size_t>(disks)]) +
                                ": " + std::to_string(project_.diskLabels.size()) + " disk labels for " +
                                std::to_string(disks) + (disks == 1 ? " disk" : " disks") +
                                "; the labels from this line on are not used");
    }
    for (int disk = 0; disk < disks; ++disk) {
        out_.build.diskLabels.push_back(static_cast<std::size_t>(disk) < project_.diskLabels.size()
                                            ? project_.diskLabels[static_cast<std::size_t>(disk)]
                                            : "Disk " + std::to_string(disk + 1));
    }
    // The checksums go with the script, which they belong to.
    return !script_ || (writeScript() && writeChecksums());
}

// The script records where everything went, so it is written last, with
// the checksums beside it; they take the first disk's reserve and whatever
// room the disk has left.
bool Packager::writeScript() {
    std::vector<std::uint8_t> bytes;
    if (!script_(out_, bytes, error_)) return false;
    return writeFirstDiskFile(kScriptFileName, std::string(bytes.begin(), bytes.end()), out_.scriptPath);
}

bool Packager::writeChecksums() {
    return writeFirstDiskFile(installer::kChecksumFileName, installer::EncodeFileChecksums(out_.checksums),
                              out_.checksumPath);
}

bool Packager::writeFirstDiskFile(const std::string& name, const std::string& bytes, std::string& written) {
    const std::int64_t firstDisk = (disk_ == 0 ? used_ : firstDiskUsed_) - settings_.firstDiskReserve + trailing_;
    if (settings_.diskSize > 0 && firstDisk + static_cast<std::int64_t>(bytes.size()) > settings_.diskSize) {
        return fail(name + " (" + std::to_string(bytes.size()) +
                    " bytes) does not fit on the first disk; give a larger first-disk-reserve");
    }
    const std::string path = installer::JoinPath(diskDirectory(0), name);
    std::error_code code;
    if (fs::exists(path, code)) return fail("two files would be named " + name + " on disk 1");
    OwnedFile file(path, "wb");
    if (!file || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) ||
        !file.close()) {
        return fail(path + ": cannot write: " + SystemReason());
    }
    trailing_ += static_cast<std::int64_t>(bytes.size());
    written = path;
    return true;
}

}  // namespace

bool MakeDistribution(const Project& project, const std::string& outputDirectory, Distribution& distribution,
                      std::string& error, const ScriptEncoder& script) {
    Packager packager(project, outputDirectory, distribution, error, script);
    if (packager.run()) return true;
    packager.discardOutput();
    return false;
}

}  // namespace pellam::authoring
