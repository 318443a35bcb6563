// Unpacking through the library's entries, from memory, from packages across
// disks and from stand-alone compressed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "companions/cvunpack/cvpack.h"
#include "companions/cvunpack/cvunpack.h"
#include "core/installer/media/file_source.h"
#include "core/installer/media/size_trailer.h"
#include "tests/installer_media/media_fixture.h"
#include "tests/installer_media/unpack_entries.h"

namespace pellam::installer {
namespace {

using test::MediaDisks;
using test::Pattern;
using test::TestUnpackEntries;

// Serves a string as compressed input. With 10 bytes left and a `size` of 4, the calls give 4, 4,
// 2 and then 0, which stands for the end of the input.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    int read(unsigned char* buffer, int size) override {
        // position_ never passes bytes_.size(), so this unsigned subtraction cannot wrap round.
        const std::size_t n = std::min(static_cast<std::size_t>(size), bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<int>(n);
    }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

std::string Packed(const std::string& data) {
    const auto stream = cvunpack::PackBytes(data.data(), data.size());
    return std::string(stream.begin(), stream.end());
}

// Numbered lines, no two alike but highly compressible. The loop overshoots and resize cuts the
// last line, so the length is exactly `size`.
std::string Text(std::size_t size) {
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i) text += "entry " + std::to_string(i) + " of the package\n";
    text.resize(size);
    return text;
}

// Everything the reader delivers; `ok` false when a read answered -1.
std::string UnpackAll(UnpackingReader& reader, bool& ok, int piece = 8192) {
    // `ok` turns true only when a read answers 0. On an error the bytes delivered before it are
    // still returned, so callers can check them too.
    std::string out;
    std::string buffer(static_cast<std::size_t>(piece), '\0');
    ok = false;
    for (;;) {
        const int n = reader.read(reinterpret_cast<unsigned char*>(&buffer[0]), piece);
        if (n < 0) return out;
        if (n == 0) break;
        out.append(buffer, 0, static_cast<std::size_t>(n));
    }
    ok = true;
    return out;
}

TEST(UnpackingReader, RoundTripsThroughTheLibrarysEntries) {
    const std::string cases[] = {"", "x", Text(300000), Pattern(200000, 9)};
    for (const std::string& data : cases) {
        SCOPED_TRACE(data.size());
        MemorySource source(Packed(data));
        UnpackingReader reader(TestUnpackEntries(), source);
        ASSERT_TRUE(reader.open());
        bool ok = false;
        // Data under 10 bytes is read one byte a call; the rest in pieces of 65536, so 300000
        // bytes need at least five reads. Comparing with == inside EXPECT_TRUE keeps a failure
        // from printing the whole contents.
        EXPECT_TRUE(UnpackAll(reader, ok, data.size() < 10 ? 1 : 65536) == data);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(reader.close());
    }
}

TEST(UnpackingReader, ACompressedEntryOverTwoDisksUnpacksByteForByte) {
    test::ScratchDirectory scratch;
    MediaDisks disks(scratch.path());
    const std::string data = Text(400000) + Pattern(100000, 4);
    const std::string stream = Packed(data);
    // A third of the stream goes on the first disk and the rest on the second, so the disk change
    // falls in the middle of the compressed data.
    const std::size_t split = stream.size() / 3;
    disks.write(0, "SETUP.exe", "MZ-bootstrap" + stream.substr(0, split));
    disks.write(1, "SETUP.001", stream.substr(split));

    // The entry starts at offset 12, just behind the 12 characters of "MZ-bootstrap". The size
    // given is that of the whole stream, not of the part on the first disk.
    PackageReader package(disks, "SETUP.exe", 1, 0, 2, 12, static_cast<std::int32_t>(stream.size()));
    ASSERT_TRUE(package.open());
    UnpackingReader reader(TestUnpackEntries(), package);
    ASSERT_TRUE(reader.open());
    bool ok = false;
    EXPECT_TRUE(UnpackAll(reader, ok) == data);
    EXPECT_TRUE(ok);
    EXPECT_EQ(package.status(), PackageReader::kDelivered);
    EXPECT_TRUE(reader.close());
}

TEST(UnpackingReader, AStandAloneCompressedFileGivesItsSizeFromItsTrailer) {
    test::ScratchDirectory scratch;
    const std::string data = Text(123457);
    const std::string path = scratch.file(StandAloneFileName("notes.txt", true));
    // Nothing is appended to the packed bytes here, so the trailer read below is the one PackBytes
    // itself wrote.
    ASSERT_TRUE(test::WriteWholeFile(path, Packed(data)));
    std::uint32_t size = 0;
    ASSERT_TRUE(ReadSizeTrailer(path, size));
    EXPECT_EQ(size, data.size());

    FileSource file;
    ASSERT_TRUE(file.open(path));
    UnpackingReader reader(TestUnpackEntries(), file);
    ASSERT_TRUE(reader.open());
    bool ok = false;
    EXPECT_TRUE(UnpackAll(reader, ok) == data);
    EXPECT_TRUE(ok);

    // Three bytes cannot hold a trailer, and a missing file cannot be read. Both must answer false
    // instead of passing off a size.
    ASSERT_TRUE(test::WriteWholeFile(scratch.file("short"), "abc"));
    EXPECT_FALSE(ReadSizeTrailer(scratch.file("short"), size));
    EXPECT_FALSE(ReadSizeTrailer(scratch.file("missing"), size));
}

// A stream that unpacks to more or fewer bytes than its entry promised is a
// read error, and no byte past the promise is delivered.
TEST(UnpackingReader, AStreamLongerOrShorterThanPromisedIsAReadError) {
    const std::string data = Text(100000);
    const struct {
        const char* name;
        std::int64_t promised;
        // The stream always unpacks to 100000 bytes. A promise of 99999 is broken by one byte too
        // many, 100001 by an end one byte early. A promise of 0 is a real promise, not a sign that
        // the length is unknown.
        bool ok;
    } cases[] = {{"exact", 100000, true}, {"longer", 99999, false}, {"shorter", 100001, false}, {"empty", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(Packed(data));
        UnpackingReader reader(TestUnpackEntries(), source, c.promised);
        ASSERT_TRUE(reader.open());
        bool ok = false;
        const std::string out = UnpackAll(reader, ok, 4096);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(reader.lengthMismatch(), !c.ok);
        EXPECT_LE(static_cast<std::int64_t>(out.size()), c.promised);
        // Whatever was delivered before the error must be an unchanged beginning of the data.
        EXPECT_TRUE(data.compare(0, out.size(), out) == 0);
        // The entries keep one stream open at a time, so this one is closed before the next case
        // opens its own.
        reader.close();
    }
}

TEST(UnpackingReader, DamagedDataAndFailingInputAreReadErrors) {
    std::string stream = Packed(Text(50000));
    // Inverting all the bits changes the byte whatever its value was. The middle of the stream is
    // used so that open still succeeds and the damage shows up while reading.
    stream[stream.size() / 2] = static_cast<char>(~stream[stream.size() / 2]);
    MemorySource damaged(stream);
    UnpackingReader reader(TestUnpackEntries(), damaged);
    ASSERT_TRUE(reader.open());
    bool ok = true;
    UnpackAll(reader, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reader.libraryError(), CVUNP_E_DAMAGED);
    EXPECT_TRUE(reader.close());

    // The package's second part is missing and the disk does not come.
    test::ScratchDirectory scratch;
    MediaDisks disks(scratch.path());
    const std::string good = Packed(Text(100000));
    // Only 100 bytes are on the first disk while the package is told the full size, so reading
    // must ask for disk 1, and that switch is set to fail.
    disks.write(0, "SETUP.exe", good.substr(0, 100));
    disks.switchWorks = false;
    PackageReader package(disks, "SETUP.exe", 1, 0, 2, 0, static_cast<std::int32_t>(good.size()));
    ASSERT_TRUE(package.open());
    UnpackingReader cut(TestUnpackEntries(), package);
    ASSERT_TRUE(cut.open());
    UnpackAll(cut, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(cut.libraryError(), CVUNP_E_INPUT);
    // The disk is asked for once; the failed switch is not tried again behind the caller's back.
    EXPECT_EQ(disks.requests, (std::vector<int>{1}));
}

// The read and close entries take no handle, so the open stream is state of the library itself. A
// second open must be refused without disturbing the first stream, which still delivers all its
// data, and the refused reader can open once the first has closed.
TEST(UnpackingReader, OnlyOneCompressedStreamIsOpenAtATime) {
    MemorySource first(Packed("first")), second(Packed("second"));
    UnpackingReader a(TestUnpackEntries(), first);
    UnpackingReader b(TestUnpackEntries(), second);
    ASSERT_TRUE(a.open());
    EXPECT_FALSE(b.open());
    bool ok = false;
    EXPECT_EQ(UnpackAll(a, ok), "first");
    EXPECT_TRUE(a.close());
    ASSERT_TRUE(b.open());
    EXPECT_EQ(UnpackAll(b, ok), "second");
    EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace pellam::installer
