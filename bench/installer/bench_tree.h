#pragma once
// The installation both installers put down in the benchmarks: a tree of
// files in nested directories with sizes spread as a product's are (many
// small, a few large) and three kinds of content (source-like text,
// executable-like binaries, already-compressed data), all made from a seed
// so that every run installs the same bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellam::bench {

struct TreeFile {
    std::string path;  // relative, with backslashes
    std::size_t size = 0;
    int kind = 0;  // 0 text, 1 binary, 2 compressed
};

// Every benchmark's tree is made from this seed.
constexpr std::uint32_t kTreeSeed = 20261221;

// A benchmark's command line: [files] [megabytes] [runs].
struct BenchSize {
    int files;
    std::size_t megabytes;
    int runs;
};
// The command line's values, `defaults` for those it leaves out; nullopt,
// with the usage on stderr, when one is not a positive number.
std::optional<BenchSize> ReadBenchSize(int argc, char** argv, const char* program, const BenchSize& defaults);

// `count` files of `totalBytes` together.
std::vector<TreeFile> PlanTree(int count, std::size_t totalBytes, std::uint32_t seed);

// The content of file `index` of a plan.
std::string FileContent(const TreeFile& file, std::uint32_t seed, int index);

// Writes the files below `root`; false when one cannot be written.
bool WriteTree(const std::string& root, const std::vector<TreeFile>& plan, std::uint32_t seed);

// The tree of `size` from kTreeSeed, planned and written below
// `scratch`\tree; nullopt, said on stderr, when it cannot be written.
std::optional<std::vector<TreeFile>> PutDownTree(const std::string& scratch, const BenchSize& size, const char* program);

// What lies below a directory: relative path (lower case, backslashes) to size.
using Listing = std::map<std::string, std::uintmax_t>;
Listing ListTree(const std::string& root);
Listing PlanListing(const std::vector<TreeFile>& plan);

// "N files, B bytes" of a listing, and the first difference between two.
std::string Describe(const Listing& listing);
std::string FirstDifference(const Listing& expected, const Listing& found);

}  // namespace pellam::bench
