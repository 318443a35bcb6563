// The unpacking library through its entries, with streams from its packing
// side: round trips, and damaged or misused streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "companions/cvunpack/cvpack.h"
#include "companions/cvunpack/cvunpack.h"
#include "tests/installer_media/media_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// What the input callback reads from (the entries take a plain function).
struct Input {
    // Not owned: the vector must outlive the open stream, since each callback reads through this
    // pointer.
    const Bytes* data = nullptr;
    std::size_t position = 0;
    int piece = 1 << 30;  // most bytes handed out per call
    int failAt = -1;      // position at which the callback reports an error
};
// Shared by the callback and the tests, because the callback takes no context argument. It has to
// be assigned anew before each open that will be read, or the next stream starts at the old
// position.
Input g_input;

// Hands out the smallest of the requested size, the piece limit and what is left, so at the end of
// the data it returns 0. With failAt set, the byte at that position is never delivered.
int ReadInput(unsigned char* buffer, int size) {
    if (g_input.failAt >= 0 && g_input.position >= static_cast<std::size_t>(g_input.failAt)) return -1;
    std::size_t n = std::min({static_cast<std::size_t>(size), static_cast<std::size_t>(g_input.piece),
                              g_input.data->size() - g_input.position});
    // Stops the piece exactly at failAt, so a large piece cannot jump over the failure. With
    // failAt 1000 and pieces of 512, calls asking for at least that much deliver 512, then 488,
    // then -1. The subtraction cannot wrap, because the check above has already returned for
    // positions at or past failAt.
    if (g_input.failAt >= 0) n = std::min(n, static_cast<std::size_t>(g_input.failAt) - g_input.position);
    std::copy_n(g_input.data->begin() + static_cast<std::ptrdiff_t>(g_input.position), n, buffer);
    g_input.position += n;
    return static_cast<int>(n);
}

struct Unpacked {
    bool ok = false;
    int error = 0;
    Bytes data;
};

// Opens, reads in pieces of `readSize` until 0 or -1, closes.
Unpacked Unpack(const Bytes& stream, int readSize = 50000, int inputPiece = 1 << 30, int failAt = -1) {
    g_input = Input{&stream, 0, inputPiece, failAt};
    Unpacked result;
    EXPECT_EQ(CvUnpOpen(&ReadInput, CVUNP_MODE_UNPACK), 0);
    Bytes buffer(static_cast<std::size_t>(readSize));
    for (;;) {
        const int n = CvUnpRead(buffer.data(), readSize);
        if (n < 0) {
            // The code is taken at the first failure, before the repeated read below, so the
            // result reports what first stopped the stream.
            result.error = CvUnpGetError();
            EXPECT_EQ(CvUnpRead(buffer.data(), readSize), -1);  // the error stays
            break;
        }
        if (n == 0) {
            result.ok = true;
            break;
        }
        // Only the first n bytes belong to this read; the rest of the buffer may still hold bytes
        // of an earlier one.
        result.data.insert(result.data.end(), buffer.begin(), buffer.begin() + n);
    }
    EXPECT_EQ(CvUnpClose(), 0);
    return result;
}

// Repetitive, so it compresses, but the line numbers make every line different, so lost or
// repeated pieces change the result. The loop overshoots by up to a line and the resize cuts it
// back to exactly `size` bytes.
Bytes Text(std::size_t size) {
    Bytes bytes;
    bytes.reserve(size);
    for (unsigned line = 0; bytes.size() < size; ++line) {
        const std::string text = "line " + std::to_string(line) + ": the quick brown fox\r\n";
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    bytes.resize(size);
    return bytes;
}

Bytes Random(std::size_t size, unsigned seed) {
    const std::string pattern = pellam::test::Pattern(size, seed);
    return Bytes(pattern.begin(), pattern.end());
}

TEST(CvUnpack, RoundTrips) {
    struct Case {
        const char* what;
        Bytes data;
        int readSize;
        int inputPiece;
    };
    // The sizes set both sides of the buffering apart: one-byte reads from one-byte input put a
    // call boundary at every position, while 3000000 bytes in reads of 1048576 need at least three
    // reads from input offered whole.
    const Case cases[] = {
        {"empty", {}, 100, 1 << 30},
        {"one byte", {0x5A}, 1, 1},
        {"text read a byte at a time from single input bytes", Text(20000), 1, 1},
        {"text in large reads", Text(3000000), 1 << 20, 1 << 30},
        {"incompressible", Random(700000, 3), 65536, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes stream = cvunpack::PackBytes(c.data.data(), c.data.size());
        const Unpacked back = Unpack(stream, c.readSize, c.inputPiece);
        EXPECT_TRUE(back.ok) << back.error;
        EXPECT_TRUE(back.data == c.data);
    }
}

TEST(CvUnpack, AHundredMegabytesRoundTripThroughThePackerInPieces) {
    const Bytes text = Text(1 << 20);
    Bytes stream;
    cvunpack::Packer packer([&stream](const unsigned char* p, std::size_t n) {
        stream.insert(stream.end(), p, p + n);
        return true;
    }, 1);
    // Makes 100 * 1048576 = 104857600 unpacked bytes. Only one copy of the text is held in memory,
    // and the output is later compared one copy at a time.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(packer.write(text.data(), text.size()));
    }
    ASSERT_TRUE(packer.finish());
    EXPECT_EQ(packer.unpackedSize(), 100u * text.size());
    EXPECT_EQ(packer.packedSize(), stream.size());

    g_input = Input{&stream, 0, 1 << 30, -1};
    ASSERT_EQ(CvUnpOpen(&ReadInput, CVUNP_MODE_UNPACK), 0);
    Bytes buffer(text.size());
    std::size_t total = 0;
    bool same = true;
    for (;;) {
        // Exactly one copy of the text per full read: any shift shows.
        int filled = 0;
        int n = 0;
        // A read may return fewer bytes than asked for, so the buffer is filled over several
        // calls. Once it is full the size test stops the loop before another read, leaving n
        // positive; otherwise n ends as 0 at the end of the stream or negative on an error, which
        // the assertion below tells apart.
        while (filled < static_cast<int>(buffer.size()) &&
               (n = CvUnpRead(buffer.data() + filled, static_cast<int>(buffer.size()) - filled)) > 0) {
            filled += n;
        }
        ASSERT_GE(n, 0) << CvUnpGetError();
        total += static_cast<std::size_t>(filled);
        // A pass that gets nothing is the end: a correct stream gives 100 full passes and then
        // this empty one. A partly filled last pass goes on to the comparison and fails it by its
        // length.
        if (filled == 0) break;
        same = same && filled == static_cast<int>(text.size()) && buffer == text;
    }
    EXPECT_EQ(CvUnpClose(), 0);
    EXPECT_TRUE(same);
    EXPECT_EQ(total, 100u * text.size());
}

TEST(CvUnpack, DamagedStreamsGiveMinusOneAndTheirErrorCode) {
    const Bytes data = Text(10000);
    const Bytes good = cvunpack::PackBytes(data.data(), data.size());
    auto changed = [&good](std::size_t at, unsigned char value) {
        Bytes bad = good;
        bad[at] = value;
        return bad;
    };
    Bytes longer = good;
    longer.push_back(0);
    Bytes wrongSize = good;
    // Flips one bit in the last of the four size bytes that close the stream. The compressed data
    // and its checksum stay intact, so only the size comparison can object.
    wrongSize[wrongSize.size() - 1] ^= 0x01;
    const Bytes packedEmpty = cvunpack::PackBytes(nullptr, 0);
    struct Case {
        const char* what;
        Bytes stream;
        int error;
    };
    // The offsets follow the stream's layout: four leading bytes, the zlib data from offset 4 with
    // its checksum at its end, then four bytes of size. So size() - 5 is the last checksum byte,
    // and dropping four bytes removes just the size. Inverting a byte with ~ guarantees that it
    // really changes, whatever the packer wrote there.
    const Case cases[] = {
        {"no input at all", {}, CVUNP_E_TRUNCATED},
        {"not a stream", {'P', 'K', 3, 4, 0, 0, 0, 0}, CVUNP_E_FORMAT},
        {"zlib header broken", changed(4, 0x00), CVUNP_E_DAMAGED},
        {"deflate data broken", changed(good.size() / 2, static_cast<unsigned char>(~good[good.size() / 2])),
         CVUNP_E_DAMAGED},
        {"checksum broken", changed(good.size() - 5, static_cast<unsigned char>(~good[good.size() - 5])),
         CVUNP_E_DAMAGED},
        {"size trailer wrong", wrongSize, CVUNP_E_SIZE},
        {"trailing byte", longer, CVUNP_E_TRAILING},
        {"trailer missing", Bytes(good.begin(), good.end() - 4), CVUNP_E_TRUNCATED},
        {"empty stream cut in its trailer", Bytes(packedEmpty.begin(), packedEmpty.end() - 1), CVUNP_E_TRUNCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Unpacked back = Unpack(c.stream);
        EXPECT_FALSE(back.ok);
        EXPECT_EQ(back.error, c.error);
    }
}

TEST(CvUnpack, EveryCutOfAStreamFailsCleanly) {
    const Bytes data = Text(3000);
    const Bytes good = cvunpack::PackBytes(data.data(), data.size());
    // Runs from no bytes to all but the last one; the full length is left out because it unpacks
    // correctly. Some output may arrive before the error, so only the final result is judged.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        const Unpacked back = Unpack(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), 700, 97);
        ASSERT_FALSE(back.ok) << cut;
        ASSERT_TRUE(back.error == CVUNP_E_TRUNCATED || back.error == CVUNP_E_DAMAGED) << cut << " " << back.error;
    }
}

TEST(CvUnpack, AnInputErrorIsTheLibrarysInputError) {
    const Bytes data = Text(100000);
    const Bytes good = cvunpack::PackBytes(data.data(), data.size());
    // The positions fall before the first byte, inside the four leading bytes, in the compressed
    // data, inside the size trailer and after the last byte. In the last case the whole stream has
    // been delivered, and the error comes when the library asks for more to rule out trailing
    // bytes.
    for (int at : {0, 2, 1000, static_cast<int>(good.size()) - 2, static_cast<int>(good.size())}) {
        SCOPED_TRACE(at);
        const Unpacked back = Unpack(good, 4096, 512, at);
        EXPECT_FALSE(back.ok);
        EXPECT_EQ(back.error, CVUNP_E_INPUT);
    }
}

TEST(CvUnpack, MisuseIsRefusedWithoutDisturbingTheOpenStream) {
    unsigned char byte = 0;
    // Needs no stream to be open, so every earlier test in the process must have closed its own.
    EXPECT_EQ(CvUnpRead(&byte, 1), -1);
    EXPECT_EQ(CvUnpGetError(), CVUNP_E_NOT_OPEN);
    EXPECT_EQ(CvUnpClose(), -1);
    EXPECT_EQ(CvUnpOpen(nullptr, CVUNP_MODE_UNPACK), -1);
    EXPECT_EQ(CvUnpGetError(), CVUNP_E_ARGUMENT);
    EXPECT_EQ(CvUnpOpen(&ReadInput, 1), -1);
    EXPECT_EQ(CvUnpGetError(), CVUNP_E_MODE);

    const Bytes data = {'a', 'b', 'c'};
    const Bytes stream = cvunpack::PackBytes(data.data(), data.size());
    g_input = Input{&stream, 0, 1 << 30, -1};
    ASSERT_EQ(CvUnpOpen(&ReadInput, CVUNP_MODE_UNPACK), 0);
    // A successful open clears the code left by the refused one before it.
    EXPECT_EQ(CvUnpGetError(), CVUNP_OK);
    EXPECT_EQ(CvUnpOpen(&ReadInput, CVUNP_MODE_UNPACK), -1);
    EXPECT_EQ(CvUnpGetError(), CVUNP_E_BUSY);
    unsigned char out[8];
    // A zero-size read returns 0 without being the end of the stream: the next read still delivers
    // the three bytes. These reads also show that the refused second open left the stream usable.
    EXPECT_EQ(CvUnpRead(out, 0), 0);
    EXPECT_EQ(CvUnpRead(out, sizeof out), 3);
    EXPECT_EQ(CvUnpRead(out, sizeof out), 0);
    EXPECT_EQ(CvUnpClose(), 0);

    // The first pass used up the input, so it is rewound before the stream is opened again.
    g_input = Input{&stream, 0, 1 << 30, -1};
    ASSERT_EQ(CvUnpOpen(&ReadInput, CVUNP_MODE_UNPACK), 0);
    EXPECT_EQ(CvUnpRead(out, -1), -1);
    EXPECT_EQ(CvUnpGetError(), CVUNP_E_ARGUMENT);
    // Unlike the zero-size read, a negative size puts the open stream into a lasting error, so
    // even this valid read fails. Closing still succeeds.
    EXPECT_EQ(CvUnpRead(out, sizeof out), -1);
    EXPECT_EQ(CvUnpClose(), 0);
    EXPECT_EQ(CvUnpGetError(), CVUNP_E_ARGUMENT);  // survives the close

    void* block = CvUnpAlloc(100);
    ASSERT_NE(block, nullptr);
    CvUnpFree(block);
}

}  // namespace
