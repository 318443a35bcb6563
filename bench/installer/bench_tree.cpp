/*
 * Generates a reproducible tree of files and compares trees by path and size. PlanTree decides
 * paths, kinds and sizes without touching the disk, WriteTree puts them down with the bytes
 * FileContent makes, and PutDownTree does both with the same seed. ListTree and PlanListing bring
 * a directory and a plan into the same form, lower-case relative paths with sizes, which
 * FirstDifference can compare; contents are not compared. Since all choices come from seeded
 * generators, a change in the order or number of draws changes the tree.
 */
#include "bench/installer/bench_tree.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pellam::bench {

namespace {

namespace fs = std::filesystem;

// xorshift32: fast, and the same sequence on every machine.
class Random {
public:
    // A state of 0 would stay 0 forever, since shifting and xoring zero gives zero, so a seed of 0
    // is replaced.
    explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Gives 0 to n - 1; n must not be 0.
    std::uint32_t below(std::uint32_t n) { return next() % n; }
    // The upper 24 bits divided by 2 to the 24th: from 0 to just below 1, never 1 itself.
    double unit() { return (next() >> 8) / 16777216.0; }

private:
    std::uint32_t state_;
};

const char* const kTops[] = {"bin", "lib", "doc", "data", "help", "samples", "fonts", "plugins"};
// The row is TreeFile's kind, in the order FileContent tests it: 0 text, 1 binary, 2 random bytes.
const char* const kExtensions[3][4] = {
    {".java", ".txt", ".html", ".xml"}, {".dll", ".exe", ".class", ".bin"}, {".jar", ".png", ".gz", ".zip"}};
const char* const kWords[] = {
    "int",     "return", "if",       "else",    "for",    "while",  "public", "private", "static",  "void",
    "class",   "new",    "this",     "null",    "true",   "false",  "String", "value",   "index",   "count",
    "buffer",  "result", "state",    "window",  "handle", "path",   "size",   "offset",  "length",  "list",
    "file",    "name",   "project",  "source",  "target", "option", "error",  "message", "compile", "debug",
    "editor",  "line",   "column",   "text",    "format", "append", "import", "package", "throws",  "final",
    "=",       "==",     "+",        "-",       "*",      "<",      ">",      "&&",      "||",      "(",
    ")",       "[",      "]",        ",",       ".",      "get",    "set",    "open",    "close",   "read"};
// Follows the table by itself, but adding or removing a word changes the generated text for the
// same seed.
constexpr std::uint32_t kWordCount = sizeof kWords / sizeof kWords[0];
// Bytes that code is made of more often than others.
const unsigned char kCodeBytes[] = {0x8B, 0x89, 0x55, 0xE8, 0xFF, 0x00, 0x45, 0x83, 0xC4, 0x5D, 0xC3, 0x50,
                                    0x6A, 0x74, 0x75, 0xEB, 0x85, 0xC0, 0x0F, 0x84, 0x24, 0x04, 0x08, 0x10};

// Builds lines like source code: an indent of 0, 4, 8 or 12 spaces, 2 to 10 tokens of which about
// one in eight is a number, and an ending. Whole lines are added until the size is reached, then
// the surplus is cut off, so the last line may stop in the middle of a word.
void TextContent(Random& random, std::string& out, std::size_t size) {
    while (out.size() < size) {
        out.append(4 * random.below(4), ' ');
        const std::uint32_t tokens = 2 + random.below(9);
        for (std::uint32_t t = 0; t < tokens; ++t) {
            if (t) out += ' ';
            if (random.below(8) == 0) {
                out += std::to_string(random.below(10000));
            } else {
                out += kWords[random.below(kWordCount)];
            }
        }
        // Of six equal chances one opens a brace, one closes a brace on its own line and four end
        // in a semicolon.
        const std::uint32_t end = random.below(6);
        out += end == 0 ? " {\r\n" : end == 1 ? "\r\n}\r\n" : ";\r\n";
    }
    out.resize(size);
}

// Puts together blocks of 64 bytes, each of one sort drawn out of ten: four parts code, two zeros,
// two addresses, two random bytes. This gives a compressor stretches of very different difficulty
// within one file.
void BinaryContent(Random& random, std::string& out, std::size_t size) {
    std::uint32_t address = 0x401000;
    while (out.size() < size) {
        const std::uint32_t block = random.below(10);
        for (int i = 0; i < 64; ++i) {
            unsigned char byte;
            if (block < 4) {  // code
                // Three bytes in four come from the table, the fourth may be anything.
                byte = random.below(4) ? kCodeBytes[random.below(sizeof kCodeBytes)]
                                       : static_cast<unsigned char>(random.next());
            } else if (block < 6) {  // padding and zeroed tables
                byte = 0;
            } else if (block < 8) {  // tables of addresses
                // Four bytes make one address, lowest byte first, and each address is 16 above the
                // one before. In the first block 0x401000 gives 00 10 40 00, and the next gives 10
                // 10 40 00.
                byte = static_cast<unsigned char>((address + static_cast<std::uint32_t>(i / 4) * 16) >> (8 * (i % 4)));
            } else {  // data nobody can squeeze
                byte = static_cast<unsigned char>(random.next() >> 24);
            }
            out += static_cast<char>(byte);
        }
        // A block's table spans 16 addresses of 16, or 0x100, so a step of 0x400 keeps the tables
        // of different blocks from overlapping.
        address += 0x400;
    }
    out.resize(size);
}

void RandomContent(Random& random, std::string& out, std::size_t size) {
    // Adding 4 on the left avoids size - 4, which would wrap around for sizes below 4. For 10
    // bytes this loop writes two words and the next one the last two bytes singly.
    while (out.size() + 4 <= size) {
        const std::uint32_t word = random.next();
        out.append(reinterpret_cast<const char*>(&word), 4);
    }
    while (out.size() < size) out += static_cast<char>(random.next());
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::optional<BenchSize> ReadBenchSize(int argc, char** argv, const char* program, const BenchSize& defaults) {
    BenchSize size = defaults;
    // Arguments go by position and missing ones keep their default. Text that is no number reads
    // as 0 and so ends in the usage message.
    if (argc > 1) size.files = std::atoi(argv[1]);
    if (argc > 2) size.megabytes = static_cast<std::size_t>(std::atoi(argv[2]));
    if (argc > 3) size.runs = std::atoi(argv[3]);
    if (size.files < 1 || size.megabytes < 1 || size.runs < 1) {
        std::fprintf(stderr, "usage: %s [files=%d] [megabytes=%zu] [runs=%d]\n", program, defaults.files,
                     defaults.megabytes, defaults.runs);
        return std::nullopt;
    }
    return size;
}

std::vector<TreeFile> PlanTree(int count, std::size_t totalBytes, std::uint32_t seed) {
    Random random(seed);
    std::vector<std::string> directories;
    // The first 8 directories are the top ones, 8 to 31 lie one level deeper and 32 to 47 two
    // levels: 35 becomes data\m35\x2.
    for (int d = 0; d < 48; ++d) {
        std::string path = kTops[d % 8];
        char part[16];
        if (d >= 8) {
            std::snprintf(part, sizeof part, "\\m%02d", d);
            path += part;
        }
        if (d >= 32) {
            std::snprintf(part, sizeof part, "\\x%d", d % 3);
            path += part;
        }
        directories.push_back(path);
    }
    std::vector<TreeFile> plan;
    std::vector<double> raw;
    double rawTotal = 0;
    for (int i = 0; i < count; ++i) {
        TreeFile file;
        const std::uint32_t pick = random.below(100);
        // Out of 100, 55 files are text, 30 binary and 15 random bytes, on average.
        file.kind = pick < 55 ? 0 : pick < 85 ? 1 : 2;
        char name[32];
        // The index makes each name unique, so two files that draw the same directory cannot
        // collide.
        std::snprintf(name, sizeof name, "\\f%04d%s", i, kExtensions[file.kind][random.below(4)]);
        file.path = directories[random.below(static_cast<std::uint32_t>(directories.size()))] + name;
        // Sizes spread evenly over the orders of magnitude, 512 bytes to 2 MB.
        raw.push_back(std::exp(std::log(512.0) + random.unit() * (std::log(2097152.0) - std::log(512.0))));
        // Only the proportions of the raw sizes count; the sum is needed to scale them to the
        // total below.
        rawTotal += raw.back();
        plan.push_back(file);
    }
    std::size_t planned = 0;
    for (int i = 0; i < count; ++i) {
        // Scaling rounds down, and the last file takes whatever is left, so the sizes add up to
        // totalBytes exactly. Raw sizes 1000 and 3000 with a total of 100 give 25 and 75. The
        // scaled sizes may fall outside the raw range.
        plan[i].size = i + 1 < count ? static_cast<std::size_t>(raw[i] * static_cast<double>(totalBytes) / rawTotal)
                                     : totalBytes - planned;
        planned += plan[i].size;
    }
    return plan;
}

std::string FileContent(const TreeFile& file, std::uint32_t seed, int index) {
    // Each file has its own generator, so its bytes depend on seed, index, kind and size but not
    // on the other files. The + 1 keeps file 0 from starting with the bare seed, which would
    // repeat the sequence PlanTree draws from.
    Random random(seed ^ (static_cast<std::uint32_t>(index + 1) * 2654435761u));
    std::string out;
    // BinaryContent adds whole blocks and can pass the size by up to 63 bytes before it cuts back.
    out.reserve(file.size + 64);
    if (file.kind == 0) {
        TextContent(random, out, file.size);
    } else if (file.kind == 1) {
        BinaryContent(random, out, file.size);
    } else {
        RandomContent(random, out, file.size);
    }
    return out;
}

bool WriteTree(const std::string& root, const std::vector<TreeFile>& plan, std::uint32_t seed) {
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const fs::path path = fs::path(root) / plan[i].path;
        std::error_code error;
        // The error is not looked at here: without the directory the file cannot be opened, and
        // the stream test below returns false.
        fs::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The index is the file's place in the plan, so reordering a plan changes the contents of
        // its files.
        const std::string content = FileContent(plan[i], seed, static_cast<int>(i));
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) return false;
    }
    return true;
}

std::optional<std::vector<TreeFile>> PutDownTree(const std::string& scratch, const BenchSize& size, const char* program) {
    // The shift turns megabytes into bytes: 100 becomes 104857600.
    std::vector<TreeFile> plan = PlanTree(size.files, size.megabytes << 20, kTreeSeed);
    if (!WriteTree(scratch + "\\tree", plan, kTreeSeed)) {
        std::fprintf(stderr, "%s: cannot write the tree in %s\n", program, scratch.c_str());
        return std::nullopt;
    }
    return plan;
}

Listing ListTree(const std::string& root) {
    Listing listing;
    std::error_code error;
    const fs::path base(root);
    // The error code overloads end the walk instead of throwing. A root that does not exist gives
    // an empty listing, and a failure on the way gives a partial one, which then shows up as
    // missing files.
    for (fs::recursive_directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        // Directories are left out, so an empty one makes no difference in a comparison.
        if (!it->is_regular_file()) continue;
        // Relative and lower-case, so that trees under different roots match and a changed case in
        // a name does not count as a difference.
        listing[Lower(fs::relative(it->path(), base).string())] = it->file_size();
    }
    return listing;
}

Listing PlanListing(const std::vector<TreeFile>& plan) {
    Listing listing;
    // The keys must go through Lower just as in ListTree, or the files would seem missing.
    for (const TreeFile& file : plan) listing[Lower(file.path)] = file.size;
    return listing;
}

std::string Describe(const Listing& listing) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : listing) bytes += entry.second;
    return std::to_string(listing.size()) + " files, " + std::to_string(bytes) + " bytes";
}

// Missing files and wrong sizes are looked for first, extra files only when all expected ones are
// right; an empty string means that the listings are equal. If only the second listing has b.txt,
// the answer is "b.txt is extra".
std::string FirstDifference(const Listing& expected, const Listing& found) {
    for (const auto& [path, size] : expected) {
        const auto it = found.find(path);
        if (it == found.end()) return path + " is missing";
        if (it->second != size)
            return path + " has " + std::to_string(it->second) + " bytes, not " + std::to_string(size);
    }
    for (const auto& entry : found)
        if (!expected.count(entry.first)) return entry.first + " is extra";
    return std::string();
}

}  // namespace pellam::bench
