// The distribution's checksum file "install.crc": its text, what is refused,
// its match with the install script's disk map, the CRC-32 tally, and the
// texts that name a damaged or incomplete disk.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/installer/controller/install_media.h"
#include "core/installer/media/file_checksums.h"
#include "core/installer/media/media_faults.h"

namespace pellam::installer {
namespace {

// Runs the checksum list through its life: encoded to text, parsed back, compared with a disk map,
// and finally reported in words when a medium is at fault. TwoFiles is the sample that the
// encoding, refusal and matching tests share, and MapOf turns it into a map that agrees with it,
// so a test can then spoil one thing at a time. The refused texts and the fault messages are
// tables, each run through a parameterised suite that takes its test names from the rows. The
// messages are compared word for word, so a change of wording in the code has to be made here as
// well.
FileChecksums TwoFiles() {
    FileChecksums checksums;
    // The order is installed CRC, installed size, stored CRC, stored size, name. Equal CRCs here
    // stand for a file stored as it is; the second file's differ, which MapOf takes as compressed.
    checksums.files.push_back({0x1a2b3c4d, 1234, 0x1a2b3c4d, 1234, "readme.txt"});
    // A name with blanks and a Latin-1 letter, as the distribution's code page has it.
    checksums.files.push_back({0x0f1e2d3c, 20000000, 0x99aabbcc, 812345, "caf\xe9 r\xe9sum\xe9.bin"});
    return checksums;
}

TEST(ChecksumFile, IsWrittenAsDocumentedAndReadBack) {
    const std::string text = EncodeFileChecksums(TwoFiles());
    // A CRC keeps its leading zero (0f1e2d3c, eight digits) while sizes are plain decimals. The
    // name comes last, so the blanks in it need no quoting.
    EXPECT_EQ(text,
              "CRC32 1\r\n"
              "files 2\r\n"
              "1a2b3c4d 1234 1a2b3c4d 1234 readme.txt\r\n"
              "0f1e2d3c 20000000 99aabbcc 812345 caf\xe9 r\xe9sum\xe9.bin\r\n");
    FileChecksums back;
    std::string error;
    ASSERT_TRUE(ParseFileChecksums(text, back, error)) << error;
    EXPECT_EQ(back.files, TwoFiles().files);

    // Lines ended by LF alone, and capital hexadecimal digits, read the same.
    ASSERT_TRUE(ParseFileChecksums("CRC32 1\nfiles 1\n1A2B3C4D 1234 1A2B3C4D 1234 readme.txt\n", back, error)) << error;
    // The list still held two files from the first parse, so a size of 1 also shows that parsing
    // replaces the old contents. The assertion stops the test before files[0] could be read from
    // an empty list.
    ASSERT_EQ(back.files.size(), 1u);
    EXPECT_EQ(back.files[0], TwoFiles().files[0]);

    // A distribution without files has a checksum file without lines.
    ASSERT_TRUE(ParseFileChecksums(EncodeFileChecksums(FileChecksums()), back, error)) << error;
    EXPECT_TRUE(back.files.empty());
}

// One text that must be refused, with the exact message expected. The name becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct Refused {
    const char* name;
    std::string text;
    const char* error;
};

// GoogleTest prints the parameter when it lists or fails a test; the name alone keeps the raw text
// with its line ends out of the output.
void PrintTo(const Refused& refused, std::ostream* os) { *os << refused.name; }

class RefusedChecksumFile : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedChecksumFile, NamesTheLineAndTheReason) {
    // The list starts with two files, so that the last check proves a refusal empties it. A caller
    // is never left with old or half-read entries.
    FileChecksums checksums = TwoFiles();
    std::string error;
    EXPECT_FALSE(ParseFileChecksums(GetParam().text, checksums, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_TRUE(checksums.files.empty());
}

const std::string kHead = "CRC32 1\r\nfiles 1\r\n";

const Refused kRefused[] = {
    {"Empty", "", "line 1: not a checksum file of the form \"CRC32 1\""},
    {"AnotherVersion", "CRC32 2\r\nfiles 0\r\n", "line 1: not a checksum file of the form \"CRC32 1\""},
    {"NoCount", "CRC32 1\r\n", "line 2: the number of files is missing"},
    {"CountNotANumber", "CRC32 1\r\nfiles two\r\n", "line 2: the number of files is missing"},
    {"FewerLinesThanFiles", "CRC32 1\r\nfiles 2\r\n1a2b3c4d 1 1a2b3c4d 1 a\r\n",
     "line 4: it names 2 files but has 1"},
    {"MoreLinesThanFiles", kHead + "1a2b3c4d 1 1a2b3c4d 1 a\r\n1a2b3c4d 1 1a2b3c4d 1 b\r\n",
     "line 4: it names 1 files but has 2"},
    {"LastLineCutShort", kHead + "1a2b3c4d 1 1a2b3c4d 1 a", "line 3: the line is cut short"},
    {"ShortCrc", kHead + "1a2b3c4 1 1a2b3c4d 1 a\r\n",
     "line 3: not a file's CRC, size, stored CRC, stored size and name"},
    {"CrcNotHexadecimal", kHead + "1a2b3c4g 1 1a2b3c4d 1 a\r\n",
     "line 3: not a file's CRC, size, stored CRC, stored size and name"},
    {"SizePastFourGigabytes", kHead + "1a2b3c4d 4294967296 1a2b3c4d 1 a\r\n",
     "line 3: not a file's CRC, size, stored CRC, stored size and name"},
    {"SizeWithASign", kHead + "1a2b3c4d -1 1a2b3c4d 1 a\r\n",
     "line 3: not a file's CRC, size, stored CRC, stored size and name"},
    {"SizeWithALeadingZero", kHead + "1a2b3c4d 01 1a2b3c4d 1 a\r\n",
     "line 3: not a file's CRC, size, stored CRC, stored size and name"},
    {"NoName", kHead + "1a2b3c4d 1 1a2b3c4d 1\r\n",
     "line 3: not a file's CRC, size, stored CRC, stored size and name"},
    {"ControlCharacterInTheName", kHead + "1a2b3c4d 1 1a2b3c4d 1 a\tb\r\n",
     "line 3: not a file's CRC, size, stored CRC, stored size and name"},
    {"DoubleBlank", kHead + "1a2b3c4d  1 1a2b3c4d 1 a\r\n",
     "line 3: not a file's CRC, size, stored CRC, stored size and name"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedChecksumFile, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the disk map that fits the checksums, with the same files in the same order. Disk and
// part fields keep their defaults, as the comparison is tested here on names, sizes and the count.
DiskMap MapOf(const FileChecksums& checksums) {
    DiskMap map;
    for (const FileChecksum& file : checksums.files) {
        DiskMapEntry entry;
        entry.fileName = file.fileName;
        // The map holds signed 32-bit sizes, so a sample size must not exceed 2147483647 to keep
        // its value; 20000000 is well within that.
        entry.unpackedSize = static_cast<std::int32_t>(file.installedSize);
        entry.compressed = file.storedCrc != file.installedCrc;
        entry.storedSize = static_cast<std::int32_t>(file.storedSize);
        map.entries.push_back(entry);
    }
    return map;
}

TEST(ChecksumFile, BelongsToTheScriptWhoseFilesItNamesInOrderWithTheirSizes) {
    const FileChecksums checksums = TwoFiles();
    std::string error;
    EXPECT_TRUE(ChecksumsMatchDiskMap(checksums, MapOf(checksums), error)) << error;

    DiskMap fewer = MapOf(checksums);
    fewer.entries.pop_back();
    EXPECT_FALSE(ChecksumsMatchDiskMap(checksums, fewer, error));
    // The checksum file's own count comes first in the message, the install script's second.
    EXPECT_EQ(error, "it has 2 files, the install script 1");

    DiskMap renamed = MapOf(checksums);
    renamed.entries[0].fileName = "other.txt";
    EXPECT_FALSE(ChecksumsMatchDiskMap(checksums, renamed, error));
    // Files are counted from 1 in the message, so entries[0] is file 1.
    EXPECT_EQ(error, "its file 1 (readme.txt) is not the install script's (other.txt)");

    DiskMap resized = MapOf(checksums);
    resized.entries[1].storedSize += 1;
    EXPECT_FALSE(ChecksumsMatchDiskMap(checksums, resized, error));
    // Finding the prefix at position 0 means the message begins with it. The sizes that follow are
    // left open, so their wording may change without breaking this test.
    EXPECT_EQ(error.rfind("its file 2 ", 0), 0u) << error;
}

TEST(ChecksumTally, IsZlibsCrc32OverAllBytesInAnyPieces) {
    const std::string check = "123456789";
    ChecksumTally whole;
    whole.add(reinterpret_cast<const unsigned char*>(check.data()), check.size());
    EXPECT_EQ(whole.crc(), 0xcbf43926u);  // the CRC-32 check value
    // Both the CRC and the number of bytes must agree: the right CRC with a length of 8 instead of
    // 9 is no match.
    EXPECT_TRUE(whole.matches(0xcbf43926u, 9));
    EXPECT_FALSE(whole.matches(0xcbf43926u, 8));

    ChecksumTally pieces;
    pieces.add(reinterpret_cast<const unsigned char*>(check.data()), 4);
    // An empty piece must leave the tally as it is. zlib's crc32 answers a null buffer with its
    // initial value, so handing this call on and keeping the result would lose the CRC of "1234".
    pieces.add(nullptr, 0);
    pieces.add(reinterpret_cast<const unsigned char*>(check.data()) + 4, 5);
    EXPECT_EQ(pieces.crc(), whole.crc());
    EXPECT_EQ(ChecksumTally().crc(), 0u);
}

struct FaultCase {
    const char* name;
    MediaFault fault;
    // Counts from 0 within the entry. The entry starts at disk index 1, so part 0 lies on the
    // second disk and part 1 on the third.
    int part;
    std::string text;
    // What the reader names: the part, or the directory for a disk not there.
    std::string path = "D:\\tiny\\disk003\\setup.002";
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class MediaFaultTexts : public ::testing::TestWithParam<FaultCase> {};

TEST_P(MediaFaultTexts, NameTheFileAndTheDiskByItsLabel) {
    // big.bin runs from the second disk onto the third, which has no label.
    DiskMapEntry entry;
    entry.fileName = "big.bin";
    // Disk indexes count from 0, so two parts cover indexes 1 and 2. There are labels for indexes
    // 0 and 1 only, which makes the third disk appear as "Disk 3".
    entry.diskIndex = 1;
    entry.partCount = 2;
    const std::vector<std::string> labels = {"TinyApp Disk 1", "TinyApp Disk 2"};
    EXPECT_EQ(MediaFaultText(GetParam().fault, entry, labels, GetParam().part, GetParam().path),
              GetParam().text);
}

// Damaged contents cannot be pinned to one part, so those two messages list both disks of the
// entry whatever the part. The others name the disk of the given part: part 0 gives "TinyApp Disk
// 2" even where the path lies in disk003, since the path is copied as given and not used to find
// the label.
const FaultCase kFaults[] = {
    {"ChecksumMismatch", MediaFault::kChecksumMismatch, 1,
     "The file big.bin on disk \"TinyApp Disk 2\", \"Disk 3\" is damaged: its contents differ from those the "
     "distribution was made with."},
    {"NotUnpackable", MediaFault::kNotUnpackable, 0,
     "The file big.bin on disk \"TinyApp Disk 2\", \"Disk 3\" is damaged: its compressed data cannot be unpacked."},
    {"PartShort", MediaFault::kPartShort, 1,
     "Disk \"Disk 3\" is incomplete: D:\\tiny\\disk003\\setup.002 ends before the data of big.bin."},
    {"PartAbsent", MediaFault::kPartAbsent, 0,
     "Disk \"TinyApp Disk 2\" is incomplete: D:\\tiny\\disk003\\setup.002 is not there."},
    {"DiskAbsent", MediaFault::kDiskAbsent, 0,
     "Disk \"TinyApp Disk 2\" is missing: the directory D:\\tiny\\disk002 was not found.", "D:\\tiny\\disk002"},
    {"ReadErrorSaysNoMoreThanTheCopy", MediaFault::kReadError, 0, ""},
    {"None", MediaFault::kNone, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Faults, MediaFaultTexts, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MissingDisk, IsNamedByItsLabelAndTheDirectoryLookedFor) {
    EXPECT_EQ(DiskLabel({"One", ""}, 0), "One");
    // An empty label and an index past the end of the list are treated alike: the name falls back
    // to the index plus one.
    EXPECT_EQ(DiskLabel({"One", ""}, 1), "Disk 2");
    EXPECT_EQ(DiskLabel({"One"}, 4), "Disk 5");
    EXPECT_EQ(MissingDiskText("TinyApp Disk 2", "D:\\tiny\\disk002"),
              "Disk \"TinyApp Disk 2\" is missing: the directory D:\\tiny\\disk002 was not found.");
    EXPECT_EQ(MissingDiskPrompt("TinyApp Disk 2", "D:\\tiny\\disk002"),
              "Disk \"TinyApp Disk 2\" is missing: the directory D:\\tiny\\disk002 was not found.\n\n"
              "Put the disk's directory in place and choose Retry, or choose Cancel to stop the installation.");
}

}  // namespace
}  // namespace pellam::installer
