// Reading an entry's bytes out of the packages, across disk boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/installer/check/check.h"
#include "tests/installer_media/media_fixture.h"

namespace pellam::installer {
namespace {

using test::MediaDisks;
using test::Pattern;
using test::ReadAllBytes;

// Every case runs with a part of the reader's own and with the disks' held
// part, which the entries share.
class PackageReaderTest : public ::testing::TestWithParam<bool> {
protected:
    // The disks are given the scratch directory's path, so scratch is declared before them. Taking
    // the address of held is fine here, because the body runs after all members are constructed.
    PackageReaderTest() : disks(scratch.path()) {
        if (GetParam()) disks.held = &held;
    }
    // Makes a reader for one entry. The offset counts within the first part alone, while count is
    // the whole entry over all its parts. Mode 1 reads from packages and mode 0 a stand-alone
    // file, for which the name must be given.
    PackageReader reader(int diskIndex, int parts, std::int32_t offset, std::int32_t count,
                         std::int32_t mode = 1, const std::string& name = "") {
        const std::string first = name.empty() ? PackageFileName("SETUP", diskIndex) : name;
        return PackageReader(disks, first, mode, diskIndex, parts, offset, count);
    }

    test::ScratchDirectory scratch;
    MediaDisks disks;
    PackageStream held;
};

TEST_P(PackageReaderTest, AnEntryOverThreeDisksReadsBackByteForByte) {
    // The bootstrap program, then the data, which fills disks 0 and 1 and
    // ends in disk 2's package before another entry's bytes.
    const std::string bootstrap = Pattern(5000, 1);
    const std::string data = Pattern(3 * PackageReader::kBlockSize + 777, 2);
    // With the block size B the parts hold B + 10, B - 3 and B + 770 bytes. None ends on a block
    // boundary of the entry, so a block has to be put together from two disks.
    const std::size_t first = PackageReader::kBlockSize + 10;
    const std::size_t second = PackageReader::kBlockSize - 3;
    disks.write(0, "SETUP.exe", bootstrap + data.substr(0, first));
    disks.write(1, "SETUP.001", data.substr(first, second));
    // The bytes after the entry must not appear in the result: the entry's count ends the data,
    // not the end of the file.
    disks.write(2, "SETUP.002", data.substr(first + second) + "next entry");

    PackageReader r = reader(0, 3, 5000, static_cast<std::int32_t>(data.size()));
    ASSERT_TRUE(r.open());
    EXPECT_EQ(r.status(), PackageReader::kOpen);
    std::string back;
    // Single bytes and blocks of odd sizes, mixed.
    std::vector<unsigned char> block(40000);
    while (true) {
        // Single bytes and blocks must share one position; a byte left in a buffer by one call and
        // missed by the other would shift everything after it. The loop ends here and not at the
        // block read, which may return 0 when the single byte was the last.
        const int c = r.readByte();
        if (c < 0) break;
        back += static_cast<char>(c);
        const int n = r.read(block.data(), static_cast<int>(block.size()));
        ASSERT_GE(n, 0);
        back.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(r.status(), PackageReader::kDelivered);
    EXPECT_TRUE(back == data);
    EXPECT_EQ(r.part(), 2);
    // Disk 0 was already in place, so only the two changes are asked for.
    EXPECT_EQ(disks.requests, (std::vector<int>{1, 2}));
    // After full delivery a block read returns 0, whereas a failed reader returns -1.
    EXPECT_EQ(r.read(block.data(), 10), 0);

    // Opened again, it starts over on the first disk.
    ASSERT_TRUE(r.open());
    // The last disk is still in place at this point, so opening also has to bring back disk 0 and
    // drop what was left of the last part.
    EXPECT_EQ(r.part(), 0);
    EXPECT_TRUE(ReadAllBytes(r) == data);
}

TEST_P(PackageReaderTest, APartEndingNearItsDiskEndContinuesAtTheNextDisksFirstByte) {
    // The package has 1000 bytes and the entry starts at 990, so 10 of its 18 bytes are here and
    // the other 8, "abcdefgh", begin the next package.
    disks.write(1, "SETUP.001", std::string(990, 'x') + "0123456789");
    disks.write(2, "SETUP.002", "abcdefgh-and-the-rest");
    // The entry's own disk is put in place first; otherwise opening would ask for it and add a
    // request to the list.
    disks.current = 1;
    PackageReader r = reader(1, 2, 990, 18);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(ReadAllBytes(r), "0123456789abcdefgh");
    EXPECT_EQ(r.status(), PackageReader::kDelivered);
    EXPECT_EQ(disks.requests, (std::vector<int>{2}));
}

TEST_P(PackageReaderTest, AMissingSecondPartAsksForItsDiskOnceAndFailsWhenTheSwitchFails) {
    disks.write(1, "SETUP.001", "0123456789");
    disks.current = 1;
    disks.switchWorks = false;
    PackageReader r = reader(1, 2, 5, 10);
    ASSERT_TRUE(r.open());
    // The 5 bytes on the first disk are still delivered; the failure shows when the next part is
    // needed.
    EXPECT_EQ(ReadAllBytes(r), "56789");
    EXPECT_EQ(r.status(), PackageReader::kFailed);
    EXPECT_EQ(disks.requests, (std::vector<int>{2}));
    EXPECT_EQ(r.fault(), MediaFault::kPartAbsent);
    // The failed switch left disk 1 in place, so the path joins that disk's directory with the
    // name of the part that was wanted. In the next test the switch works, and the path names the
    // new directory.
    EXPECT_EQ(r.faultPath(), JoinPath(disks.directory(1), "SETUP.002"));
    unsigned char byte;
    EXPECT_EQ(r.read(&byte, 1), -1);
}

TEST_P(PackageReaderTest, ASwitchThatNeverBringsThePartStopsAskingAndFails) {
    disks.write(0, "SETUP.exe", "0123");
    PackageReader r = reader(0, 2, 0, 8);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(ReadAllBytes(r), "0123");
    EXPECT_EQ(r.status(), PackageReader::kFailed);
    // The switch reports success each time but the part is not there, so the reader asks again
    // until its limit. The parentheses make a list of that many requests, each for disk 1.
    EXPECT_EQ(disks.requests, std::vector<int>(PackageReader::kDiskRequestLimit, 1));
    EXPECT_EQ(r.fault(), MediaFault::kPartAbsent);
    EXPECT_EQ(r.faultPath(), JoinPath(disks.directory(1), "SETUP.001"));
}

TEST_P(PackageReaderTest, TheFirstPartMissingAsksForTheEntrysFirstDisk) {
    // Disk 0 is in place at the start, so the package is not found until opening asks for disk 2.
    disks.write(2, "SETUP.002", "hello");
    PackageReader r = reader(2, 1, 1, 4);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(disks.requests, (std::vector<int>{2}));
    EXPECT_EQ(ReadAllBytes(r), "ello");

    disks.switchWorks = false;
    disks.requests.clear();
    // Disk 3 was never written. A switch that fails is asked for once, unlike one that works
    // without bringing the file.
    PackageReader missing = reader(3, 1, 0, 4);
    EXPECT_FALSE(missing.open());
    EXPECT_EQ(missing.status(), PackageReader::kFailed);
    EXPECT_EQ(disks.requests, (std::vector<int>{3}));
}

TEST_P(PackageReaderTest, DataEndingBeforeItsLastPartIsAShortPartNotAnInternalError) {
    // One part expected, but the package holds fewer bytes than the entry:
    // a medium cut short, which the installer names, not a failed check.
    test::ScratchDirectory checks;
    // A failed check would write to this file, so its absence at the end proves that none failed.
    // It lies in a scratch directory of its own, apart from the disks.
    SetCheckDiagnosticsFile(checks.file("checks.txt"));
    disks.write(0, "SETUP.exe", "short");
    PackageReader r = reader(0, 1, 2, 10);
    ASSERT_TRUE(r.open());
    // From offset 2 "short" has 3 of the 10 bytes wanted, and those are delivered before the
    // failure.
    EXPECT_EQ(ReadAllBytes(r), "ort");
    // Reset before the checks that follow, so that later tests do not write to a file in a
    // directory that is gone.
    SetCheckDiagnosticsFile("");
    EXPECT_EQ(r.status(), PackageReader::kFailed);
    EXPECT_EQ(r.fault(), MediaFault::kPartShort);
    EXPECT_EQ(r.faultPath(), JoinPath(disks.directory(0), "SETUP.exe"));
    // The entry has one part, so there is no next disk to ask for.
    EXPECT_TRUE(disks.requests.empty());
    EXPECT_FALSE(std::filesystem::exists(checks.file("checks.txt")));
    // Opened again, the pass starts without the old fault.
    disks.write(0, "SETUP.exe", "long enough now");
    ASSERT_TRUE(r.open());
    EXPECT_EQ(r.fault(), MediaFault::kNone);
    // The file was replaced between the two passes. Reading the new bytes with the held part too
    // shows that the failure left no old data behind.
    EXPECT_EQ(ReadAllBytes(r), "ng enough ");
}

TEST_P(PackageReaderTest, AnOffsetPastThePackagesEndIsAFailureNotTheNextPart) {
    disks.write(0, "SETUP.exe", "abc");
    disks.write(1, "SETUP.001", "defgh");
    // Offset 4 lies past the 3 bytes of the first package. It must not be carried over as offset 1
    // of the next one, which would deliver wrong bytes without an error.
    PackageReader r = reader(0, 2, 4, 2);
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.status(), PackageReader::kFailed);
    EXPECT_EQ(r.fault(), MediaFault::kPartShort);
    // The offset may be the end itself: the data starts on the next disk.
    PackageReader atEnd = reader(0, 2, 3, 2);
    ASSERT_TRUE(atEnd.open());
    EXPECT_EQ(ReadAllBytes(atEnd), "de");
}

TEST_P(PackageReaderTest, StandAloneFilesAreReadUnderTheirDiskNamesWithPartsNumberedFromOne) {
    disks.write(0, "readme.tx_", "first-");
    disks.write(1, "readme.001", "second-");
    disks.write(2, "readme.002", "third");
    // The lengths 6, 7 and 5 make up the 18 bytes asked for. The first part has the compressed
    // file's name on disk, and its further parts are numbered from 1.
    PackageReader r = reader(0, 3, 0, 18, 0, StandAloneFileName("readme.txt", true));
    ASSERT_TRUE(r.open());
    EXPECT_EQ(ReadAllBytes(r), "first-second-third");
    EXPECT_EQ(r.status(), PackageReader::kDelivered);
}

TEST_P(PackageReaderTest, EmptyEntriesAndClosedReaders) {
    disks.write(0, "SETUP.exe", "abc");
    // Offset 3 is the package's end, which is allowed for an entry of no bytes. Opening it leads
    // straight to the delivered state, with nothing to read.
    PackageReader empty = reader(0, 1, 3, 0);
    EXPECT_EQ(empty.status(), PackageReader::kClosed);
    EXPECT_EQ(empty.readByte(), -1);
    ASSERT_TRUE(empty.open());
    EXPECT_EQ(empty.status(), PackageReader::kDelivered);
    EXPECT_EQ(empty.readByte(), -1);
    empty.close();
    EXPECT_EQ(empty.status(), PackageReader::kClosed);

    // An entry of one byte in no parts has nowhere to come from, so opening is refused.
    PackageReader noParts = reader(0, 0, 0, 1);
    EXPECT_FALSE(noParts.open());
    EXPECT_EQ(noParts.status(), PackageReader::kFailed);
}

INSTANTIATE_TEST_SUITE_P(Streams, PackageReaderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "HeldPart" : "OwnPart";
                         });

// The entries of a part read one after the other through the held part.
class HeldPartTest : public ::testing::Test {
protected:
    HeldPartTest() : disks(scratch.path()) { disks.held = &held; }
    // Reads one entry with a reader of its own, while the held part outlives the readers. Failures
    // are marked in the text returned, so that a single comparison covers both the bytes and the
    // outcome.
    std::string entry(int diskIndex, int parts, std::size_t offset, std::size_t count) {
        PackageReader r(disks, PackageFileName("SETUP", diskIndex), 1, diskIndex, parts,
                        static_cast<std::int32_t>(offset), static_cast<std::int32_t>(count));
        if (!r.open()) return "(not opened)";
        std::string back;
        std::vector<unsigned char> block(31 * 1024);
        for (int n; (n = r.read(block.data(), static_cast<int>(block.size()))) > 0;)
            back.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(n));
        // The loop stops at 0 and at -1 alike, so the status has to tell a full delivery from a
        // failure.
        if (r.status() != PackageReader::kDelivered) back += "(failed)";
        r.close();
        return back;
    }

    test::ScratchDirectory scratch;
    MediaDisks disks;
    PackageStream held;
};

TEST_F(HeldPartTest, EntriesInAnyOrderComeFromThePartOpenedOnce) {
    // Small entries around one larger than the window, read out of order.
    const std::string data = Pattern(3 * PackageStream::kWindowSize, 7);
    disks.write(0, "SETUP.exe", data);
    const std::string first = JoinPath(disks.directory(0), "SETUP.exe");
    struct Piece {
        std::size_t offset, count;
    };
    // The offsets jump back and forth, and two pieces start exactly where an earlier one ended:
    // 100 + 2000 = 2100 and 70000 + 2000 = 72000.
    const Piece pieces[] = {{70000, 2000},  {100, 2000},  {2100, 1},
                            {5000, PackageStream::kWindowSize + 999}, {72000, 30}, {0, 100}};
    for (const Piece& piece : pieces) {
        EXPECT_TRUE(entry(0, 1, piece.offset, piece.count) == data.substr(piece.offset, piece.count))
            << "offset " << piece.offset << ", " << piece.count << " bytes";
        // The reader has been closed by now, yet the part must still be open for the next entry.
        EXPECT_TRUE(held.holds(first)) << "offset " << piece.offset;
    }
    EXPECT_TRUE(disks.requests.empty());
}

TEST_F(HeldPartTest, ThePartChangesWithTheDiskAndAFailureClosesIt) {
    disks.write(0, "SETUP.exe", "0123456789");
    disks.write(1, "SETUP.001", "abcdefgh");
    // Four bytes remain from offset 6 of the first package, and the other three come from the
    // start of the next.
    EXPECT_EQ(entry(0, 2, 6, 7), "6789abc");
    EXPECT_TRUE(held.holds(JoinPath(disks.directory(1), "SETUP.001")));
    // Disk 1's next entry is read where the last one ended.
    EXPECT_EQ(entry(1, 1, 3, 4), "defg");
    // Disk 0 again: the switcher closed the part of disk 1 first.
    EXPECT_EQ(entry(0, 1, 0, 2), "01");
    // The second entry needed no request, since disk 1 was still in place and its part open.
    EXPECT_EQ(disks.requests, (std::vector<int>{1, 0}));
    EXPECT_TRUE(held.holds(JoinPath(disks.directory(0), "SETUP.exe")));

    // Data that ends before its last part: reported as ever, and the part is
    // opened afresh for the next entry.
    test::ScratchDirectory checks;
    SetCheckDiagnosticsFile(checks.file("checks.txt"));
    // Two bytes are left from offset 8 where five are wanted.
    EXPECT_EQ(entry(0, 1, 8, 5), "89(failed)");
    SetCheckDiagnosticsFile("");
    EXPECT_FALSE(held.isOpen());
    EXPECT_EQ(entry(0, 1, 1, 3), "123");
}

TEST(PackageStream, ReadsAtAnyOffsetUntilThePartEnds) {
    test::ScratchDirectory scratch;
    const std::string data = Pattern(3 * PackageStream::kWindowSize + 5, 3);
    const std::string path = scratch.file("SETUP.exe");
    test::WriteWholeFile(path, data);
    PackageStream stream;
    unsigned char byte = 0;
    // Reading before a part is open gives -1, and so does reading after close, unlike the 0
    // returned at the end of an open part.
    EXPECT_EQ(stream.read(0, &byte, 1), -1);
    EXPECT_FALSE(stream.open(scratch.file("missing.exe")));
    ASSERT_TRUE(stream.open(path));
    EXPECT_EQ(stream.size(), static_cast<long>(data.size()));

    struct Read {
        long offset;
        std::size_t size;
        std::size_t expected;  // bytes delivered
    };
    // A read may deliver fewer bytes than asked for before the part ends, so callers must loop.
    // With the window filled from offset 10, a read at 20 gets the remaining window size less 10.
    // The next row starts where that window ends, and offset 5 lies before the window then held.
    const Read reads[] = {
        {10, 100, 100},                                          // fills the window
        {20, PackageStream::kWindowSize, PackageStream::kWindowSize - 10},  // the rest of the window
        {static_cast<long>(PackageStream::kWindowSize + 10), PackageStream::kWindowSize, PackageStream::kWindowSize},
        {5, 3, 3},                                               // back into the window
        {static_cast<long>(data.size()) - 2, 10, 2},             // the part's end
        {static_cast<long>(data.size()), 10, 0},
    };
    for (const Read& read : reads) {
        std::vector<unsigned char> buffer(read.size);
        const long got = stream.read(read.offset, buffer.data(), buffer.size());
        ASSERT_EQ(got, static_cast<long>(read.expected)) << "at " << read.offset;
        // Compares only the bytes delivered; the rest of the buffer was not filled by the read.
        EXPECT_TRUE(std::string(buffer.begin(), buffer.begin() + got) == data.substr(static_cast<std::size_t>(read.offset), read.expected))
            << "at " << read.offset;
    }
    // The same path keeps the open part; close lets it go.
    EXPECT_TRUE(stream.open(path));
    EXPECT_TRUE(stream.holds(path));
    stream.close();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.read(0, &byte, 1), -1);
}

}  // namespace
}  // namespace pellam::installer
