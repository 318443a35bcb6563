// Reading an entry's bytes out of the packages, across disk boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "installer/check/check.h"
#include "media_fixture.h"

namespace pellam::installer {
namespace {

using test::MediaDisks;
using test::Pattern;
using test::ReadAllBytes;

class PackageReaderTest : public ::testing::Test {
protected:
    PackageReaderTest() : disks(scratch.path()) {}
    PackageReader reader(int diskIndex, int parts, std::int32_t offset, std::int32_t count,
                         std::int32_t mode = 1, const std::string& name = "") {
        const std::string first = name.empty() ? PackageFileName("SETUP", diskIndex) : name;
        return PackageReader(disks, first, mode, diskIndex, parts, offset, count);
    }

    test::ScratchDirectory scratch;
    MediaDisks disks;
};

TEST_F(PackageReaderTest, AnEntryOverThreeDisksReadsBackByteForByte) {
    // The bootstrap program, then the data, which fills disks 0 and 1 and
    // ends in disk 2's package before another entry's bytes.
    const std::string bootstrap = Pattern(5000, 1);
    const std::string data = Pattern(3 * PackageReader::kBlockSize + 777, 2);
    const std::size_t first = PackageReader::kBlockSize + 10;
    const std::size_t second = PackageReader::kBlockSize - 3;
    disks.write(0, "SETUP.exe", bootstrap + data.substr(0, first));
    disks.write(1, "SETUP.001", data.substr(first, second));
    disks.write(2, "SETUP.002", data.substr(first + second) + "next entry");

    PackageReader r = reader(0, 3, 5000, static_cast<std::int32_t>(data.size()));
    ASSERT_TRUE(r.open());
    EXPECT_EQ(r.status(), PackageReader::kOpen);
    std::string back;
    // Single bytes and blocks of odd sizes, mixed.
    std::vector<unsigned char> block(40000);
    while (true) {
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
    EXPECT_EQ(disks.requests, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.read(block.data(), 10), 0);

    // Opened again, it starts over on the first disk.
    ASSERT_TRUE(r.open());
    EXPECT_EQ(r.part(), 0);
    EXPECT_TRUE(ReadAllBytes(r) == data);
}

TEST_F(PackageReaderTest, APartEndingNearItsDiskEndContinuesAtTheNextDisksFirstByte) {
    disks.write(1, "SETUP.001", std::string(990, 'x') + "0123456789");
    disks.write(2, "SETUP.002", "abcdefgh-and-the-rest");
    disks.current = 1;
    PackageReader r = reader(1, 2, 990, 18);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(ReadAllBytes(r), "0123456789abcdefgh");
    EXPECT_EQ(r.status(), PackageReader::kDelivered);
    EXPECT_EQ(disks.requests, (std::vector<int>{2}));
}

TEST_F(PackageReaderTest, AMissingSecondPartAsksForItsDiskOnceAndFailsWhenTheSwitchFails) {
    disks.write(1, "SETUP.001", "0123456789");
    disks.current = 1;
    disks.switchWorks = false;
    PackageReader r = reader(1, 2, 5, 10);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(ReadAllBytes(r), "56789");
    EXPECT_EQ(r.status(), PackageReader::kFailed);
    EXPECT_EQ(disks.requests, (std::vector<int>{2}));
    EXPECT_EQ(r.fault(), MediaFault::kPartAbsent);
    EXPECT_EQ(r.faultPath(), JoinPath(disks.directory(1), "SETUP.002"));
    unsigned char byte;
    EXPECT_EQ(r.read(&byte, 1), -1);
}

TEST_F(PackageReaderTest, ASwitchThatNeverBringsThePartStopsAskingAndFails) {
    disks.write(0, "SETUP.exe", "0123");
    PackageReader r = reader(0, 2, 0, 8);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(ReadAllBytes(r), "0123");
    EXPECT_EQ(r.status(), PackageReader::kFailed);
    EXPECT_EQ(disks.requests, std::vector<int>(PackageReader::kDiskRequestLimit, 1));
    EXPECT_EQ(r.fault(), MediaFault::kPartAbsent);
    EXPECT_EQ(r.faultPath(), JoinPath(disks.directory(1), "SETUP.001"));
}

TEST_F(PackageReaderTest, TheFirstPartMissingAsksForTheEntrysFirstDisk) {
    disks.write(2, "SETUP.002", "hello");
    PackageReader r = reader(2, 1, 1, 4);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(disks.requests, (std::vector<int>{2}));
    EXPECT_EQ(ReadAllBytes(r), "ello");

    disks.switchWorks = false;
    disks.requests.clear();
    PackageReader missing = reader(3, 1, 0, 4);
    EXPECT_FALSE(missing.open());
    EXPECT_EQ(missing.status(), PackageReader::kFailed);
    EXPECT_EQ(disks.requests, (std::vector<int>{3}));
}

TEST_F(PackageReaderTest, DataEndingBeforeItsLastPartIsAShortPartNotAnInternalError) {
    // One part expected, but the package holds fewer bytes than the entry:
    // a medium cut short, which the installer names, not a failed check.
    test::ScratchDirectory checks;
    SetCheckDiagnosticsFile(checks.file("checks.txt"));
    disks.write(0, "SETUP.exe", "short");
    PackageReader r = reader(0, 1, 2, 10);
    ASSERT_TRUE(r.open());
    EXPECT_EQ(ReadAllBytes(r), "ort");
    SetCheckDiagnosticsFile("");
    EXPECT_EQ(r.status(), PackageReader::kFailed);
    EXPECT_EQ(r.fault(), MediaFault::kPartShort);
    EXPECT_EQ(r.faultPath(), JoinPath(disks.directory(0), "SETUP.exe"));
    EXPECT_TRUE(disks.requests.empty());
    EXPECT_FALSE(std::filesystem::exists(checks.file("checks.txt")));
    // Opened again, the pass starts without the old fault.
    disks.write(0, "SETUP.exe", "long enough now");
    ASSERT_TRUE(r.open());
    EXPECT_EQ(r.fault(), MediaFault::kNone);
    EXPECT_EQ(ReadAllBytes(r), "ng enough ");
}

TEST_F(PackageReaderTest, AnOffsetPastThePackagesEndIsAFailureNotTheNextPart) {
    disks.write(0, "SETUP.exe", "abc");
    disks.write(1, "SETUP.001", "defgh");
    PackageReader r = reader(0, 2, 4, 2);
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.status(), PackageReader::kFailed);
    EXPECT_EQ(r.fault(), MediaFault::kPartShort);
    // The offset may be the end itself: the data starts on the next disk.
    PackageReader atEnd = reader(0, 2, 3, 2);
    ASSERT_TRUE(atEnd.open());
    EXPECT_EQ(ReadAllBytes(atEnd), "de");
}

TEST_F(PackageReaderTest, StandAloneFilesAreReadUnderTheirDiskNamesWithPartsNumberedFromOne) {
    disks.write(0, "readme.tx_", "first-");
    disks.write(1, "readme.001", "second-");
    disks.write(2, "readme.002", "third");
    PackageReader r = reader(0, 3, 0, 18, 0, StandAloneFileName("readme.txt", true));
    ASSERT_TRUE(r.open());
    EXPECT_EQ(ReadAllBytes(r), "first-second-third");
    EXPECT_EQ(r.status(), PackageReader::kDelivered);
}

TEST_F(PackageReaderTest, EmptyEntriesAndClosedReaders) {
    disks.write(0, "SETUP.exe", "abc");
    PackageReader empty = reader(0, 1, 3, 0);
    EXPECT_EQ(empty.status(), PackageReader::kClosed);
    EXPECT_EQ(empty.readByte(), -1);
    ASSERT_TRUE(empty.open());
    EXPECT_EQ(empty.status(), PackageReader::kDelivered);
    EXPECT_EQ(empty.readByte(), -1);
    empty.close();
    EXPECT_EQ(empty.status(), PackageReader::kClosed);

    PackageReader noParts = reader(0, 0, 0, 1);
    EXPECT_FALSE(noParts.open());
    EXPECT_EQ(noParts.status(), PackageReader::kFailed);
}

}  // namespace
}  // namespace pellam::installer
