// An installation's files packaged and read back, against peers measured in
// the same run:
//   - packaging: cvauthor (compressed packages in one directory) against
//     `tar czf` of the same files (both deflate at zlib's default level);
//   - unpacking: every entry through the package reader and cvunpack
//     against zlib's own inflate of the same stored bytes read with fread;
//   - the package reader over the stored bytes of every entry, byte at a
//     time and in the copy engine's blocks, against fread of the same bytes.
// Prints the times and the ratios (peer time / our time: above 1 is faster
// than the peer). Each figure is the best of several interleaved rounds.
//
//   media_bench [files=1000] [megabytes=100]

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "companions/authoring/packager.h"
#include "companions/authoring/project_file.h"
#include "core/installer/media/package_names.h"
#include "core/installer/media/package_reader.h"
#include "core/installer/media/unpacking_reader.h"
#include "core/installer/porttype/porttype.h"
#include "tests/installer_media/unpack_entries.h"

namespace {

namespace fs = std::filesystem;
using namespace pellam;
using Clock = std::chrono::steady_clock;

// The steady clock cannot step when the system time is set, so a difference is never negative.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Source-like text for most files, random bytes for every third.
void WriteSources(const fs::path& dir, int files, std::size_t total) {
    fs::create_directories(dir / "src");
    // The fixed seed makes the contents the same on each run with the same arguments. The state
    // carries on from file to file, so the files differ from one another.
    unsigned state = 12345;
    std::string line;
    for (int i = 0; i < files; ++i) {
        // Half the average size plus a spread from zero to about one average. With 1000 files and
        // 100 MB, file 1 gets 104857 / 2 = 52428 plus 919 * 104857600 / 1000 / 1000 = 96364, so
        // 148792 bytes. When 7919 and the file count share no factor, each residue occurs once and
        // the sizes add up to nearly the total asked for.
        const std::size_t size = total / static_cast<std::size_t>(files) / 2 +
                                 static_cast<std::size_t>(i * 7919 % files) * total / static_cast<std::size_t>(files) / files;
        std::string bytes;
        bytes.reserve(size);
        if (i % 3 == 2) {
            while (bytes.size() < size) {
                state = state * 1103515245u + 12345u;
                // Takes bits 16 to 23, because the low bits of a generator that wraps at a power
                // of two repeat after short periods.
                bytes += static_cast<char>(state >> 16);
            }
        } else {
            for (unsigned n = 0; bytes.size() < size; ++n) {
                state = state * 1103515245u + 12345u;
                bytes += "    value" + std::to_string(n % 97) + " = compute(" + std::to_string(state >> 20) +
                         ", \"item\");  // step " + std::to_string(n) + "\n";
            }
            // The last line usually runs past the end, so the text is cut back to the exact size.
            bytes.resize(size);
        }
        std::FILE* f = std::fopen((dir / "src" / ("file" + std::to_string(i) + ".txt")).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The listed paths have to match the names WriteSources gives its files, and the bootstrap is the
// setup.exe that main writes next to the project file.
std::string ProjectText(int files) {
    std::string text = "[settings]\nproduct = Bench\nbootstrap = setup.exe\ncompress = yes\n[files]\n";
    for (int i = 0; i < files; ++i) text += "file = src/file" + std::to_string(i) + ".txt\n";
    return text;
}

// Serves the package reader from a single directory. It refuses to change disks, so a reader that
// asks for another one is told no instead of waiting for it.
class OneDirectory : public installer::DiskSwitcher {
public:
    explicit OneDirectory(std::string dir) : dir_(std::move(dir)) {}
    std::string diskDirectory() override { return dir_; }
    bool switchDisk(int) override { return false; }

private:
    std::string dir_;
};

struct Totals {
    // Starts far above a real round's time, so that the first round replaces it.
    double seconds = 1e9;
    unsigned long long bytes = 0;
};

constexpr int kRounds = 5;

// Times one call of `round`, which returns the number of bytes it handled, and keeps time and
// count together when it beats the best so far. Whatever the round opens or constructs is inside
// the time.
template <class F>
void Measure(Totals& best, F round) {
    const Clock::time_point start = Clock::now();
    const unsigned long long bytes = round();
    const double seconds = Seconds(start);
    if (seconds < best.seconds) best = {seconds, bytes};
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::size_t megabytes = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 100;
    // The process id keeps runs going on at the same time out of each other's files.
    const fs::path root = fs::temp_directory_path() / ("pellam-media-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    WriteSources(root, files, megabytes << 20);
    {
        std::FILE* f = std::fopen((root / "setup.exe").c_str(), "wb");
        std::string bootstrap(40000, 'B');
        std::fwrite(bootstrap.data(), 1, bootstrap.size(), f);
        std::fclose(f);
        f = std::fopen((root / "bench.cvp").c_str(), "wb");
        const std::string text = ProjectText(files);
        std::fwrite(text.data(), 1, text.size(), f);
        // Closing flushes the text to disk, which has to happen before cvauthor and
        // ReadProjectFile open it.
        std::fclose(f);
    }
    // Summed from the files on disk because the integer divisions in WriteSources lose some bytes.
    // The check after the rounds needs the exact figure.
    std::uintmax_t sourceBytes = 0;
    for (const auto& entry : fs::directory_iterator(root / "src")) sourceBytes += entry.file_size();
    std::printf("%d files, %.1f MB\n", files, static_cast<double>(sourceBytes) / (1 << 20));

    // Packaging, best of three interleaved rounds.
    const std::string dist = (root / "dist").string();
    // The command goes through the shell, so the quotes keep paths with spaces whole, and the
    // redirection keeps the tool's own output out of the figures.
    const std::string tool = std::string("'") + CVAUTHOR_PATH + "' '" + (root / "bench.cvp").string() + "' '" + dist +
                             "' > /dev/null";
    const std::string tar = "tar czf '" + (root / "src.tgz").string() + "' -C '" + root.string() + "' src";
    double toolSeconds = 1e9, tarSeconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        // Each round packages into a directory that does not exist yet, and the removal stays
        // outside the time. The last round's output remains and is what the reading rounds open.
        fs::remove_all(dist);
        Clock::time_point start = Clock::now();
        if (std::system(tool.c_str()) != 0) return 1;
        toolSeconds = std::min(toolSeconds, Seconds(start));
        start = Clock::now();
        if (std::system(tar.c_str()) != 0) return 1;
        tarSeconds = std::min(tarSeconds, Seconds(start));
    }
    std::printf("packaging: cvauthor %.2f s (%.1f MB), tar czf %.2f s (%.1f MB): ratio %.2f\n", toolSeconds,
                static_cast<double>(fs::file_size(fs::path(dist) / "setup.exe")) / (1 << 20), tarSeconds,
                static_cast<double>(fs::file_size(root / "src.tgz")) / (1 << 20), tarSeconds / toolSeconds);

    // The layout, from the same packaging done in-process (not timed).
    authoring::Project project;
    authoring::ProjectError projectError;
    authoring::Distribution distribution;
    std::string error;
    // MakeDistribution runs only if the project file was read, so printing both error texts shows
    // whichever step failed.
    if (!authoring::ReadProjectFile((root / "bench.cvp").string(), project, projectError) ||
        !authoring::MakeDistribution(project, (root / "layout").string(), distribution, error)) {
        std::fprintf(stderr, "media_bench: %s%s\n", projectError.text.c_str(), error.c_str());
        return 1;
    }
    // Only the offsets and sizes held in `distribution` are used from here on. They are applied to
    // the setup.exe that cvauthor wrote in `dist`, so both packagings must lay out their entries
    // identically.
    fs::remove_all(root / "layout");
    const auto& packaged = distribution.build.packagedFiles;
    const auto& project_files = distribution.projectFiles;
    const std::string package = (fs::path(dist) / "setup.exe").string();
    // Allocated once, outside the timed rounds, and shared by them. `input` has to hold the
    // 65536-byte freads as well as one block of the reader's preferred size, so that size may not
    // exceed 64 KB.
    std::vector<unsigned char> buffer(64 * 1024), input(64 * 1024);

    // Unpacks each entry through a PackageReader and an UnpackingReader made for that entry, so
    // their construction and opening count in the time. The total is unpacked bytes, comparable
    // with the source size.
    auto oursRound = [&]() {
        unsigned long long total = 0;
        OneDirectory disk(dist);
        for (const auto& entry : packaged) {
            const auto& file = project_files[static_cast<std::size_t>(entry.file)];
            installer::PackageReader reader(disk, "setup.exe", 1, 0, entry.partCount, entry.dataOffset, file.storedSize);
            installer::UnpackingReader unpack(test::TestUnpackEntries(), reader);
            // The order matters: the package reader is opened first, and the unpacking reader on
            // top of it only if that worked.
            if (!reader.open() || !unpack.open()) std::exit(1);
            for (int n; (n = unpack.read(buffer.data(), static_cast<int>(buffer.size()))) != 0;) {
                if (n < 0) std::exit(1);
                total += static_cast<unsigned>(n);
            }
        }
        return total;
    };
    auto zlibRound = [&]() {
        unsigned long long total = 0;
        installer::OwnedFile in(package, "rb");
        for (const auto& entry : packaged) {
            const auto& file = project_files[static_cast<std::size_t>(entry.file)];
            std::fseek(in.get(), entry.dataOffset + 4, SEEK_SET);  // past the magic
            // Zeroed fields select zlib's default allocators and leave avail_in at 0, so the first
            // pass of the loop reads input.
            z_stream z{};
            inflateInit(&z);
            long left = file.storedSize - 4;
            int result = Z_OK;
            while (result != Z_STREAM_END) {
                if (z.avail_in == 0) {
                    // Limited to what is left of this entry, so that no bytes of the next one are
                    // read. With 150000 bytes left the reads are 65536, 65536 and 18928.
                    const std::size_t got = std::fread(input.data(), 1, std::min<long>(left, 65536), in.get());
                    left -= static_cast<long>(got);
                    z.next_in = input.data();
                    z.avail_in = static_cast<uInt>(got);
                }
                z.next_out = buffer.data();
                z.avail_out = static_cast<uInt>(buffer.size());
                // If the input runs out before the stream's end, inflate can make no progress and
                // returns Z_BUF_ERROR, so a cut-off entry ends the run instead of looping forever.
                result = inflate(&z, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END) std::exit(1);
                // What inflate left unused in the buffer is subtracted: 65536 less 15536 still
                // available is 50000 bytes produced.
                total += buffer.size() - z.avail_out;
            }
            inflateEnd(&z);
        }
        return total;
    };
    auto bytesRound = [&]() {
        unsigned long long total = 0;
        OneDirectory disk(dist);
        for (const auto& entry : packaged) {
            const auto& file = project_files[static_cast<std::size_t>(entry.file)];
            installer::PackageReader reader(disk, "setup.exe", 1, 0, entry.partCount, entry.dataOffset, file.storedSize);
            if (!reader.open()) std::exit(1);
            unsigned sum = 0;
            // A negative value ends the entry. The total here counts stored bytes, not unpacked
            // ones.
            for (int c; (c = reader.readByte()) >= 0;) sum += static_cast<unsigned>(c), ++total;
            // Making output depend on the sum keeps the compiler from dropping the additions. The
            // block and fread rounds do the same, so all three carry this work.
            if (sum == 1) std::printf(" ");
        }
        return total;
    };
    // The copy engine's way: blocks of the size the reader offers.
    auto blocksRound = [&]() {
        unsigned long long total = 0;
        OneDirectory disk(dist);
        // The block is read into `input`, so it has to fit there.
        const int block = installer::PackageReader::kPreferredBlockKb * 1024;
        for (const auto& entry : packaged) {
            const auto& file = project_files[static_cast<std::size_t>(entry.file)];
            installer::PackageReader reader(disk, "setup.exe", 1, 0, entry.partCount, entry.dataOffset, file.storedSize);
            if (!reader.open()) std::exit(1);
            unsigned sum = 0;
            for (int n; (n = reader.read(input.data(), block)) > 0;) {
                for (int i = 0; i < n; ++i) sum += input[static_cast<std::size_t>(i)];
                total += static_cast<unsigned>(n);
            }
            if (sum == 1) std::printf(" ");
        }
        return total;
    };
    auto plainRound = [&]() {
        unsigned long long total = 0;
        installer::OwnedFile in(package, "rb");
        for (const auto& entry : packaged) {
            const auto& file = project_files[static_cast<std::size_t>(entry.file)];
            // No 4 bytes are skipped here, unlike in the inflate round: storedSize includes the
            // magic, and the package reader rounds are given the same offset and size.
            std::fseek(in.get(), entry.dataOffset, SEEK_SET);
            unsigned sum = 0;
            for (long left = file.storedSize; left > 0;) {
                const std::size_t got = std::fread(input.data(), 1, std::min<long>(left, 65536), in.get());
                // Without this a package that ends early would leave `left` unchanged and the loop
                // would never finish.
                if (got == 0) std::exit(1);
                for (std::size_t i = 0; i < got; ++i) sum += input[i];
                left -= static_cast<long>(got);
                total += got;
            }
            if (sum == 1) std::printf(" ");
        }
        return total;
    };
    // Interleaved rounds, best of each: the machine's load changes under a
    // run, and both sides of a ratio should see the same.
    Totals ours, zlib, bytes, blocks, plain;
    for (int round = 0; round < kRounds; ++round) {
        Measure(ours, oursRound);
        Measure(zlib, zlibRound);
        Measure(bytes, bytesRound);
        Measure(blocks, blocksRound);
        Measure(plain, plainRound);
    }
    // A ratio means something only if both sides produced the whole source, so a difference in
    // bytes fails the run before the reading figures are printed.
    if (ours.bytes != zlib.bytes || ours.bytes != sourceBytes) {
        std::fprintf(stderr, "media_bench: unpacked %llu and %llu bytes of %llu\n", ours.bytes, zlib.bytes,
                     static_cast<unsigned long long>(sourceBytes));
        return 1;
    }
    // The peer's time is divided by ours: 0.24 s against 0.30 s gives 0.80. The goal is only
    // printed and does not affect the exit code.
    std::printf("unpacking: package reader + cvunpack %.3f s, zlib inflate %.3f s: ratio %.2f (goal 0.8)\n",
                ours.seconds, zlib.seconds, zlib.seconds / ours.seconds);

    // The size shown is that of the stored bytes, which is not the source size printed at the
    // start.
    std::printf("stored bytes: package reader byte by byte %.3f s, fread in blocks %.3f s (%.1f MB): ratio %.2f\n",
                bytes.seconds, plain.seconds, static_cast<double>(plain.bytes) / (1 << 20),
                plain.seconds / bytes.seconds);
    std::printf("stored bytes: package reader in %d KB blocks %.3f s: ratio %.2f\n",
                installer::PackageReader::kPreferredBlockKb, blocks.seconds, plain.seconds / blocks.seconds);
    fs::remove_all(root);
    return 0;
}
