// The operation log: every kind through the writer and the reader, phases and
// states, damaged logs, texts by number, the working file and its placing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "core/installer/check/check.h"
#include "core/installer/oplog/oplog.h"
#include "core/installer/oplog/oplog_records.h"
#include "tests/support/test_files.h"

// Every block this program asks operator new for passes here, so that a
// test can see the largest one asked while it watches.
namespace {
// Drives the operation log end to end: a writer puts records into memory or a file, ReadOpLog
// turns the bytes back into record objects, and the tests compare descriptions, raw bytes, states
// and error codes. EveryKind supplies one sample per record kind, with its expected description
// and a hand-built body, and feeds the round trip, byte, visitor, cut and text tests. Later tests
// work on files in scratch directories, some under a file size limit. The replaced operator new
// shares two atomics with LargestAllocationOf, which lets one test bound the memory a damaged log
// makes the reader request.
std::atomic<bool> g_watchingAllocations{false};
// Holds the maximum since the last reset and is raised only while the flag above is set. Both are
// atomic because the replaced operator new serves all threads of the program.
std::atomic<std::size_t> g_largestAllocation{0};
}  // namespace

// GCC takes the free in the replaced delete for a mismatch with the new it
// sees inlined; both sides are this file's own malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Replaces the global operator new for the whole program, the test library included. Nothing in
// the body may itself use new, or the call would recurse.
void* operator new(std::size_t size) {
    if (g_watchingAllocations.load()) {
        std::size_t largest = g_largestAllocation.load();
        // A failed exchange reloads `largest`, so the loop ends once this size is stored or
        // another thread has stored one at least as large. With 300 stored and 500 asked, a rival
        // store of 800 makes the condition false and leaves 800 in place.
        while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
        }
    }
    // malloc(0) may return null, which would read as out of memory here, while operator new has to
    // return a real pointer for size zero. One byte is asked for instead.
    if (void* block = std::malloc(size > 0 ? size : 1)) return block;
    throw std::bad_alloc();
}
// Blocks come from malloc above, so both forms of delete must hand them to free. The compiler may
// choose the sized form below when it knows the size, and replacing only one of the two would
// leave the pair incomplete.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace pellam::installer {
namespace {

using ::testing::HasSubstr;

// The largest block asked of operator new while `run` runs.
std::size_t LargestAllocationOf(const std::function<void()>& run) {
    // Reset before the flag goes up, so that the maximum of an earlier watch cannot carry over.
    // The caller has already built the std::function by then, so its own storage is not counted.
    g_largestAllocation = 0;
    g_watchingAllocations = true;
    run();
    g_watchingAllocations = false;
    return g_largestAllocation.load();
}
using pellam::test::ReadWholeFile;
using pellam::test::ScratchDirectory;
using pellam::test::WriteWholeFile;

// "Check failed at line <digits> in file <stem>".
bool IsCheckText(const std::string& text, const std::string& stem) {
    const std::string start = "Check failed at line ";
    const std::string end = " in file " + stem;
    // Demanding more than both fixed parts leaves at least one character for the number. It also
    // keeps the start and the end from overlapping and the offset of the second compare from
    // wrapping below zero. For the stem "oplog" the parts take 21 and 14 characters, so the
    // shortest text accepted has 36.
    if (text.size() <= start.size() + end.size() || text.compare(0, start.size(), start) != 0 ||
        text.compare(text.size() - end.size(), end.size(), end) != 0) {
        return false;
    }
    std::string digits = text.substr(start.size(), text.size() - start.size() - end.size());
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

// The integers all differ and one is negative, so a swapped field or a lost sign shows after a
// round trip. Several tests below compare against these literals, so a change here has to be made
// there too.
OpLogHeader SampleHeader() {
    OpLogHeader h;
    h.uninstallMode = 1;
    h.languageIndex = 3;
    h.settingsValueA = 17;
    h.settingsValueB = -4;
    h.undoStepMillis = 100;
    h.productName = "Pellam 4.2";
    return h;
}

// Gives the valid start of a log, to which tests append hand-made or damaged records. Without it
// the reader would stop with a header error before it reached the record under test.
std::vector<std::uint8_t> HeaderBytes(const OpLogHeader& h = SampleHeader()) {
    MemoryOutputStream out;
    EXPECT_TRUE(h.writeRecord(out));
    return out.bytes();
}

// Renders the kind's name and then each field as name=value, for example FileSizeSaved
// path="C:\\log.txt" size=4096. Phase and state are not part of the text, so tests that care about
// them compare them separately.
std::string Describe(const OpLogRecord& r) {
    std::string text = OpLogKindName(static_cast<std::int32_t>(r.kind()));
    for (const auto& [name, value] : r.describe()) text += " " + name + "=" + value;
    return text;
}

// The hot key 0x0641 appears as 1601 in the expected description, and y is negative to exercise
// the sign. Body::sampleItemBlock repeats these values byte by byte, and the two must be changed
// together.
GroupItemBlock SampleItem() {
    GroupItemBlock item;
    item.x = 10;
    item.y = -20;
    item.hotKey = 0x0641;
    item.iconIndex = 2;
    item.startMinimized = 1;
    std::strcpy(item.name, "Pellam");
    std::strcpy(item.commandLine, "C:\\Pellam\\bin\\pellam.exe -open");
    std::strcpy(item.iconPath, "C:\\Pellam\\bin\\pellam.ico");
    std::strcpy(item.defaultDirectory, "C:\\Pellam");
    return item;
}

// A record body as the format lays it out, built field by field without the
// log's own encoder: 4-byte little-endian integers, strings with a one-byte
// length (every text here is shorter than 255), raw bytes as they are.
class Body {
public:
    // The cast to unsigned comes first so that the shifts work on the plain bit pattern of a
    // negative value. -20 is 0xFFFFFFEC and goes out as EC FF FF FF.
    Body& int32(std::int32_t value) {
        auto u = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(u >> shift));
        return *this;
    }
    Body& text(const std::string& value) {
        // The writer also accepts texts of 1000 bytes, which a one-byte length cannot hold. This
        // builder knows only the short form, and a longer text marks the test as failed here.
        EXPECT_LT(value.size(), 255u);
        bytes_.push_back(static_cast<std::uint8_t>(value.size()));
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        return *this;
    }
    // A path has the same bytes as any other text. The limit of 259 characters is a rule of the
    // writer and the reader and is not applied here.
    Body& path(const std::string& value) { return text(value); }
    // A registry key: the subkey path, then the root.
    Body& key(const std::string& subkey, std::int32_t root) { return path(subkey).int32(root); }
    Body& raw(std::initializer_list<std::uint8_t> data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    // A NUL-terminated text padded with NULs to its field's size.
    Body& padded(const std::string& value, std::size_t size) {
        // Strictly shorter, so at least one NUL always follows the text. "Pellam" in a field of 60
        // is followed by 54 of them.
        EXPECT_LT(value.size(), size);
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        bytes_.insert(bytes_.end(), size - value.size(), 0);
        return *this;
    }
    // The 1112-byte item block of SampleItem(), by the block's offsets.
    Body& sampleItemBlock() {
        // The five integers take 20 bytes, so the texts that follow start at offsets 20, 80, 592
        // and 852. The last one ends at 852 + 260 = 1112, the size of the block. Swapping two
        // fields or changing a size moves everything after it.
        int32(10).int32(-20).int32(0x0641).int32(2).int32(1);  // x, y, hot key, icon index, minimized
        padded("Pellam", 60);
        padded("C:\\Pellam\\bin\\pellam.exe -open", 512);
        padded("C:\\Pellam\\bin\\pellam.ico", 260);
        return padded("C:\\Pellam", 260);
    }
    // Lets a chain of calls initialize a byte vector directly, as the bodies in EveryKind do. It
    // returns a copy, so the result outlives the temporary Body.
    operator std::vector<std::uint8_t>() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Ties together one call on a writer, the text Describe must give after reading, and the expected
// bytes. The body leaves out the 8 bytes of kind and phase because the phase is chosen by the test
// that uses the case.
struct KindCase {
    OpLogKind kind;
    std::function<bool(OpLogWriter&)> write;
    std::string described;
    std::vector<std::uint8_t> body;  // the bytes after the envelope
};

// The test library finds this by argument lookup when it prints a parameter. Without it, a
// KindCase would be shown as a dump of its raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << OpLogKindName(static_cast<std::int32_t>(c.kind)); }

// Every kind once, in the order of the writer's operations. Every field of a
// case holds a value unlike its neighbours', so that two fields read or
// written in each other's place show.
std::vector<KindCase> EveryKind() {
    // Static because the lambdas below use it without capturing it, and they run long after this
    // function has returned.
    static const std::uint8_t data[] = {1, 2, 3, 0xFF};
    // The order matters beyond this function: the round trip test picks the item record by its
    // position, and the table of texts is matched index by index. In registry cases the writer
    // takes the root first, while the body holds the subkey path first and the root after it.
    return {
        {OpLogKind::DirCreated, [](OpLogWriter& w) { return w.logDirCreated("C:\\Pellam"); },
         R"(DirCreated path="C:\\Pellam")", Body().path("C:\\Pellam")},
        {OpLogKind::DirRemoved, [](OpLogWriter& w) { return w.logDirRemoved("C:\\Old"); },
         R"(DirRemoved path="C:\\Old")", Body().path("C:\\Old")},
        {OpLogKind::FileDeleted, [](OpLogWriter& w) { return w.logFileDeleted("C:\\a.txt"); },
         R"(FileDeleted path="C:\\a.txt")", Body().path("C:\\a.txt")},
        {OpLogKind::FileMoved, [](OpLogWriter& w) { return w.logFileMoved("C:\\a", "C:\\bb"); },
         R"(FileMoved from="C:\\a" to="C:\\bb")", Body().path("C:\\a").path("C:\\bb")},
        {OpLogKind::FileCreated, [](OpLogWriter& w) { return w.logFileCreated("C:\\new.dll"); },
         R"(FileCreated path="C:\\new.dll")", Body().path("C:\\new.dll")},
        {OpLogKind::FileSizeSaved, [](OpLogWriter& w) { return w.logFileSizeSaved("C:\\log.txt", 4096); },
         R"(FileSizeSaved path="C:\\log.txt" size=4096)", Body().path("C:\\log.txt").int32(4096)},
        {OpLogKind::AttributesChanged, [](OpLogWriter& w) { return w.logAttributesChanged("C:\\r.txt", 1, 32); },
         R"(AttributesChanged path="C:\\r.txt" old=1 new=32)", Body().path("C:\\r.txt").int32(1).int32(32)},
        {OpLogKind::IniSectionAdded, [](OpLogWriter& w) { return w.logIniSectionAdded("C:\\w.ini", "Pellam"); },
         R"(IniSectionAdded file="C:\\w.ini" section="Pellam")", Body().path("C:\\w.ini").text("Pellam")},
        {OpLogKind::IniSectionDeleted, [](OpLogWriter& w) { return w.logIniSectionDeleted("C:\\w.ini", "Old"); },
         R"(IniSectionDeleted file="C:\\w.ini" section="Old")", Body().path("C:\\w.ini").text("Old")},
        {OpLogKind::IniEntryInserted,
         [](OpLogWriter& w) { return w.logIniEntryInserted("C:\\s.ini", "386Enh", "device", 2); },
         R"(IniEntryInserted file="C:\\s.ini" section="386Enh" key="device" index=2)",
         Body().path("C:\\s.ini").text("386Enh").text("device").int32(2)},
        {OpLogKind::IniEntryDeleted,
         [](OpLogWriter& w) { return w.logIniEntryDeleted("C:\\s.ini", "386Enh", "device", "vpd.386", 1); },
         R"(IniEntryDeleted file="C:\\s.ini" section="386Enh" key="device" old="vpd.386" index=1)",
         Body().path("C:\\s.ini").text("386Enh").text("device").text("vpd.386").int32(1)},
        {OpLogKind::IniEntryChanged,
         [](OpLogWriter& w) { return w.logIniEntryChanged("C:\\w.ini", "Intl", "sLanguage", "deu", 3); },
         R"(IniEntryChanged file="C:\\w.ini" section="Intl" key="sLanguage" old="deu" index=3)",
         Body().path("C:\\w.ini").text("Intl").text("sLanguage").text("deu").int32(3)},
        {OpLogKind::GroupCreated, [](OpLogWriter& w) { return w.logGroupCreated("Pellam"); },
         R"(GroupCreated group="Pellam")", Body().text("Pellam")},
        {OpLogKind::GroupDeleted, [](OpLogWriter& w) { return w.logGroupDeleted("Old group"); },
         R"(GroupDeleted group="Old group")", Body().text("Old group")},
        {OpLogKind::GroupItemCreated, [](OpLogWriter& w) { return w.logGroupItemCreated("Pellam", "Readme"); },
         R"(GroupItemCreated group="Pellam" item="Readme")", Body().text("Pellam").text("Readme")},
        {OpLogKind::GroupItemDeleted, [](OpLogWriter& w) { return w.logGroupItemDeleted("Tools", SampleItem()); },
         R"(GroupItemDeleted group="Tools" name="Pellam" command="C:\\Pellam\\bin\\pellam.exe -open" )"
         R"(icon="C:\\Pellam\\bin\\pellam.ico" iconIndex=2 directory="C:\\Pellam" x=10 y=-20 hotKey=1601 minimized=1)",
         Body().text("Tools").sampleItemBlock()},
        {OpLogKind::RegKeyCreated, [](OpLogWriter& w) { return w.logRegKeyCreated(0, "Software\\VANTOR\\PELLAM"); },
         R"(RegKeyCreated key="HKLM\\Software\\VANTOR\\PELLAM")", Body().key("Software\\VANTOR\\PELLAM", 0)},
        {OpLogKind::RegKeyDeleted, [](OpLogWriter& w) { return w.logRegKeyDeleted(2, "Software\\Old"); },
         R"(RegKeyDeleted key="HKCU\\Software\\Old")", Body().key("Software\\Old", 2)},
        {OpLogKind::RegValueCreated,
         [](OpLogWriter& w) { return w.logRegValueCreated(1, ".pel", "Content Type"); },
         R"(RegValueCreated key="HKCR\\.pel" value="Content Type")", Body().key(".pel", 1).text("Content Type")},
        {OpLogKind::RegValueChanged,
         [](OpLogWriter& w) { return w.logRegValueChanged(3, ".DEFAULT\\X", "Path", 2, 4, data); },
         R"(RegValueChanged key="HKUS\\.DEFAULT\\X" value="Path" type=2 size=4 data=010203FF)",
         Body().key(".DEFAULT\\X", 3).text("Path").int32(2).int32(4).raw({1, 2, 3, 0xFF})},
        {OpLogKind::RegValueDeleted,
         [](OpLogWriter& w) { return w.logRegValueDeleted(4, "System\\Y", "Z", 3, 2, data); },
         R"(RegValueDeleted key="HKCF\\System\\Y" value="Z" type=3 size=2 data=0102)",
         Body().key("System\\Y", 4).text("Z").int32(3).int32(2).raw({1, 2})},
        {OpLogKind::FontAdded, [](OpLogWriter& w) { return w.logFontAdded("C:\\WINDOWS\\FONTS\\trv10.ttf"); },
         R"(FontAdded path="C:\\WINDOWS\\FONTS\\trv10.ttf")", Body().path("C:\\WINDOWS\\FONTS\\trv10.ttf")},
        {OpLogKind::OleServerRegistered, [](OpLogWriter& w) { return w.logOleServerRegistered("C:\\p\\ole.dll"); },
         R"(OleServerRegistered path="C:\\p\\ole.dll")", Body().path("C:\\p\\ole.dll")},
        {OpLogKind::OpaqueData, [](OpLogWriter& w) { return w.logOpaqueData(42, 3, data); },
         R"(OpaqueData id=42 size=3 data=010203)", Body().int32(42).int32(3).raw({1, 2, 3})},
    };
}

// The caller owns both outputs, so a test can look at the records that were loaded even when the
// result is an error. By default records of the never-undo phase are left out, which changes the
// indexes of those after them.
OpLogReadResult Read(const std::vector<std::uint8_t>& bytes, OpLogHeader& header, OpLogRecordList& records,
                     bool keepNeverUndo = false) {
    MemoryInputStream in(bytes);
    OpLogReadOptions options;
    options.keepNeverUndo = keepNeverUndo;
    return ReadOpLog(in, header, records, options);
}

TEST(OpLog, EveryKindRoundTripsThroughWriterAndReader) {
    std::vector<KindCase> cases = EveryKind();
    // A kind added to the log without a sample in EveryKind fails here, before the other tests
    // built on that list can pass without covering it.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(kOpLogKindCount));
    MemoryOutputStream out;
    ASSERT_TRUE(SampleHeader().writeRecord(out));
    // The writer adds records to the stream behind the header already written there; it puts out
    // no header itself. Since the reader starts with the header, this order is required.
    StreamOpLogWriter writer(out);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Alternates phases 0 and 1, both of which the reader keeps. Phase 2 would make it drop
        // the record, and the comparison by index below would slip.
        writer.setPhase(static_cast<std::int32_t>(i % 2));
        ASSERT_TRUE(cases[i].write(writer)) << Describe(*CreateOpLogRecord(static_cast<int>(cases[i].kind)));
    }

    OpLogHeader header;
    OpLogRecordList records;
    OpLogReadResult result = Read(out.bytes(), header, records);
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(header.uninstallMode, 1);
    EXPECT_EQ(header.languageIndex, 3);
    EXPECT_EQ(header.settingsValueA, 17);
    EXPECT_EQ(header.settingsValueB, -4);
    EXPECT_EQ(header.undoStepMillis, 100);
    EXPECT_EQ(header.productName, "Pellam 4.2");
    ASSERT_EQ(records.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(records[i]->kind(), cases[i].kind);
        EXPECT_EQ(records[i]->phase, static_cast<std::int32_t>(i % 2));
        EXPECT_EQ(Describe(*records[i]), cases[i].described);
    }
    // The item block keeps every byte of the item.
    auto* item = dynamic_cast<GroupItemDeletedRecord*>(records[15].get());
    // Position 15 is the deleted group item in EveryKind. A kind inserted ahead of it moves the
    // record, and the cast then yields null.
    ASSERT_NE(item, nullptr);
    std::uint8_t expected[GroupItemBlock::kSize], actual[GroupItemBlock::kSize];
    // Both items are encoded to the file form before they are compared, so padding inside the
    // struct plays no part. The description would miss differences behind a text's NUL, while this
    // comparison covers all bytes of the block.
    SampleItem().encode(expected);
    item->item.encode(actual);
    EXPECT_EQ(std::memcmp(expected, actual, sizeof expected), 0);
}

// Each kind's bytes against the format's field list: what the writer puts on
// file, and what the reader takes from those bytes.
class OpLogKindBytes : public ::testing::TestWithParam<KindCase> {};

// Runs once per kind with a stream that has no header, so the output is exactly one record: kind,
// phase, body. A round trip alone cannot catch a wrong field order here, because a reader with the
// same mistake would undo it.
TEST_P(OpLogKindBytes, WriterPutsTheFieldsOfTheFormatInItsOrder) {
    const KindCase& c = GetParam();
    MemoryOutputStream out;
    StreamOpLogWriter writer(out);
    writer.setPhase(KeepByDefault);
    ASSERT_TRUE(c.write(writer));
    std::vector<std::uint8_t> expected = Body().int32(static_cast<std::int32_t>(c.kind)).int32(KeepByDefault);
    expected.insert(expected.end(), c.body.begin(), c.body.end());
    EXPECT_EQ(out.bytes(), expected);
}

// The input comes from Body and not from the writer, so a mistake that writer and reader share
// cannot cancel itself out.
TEST_P(OpLogKindBytes, ReaderTakesTheFieldsOfTheFormatInItsOrder) {
    const KindCase& c = GetParam();
    std::vector<std::uint8_t> bytes = HeaderBytes();
    std::vector<std::uint8_t> envelope = Body().int32(static_cast<std::int32_t>(c.kind)).int32(KeepByDefault);
    bytes.insert(bytes.end(), envelope.begin(), envelope.end());
    bytes.insert(bytes.end(), c.body.begin(), c.body.end());
    OpLogHeader header;
    OpLogRecordList records;
    OpLogReadResult result = Read(bytes, header, records);
    ASSERT_TRUE(result.ok()) << result.describe();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->kind(), c.kind);
    EXPECT_EQ(records[0]->phase, KeepByDefault);
    EXPECT_EQ(Describe(*records[0]), c.described);
    // The end of the last complete record must be the end of the input. A reader that took too few
    // bytes for a field could still describe the record well, but it would stop short here.
    EXPECT_EQ(result.completeEnd, bytes.size());
}

// The list is evaluated when the tests are registered, and each kind becomes two tests. The
// generator below names them after the kind; the test library requires such names to be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(EveryKind, OpLogKindBytes, ::testing::ValuesIn(EveryKind()),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             return std::string(OpLogKindName(static_cast<std::int32_t>(info.param.kind)));
                         });

TEST(OpLog, EnvelopeAndBodyBytesAreLittleEndianFourByteIntegers) {
    MemoryOutputStream out;
    StreamOpLogWriter writer(out);
    writer.setPhase(1);
    ASSERT_TRUE(writer.logFileSizeSaved("ab", 0x01020304));
    // Read in order: kind 5, phase 1, the length 2 with "ab", then the size with its lowest byte
    // first. Each byte of 0x01020304 differs, so any other byte order shows.
    EXPECT_EQ(out.bytes(), (std::vector<std::uint8_t>{5, 0, 0, 0, 1, 0, 0, 0, 2, 'a', 'b', 4, 3, 2, 1}));

    MemoryOutputStream item;
    StreamOpLogWriter itemWriter(item);
    ASSERT_TRUE(itemWriter.logGroupItemDeleted("g", SampleItem()));
    // Kind and phase take 4 bytes each and "g" takes 2 with its length byte. The block therefore
    // starts at offset 10, and the record has 10 + 1112 = 1122 bytes.
    EXPECT_EQ(item.bytes().size(), 4 + 4 + 2 + GroupItemBlock::kSize);
    // Offsets of the block: name at 20, command line at 80.
    const std::uint8_t* block = item.bytes().data() + 10;
    // y is the second integer, at offset 4, and -20 is 0xFFFFFFEC, whose lowest byte comes first.
    EXPECT_EQ(block[4], 0xEC);  // y = -20
    EXPECT_STREQ(reinterpret_cast<const char*>(block + 20), "Pellam");
    EXPECT_STREQ(reinterpret_cast<const char*>(block + 80), "C:\\Pellam\\bin\\pellam.exe -open");
    // The directory starts behind the integers, name, command line and icon path: 20 + 60 + 512 +
    // 260 = 852.
    EXPECT_STREQ(reinterpret_cast<const char*>(block + 852), "C:\\Pellam");
}

// Notes the class through which each record reached it.
class ClassRecorder : public OpLogRecordVisitor {
public:
    // There is one overload per record class, and which one runs is settled by the type a record's
    // accept passes on. A record that passed itself on as another class would be noted under that
    // class's name.
    bool visit(const DirCreatedRecord& r) override { return note(r); }
    bool visit(const DirRemovedRecord& r) override { return note(r); }
    bool visit(const FileMovedRecord& r) override { return note(r); }
    bool visit(const FileDeletedRecord& r) override { return note(r); }
    bool visit(const FileCreatedRecord& r) override { return note(r); }
    bool visit(const FileSizeSavedRecord& r) override { return note(r); }
    bool visit(const AttributesChangedRecord& r) override { return note(r); }
    bool visit(const IniEntryInsertedRecord& r) override { return note(r); }
    bool visit(const IniEntryDeletedRecord& r) override { return note(r); }
    bool visit(const IniEntryChangedRecord& r) override { return note(r); }
    bool visit(const IniSectionAddedRecord& r) override { return note(r); }
    bool visit(const IniSectionDeletedRecord& r) override { return note(r); }
    bool visit(const GroupCreatedRecord& r) override { return note(r); }
    bool visit(const GroupItemCreatedRecord& r) override { return note(r); }
    bool visit(const GroupDeletedRecord& r) override { return note(r); }
    bool visit(const GroupItemDeletedRecord& r) override { return note(r); }
    bool visit(const RegKeyCreatedRecord& r) override { return note(r); }
    bool visit(const RegKeyDeletedRecord& r) override { return note(r); }
    bool visit(const RegValueCreatedRecord& r) override { return note(r); }
    bool visit(const RegValueChangedRecord& r) override { return note(r); }
    bool visit(const RegValueDeletedRecord& r) override { return note(r); }
    bool visit(const FontAddedRecord& r) override { return note(r); }
    bool visit(const OpaqueDataRecord& r) override { return note(r); }
    bool visit(const OleServerRegisteredRecord& r) override { return note(r); }

    std::vector<std::string> classes;

private:
    // R is the class of the overload that ran, while kind() is what the record says of itself. The
    // result is true only when the two agree, and the test expects accept to hand that result
    // back.
    template <class R>
    bool note(const R& record) {
        classes.push_back(OpLogKindName(static_cast<std::int32_t>(R::kKind)));
        return record.kind() == R::kKind;
    }
};

TEST(OpLog, EveryRecordReachesTheVisitorAsTheClassOfItsKind) {
    MemoryOutputStream out;
    ASSERT_TRUE(SampleHeader().writeRecord(out));
    StreamOpLogWriter writer(out);
    // No phase is set on this writer. The final count shows that records written with its starting
    // phase are not dropped by the load.
    for (const KindCase& c : EveryKind()) ASSERT_TRUE(c.write(writer));
    OpLogHeader header;
    OpLogRecordList records;
    ASSERT_TRUE(Read(out.bytes(), header, records).ok());
    ClassRecorder recorder;
    std::vector<std::string> kinds;
    for (const auto& record : records) {
        EXPECT_TRUE(record->accept(recorder));
        kinds.push_back(OpLogKindName(static_cast<std::int32_t>(record->kind())));
    }
    // One list comes from the static type of each overload and the other from kind(). Comparing
    // them in full also catches a record visited twice, skipped or out of order.
    EXPECT_EQ(recorder.classes, kinds);
    EXPECT_EQ(recorder.classes.size(), static_cast<std::size_t>(kOpLogKindCount));
}

TEST(OpLog, HeaderOnlyLoadsAsAnEmptyList) {
    OpLogHeader header;
    OpLogRecordList records;
    // An end directly behind the header is a regular end of the log and no error, which lets an
    // installation that logged nothing still read back.
    EXPECT_TRUE(Read(HeaderBytes(), header, records).ok());
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(header.productName, "Pellam 4.2");
}

TEST(OpLog, PhasesGiveInitialStatesAndNeverUndoIsDropped) {
    MemoryOutputStream out;
    SampleHeader().writeRecord(out);
    StreamOpLogWriter writer(out);
    struct Step {
        std::int32_t phase;
        bool fileDeleted;
    };
    // Each of the phases 0, 1 and 2 is written once with a created file and once with a deleted
    // one. The state depends on both: a created file starts Pending in phase 0 and Kept in phase
    // 1, while a deleted file is NotUndoable in either.
    const Step steps[] = {{0, false}, {1, false}, {2, false}, {0, true}, {1, true}, {2, true}};
    for (const Step& s : steps) {
        writer.setPhase(s.phase);
        if (s.fileDeleted) {
            writer.logFileDeleted("C:\\gone.txt");
        } else {
            writer.logFileCreated("C:\\made.txt");
        }
    }
    OpLogHeader header;
    OpLogRecordList records;
    ASSERT_TRUE(Read(out.bytes(), header, records).ok());
    // Both records of phase 2 are dropped, so 6 written leave 4. Indexes 0 and 1 are the created
    // file in phases 0 and 1, and 2 and 3 are the deleted file in the same phases.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]->state, OpLogState::Pending);
    EXPECT_EQ(records[1]->state, OpLogState::Kept);
    EXPECT_EQ(records[2]->state, OpLogState::NotUndoable);
    EXPECT_EQ(records[3]->state, OpLogState::NotUndoable);
    EXPECT_EQ(records[2]->kind(), OpLogKind::FileDeleted);
    EXPECT_FALSE(records[2]->isUndoable());
    EXPECT_TRUE(records[0]->isUndoable());

    OpLogRecordList all;
    // Same bytes, other option: the phase 2 records are in the log and only the reader's default
    // leaves them out.
    ASSERT_TRUE(Read(out.bytes(), header, all, /*keepNeverUndo=*/true).ok());
    EXPECT_EQ(all.size(), 6u);
}

TEST(OpLog, PhaseOutsideTheRangeIsACheckFailureAndTheRecordIsKept) {
    ScratchDirectory dir;
    std::string diagnostics = dir.file("diagnostics.txt");
    // The diagnostics file is a setting for the whole process. It is cleared again right after the
    // read, so that later failed checks do not go to a path in this test's scratch directory.
    SetCheckDiagnosticsFile(diagnostics);
    std::vector<std::uint8_t> bytes = HeaderBytes();
    MemoryOutputStream out;
    StreamOpLogWriter writer(out);
    // The writer takes a phase of 7 without complaint; the range is checked when the log is read.
    // The reader then keeps both the number and the record, and gives it the state Kept.
    writer.setPhase(7);
    ASSERT_TRUE(writer.logDirCreated("C:\\x"));
    bytes.insert(bytes.end(), out.bytes().begin(), out.bytes().end());

    OpLogHeader header;
    OpLogRecordList records;
    ASSERT_TRUE(Read(bytes, header, records).ok());
    SetCheckDiagnosticsFile("");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->phase, 7);
    EXPECT_EQ(records[0]->state, OpLogState::Kept);
    std::string line = ReadWholeFile(diagnostics);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\n');  // one line appended (with the platform's line end)
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The text names the source file that holds the check, so moving the check out of the oplog
    // source changes the expected stem.
    EXPECT_TRUE(IsCheckText(line, "oplog")) << line;
}

TEST(OpLog, OpaqueDataOfSizeZeroAndNegativeSizes) {
    MemoryOutputStream out;
    SampleHeader().writeRecord(out);
    StreamOpLogWriter writer(out);
    // Null data is allowed as long as the size is zero. The record still carries its id and a size
    // of 0.
    ASSERT_TRUE(writer.logOpaqueData(9, 0, nullptr));
    // The load below finds a single record, which shows that neither refused call left a partial
    // one in the stream.
    EXPECT_FALSE(writer.logOpaqueData(9, -1, nullptr));  // refused: nothing written
    EXPECT_FALSE(writer.logRegValueChanged(0, "k", "v", 1, -4, nullptr));
    OpLogHeader header;
    OpLogRecordList records;
    ASSERT_TRUE(Read(out.bytes(), header, records).ok());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Describe(*records[0]), "OpaqueData id=9 size=0 data=");

    // A negative size on file: kind 22, and the registry kinds likewise.
    struct Case {
        std::int32_t kind;
        std::vector<std::uint8_t> body;
    };
    // The writer refuses negative sizes, so these bodies are spelled out. The first is id 9 with
    // size -1. The second is the key "k" with root 0, the value "v", type 1 and size -2, stored as
    // FE FF FF FF.
    const Case cases[] = {
        {22, {9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {19, {1, 'k', 0, 0, 0, 0, 1, 'v', 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::uint8_t> bytes = HeaderBytes();
        MemoryOutputStream env;
        env.writeInt32(c.kind);
        env.writeInt32(0);
        bytes.insert(bytes.end(), env.bytes().begin(), env.bytes().end());
        bytes.insert(bytes.end(), c.body.begin(), c.body.end());
        OpLogRecordList r;
        OpLogReadResult result = Read(bytes, header, r);
        EXPECT_EQ(result.error, OpLogError::BadRecord);
        EXPECT_THAT(result.describe(), HasSubstr(kOpLogBadData));
    }
}

TEST(OpLog, HugeDeclaredSizeInAShortFileFailsWithoutTakingTheMemory) {
    std::vector<std::uint8_t> bytes = HeaderBytes();
    MemoryOutputStream env;
    env.writeInt32(22);
    env.writeInt32(0);
    env.writeInt32(1);
    // The record claims 2147483647 bytes of data, and only the 3 bytes of "abc" follow it.
    env.writeInt32(0x7FFFFFFF);
    env.writeBytes("abc", 3);
    bytes.insert(bytes.end(), env.bytes().begin(), env.bytes().end());
    OpLogHeader header;
    OpLogRecordList records;
    OpLogError error = OpLogError::None;
    // Only the read is watched, since the input was built before. The error goes out through a
    // captured variable because the watched function returns nothing.
    const std::size_t largest = LargestAllocationOf([&] { error = Read(bytes, header, records).error; });
    EXPECT_EQ(error, OpLogError::BadRecord);
    // The buffer grows in blocks of 64 KB with the data that is there: the
    // 2 GB the record declares are never asked for.
    EXPECT_LE(largest, 128u * 1024u);
    // Guards the limit above: if the replaced operator new were not in use, the maximum would stay
    // 0 and the upper bound would pass without testing anything.
    EXPECT_GT(largest, 0u) << "the watch saw the reader's blocks";
}

TEST(OpLog, EveryCutInsideARecordFailsAndEveryCutBetweenRecordsIsTheEnd) {
    MemoryOutputStream out;
    SampleHeader().writeRecord(out);
    // Collects the offsets at which a log may end: behind the header and behind each record. Any
    // other length has to be reported as damage.
    std::vector<std::size_t> boundaries = {out.bytes().size()};
    StreamOpLogWriter writer(out);
    for (const KindCase& c : EveryKind()) {
        ASSERT_TRUE(c.write(writer));
        boundaries.push_back(out.bytes().size());
    }
    const std::vector<std::uint8_t>& full = out.bytes();
    // Every length is tried, from the empty input up to and including the full log. The last one
    // is in the boundaries too and must load.
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        std::vector<std::uint8_t> prefix(full.begin(), full.begin() + cut);
        OpLogHeader header;
        OpLogRecordList records;
        OpLogReadResult result = Read(prefix, header, records);
        bool boundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        // Covers the empty input as well: no bytes at all is a bad header and not an empty log.
        if (cut < boundaries[0]) {
            EXPECT_EQ(result.error, OpLogError::BadHeader) << cut;
        } else if (boundary) {
            EXPECT_TRUE(result.ok()) << cut << ": " << result.describe();
        } else {
            // This holds even for a cut within the 4 bytes of a record's kind. Only an end before
            // the first byte of a record counts as the end of the log.
            EXPECT_EQ(result.error, OpLogError::BadRecord) << cut;
        }
    }
}

TEST(OpLog, UnknownKindsFailTheLoad) {
    // 24 equals the number of kinds, -1 shows that the lower side is checked too, and the last
    // value is the largest a signed 32-bit kind can hold.
    for (std::int32_t kind : {24, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(kind);
        std::vector<std::uint8_t> bytes = HeaderBytes();
        MemoryOutputStream good;
        StreamOpLogWriter writer(good);
        writer.logDirCreated("C:\\a");
        good.writeInt32(kind);
        good.writeInt32(0);
        bytes.insert(bytes.end(), good.bytes().begin(), good.bytes().end());
        OpLogHeader header;
        OpLogRecordList records;
        OpLogReadResult result = Read(bytes, header, records);
        EXPECT_EQ(result.error, OpLogError::UnknownKind);
        // The index counts from 0, so 1 means the second record: the directory before it loaded
        // and stays in the list.
        EXPECT_EQ(result.recordIndex, 1u);
        EXPECT_EQ(records.size(), 1u);  // what came before the damage
        EXPECT_THAT(result.describe(), HasSubstr("unknown kind " + std::to_string(kind)));
    }
}

TEST(OpLog, PathsLongerThan259AreRefusedByWriterAndReader) {
    MemoryOutputStream out;
    StreamOpLogWriter writer(out);
    EXPECT_TRUE(writer.logDirCreated(std::string(259, 'd')));
    std::size_t afterGood = out.bytes().size();
    // 259 characters and a NUL fill 260 bytes, so 260 characters are one too many. The limit
    // applies to registry keys and to the second path of a move as well.
    EXPECT_FALSE(writer.logDirCreated(std::string(260, 'd')));
    EXPECT_FALSE(writer.logFileMoved("C:\\a", std::string(300, 'b')));
    EXPECT_FALSE(writer.logRegKeyCreated(0, std::string(260, 'k')));
    // No refused call may leave bytes behind. The move is the telling case, because its first path
    // is valid and could have been written before the second was refused.
    EXPECT_EQ(out.bytes().size(), afterGood);
    // Texts are not bounded by a path buffer.
    EXPECT_TRUE(writer.logGroupCreated(std::string(1000, 'g')));
    // 65536 is one more than a 16-bit length can express, so texts have an upper limit too, though
    // one far above that of a path.
    EXPECT_FALSE(writer.logGroupCreated(std::string(65536, 'g')));

    std::vector<std::uint8_t> bytes = HeaderBytes();
    MemoryOutputStream bad;
    // The kind and phase are written by hand and writeString takes the long path, so the record
    // bypasses the writer's check and the reader's own check is what fails it.
    bad.writeInt32(0);
    bad.writeInt32(0);
    bad.writeString(std::string(260, 'p'));
    bytes.insert(bytes.end(), bad.bytes().begin(), bad.bytes().end());
    OpLogHeader header;
    OpLogRecordList records;
    EXPECT_EQ(Read(bytes, header, records).error, OpLogError::BadRecord);
}

TEST(OpLog, NullWriterWritesNothingAndAnswersTrue) {
    NullOpLogWriter writer;
    // A caller that treats false as a failed log can use this writer unchanged and never sees a
    // failure.
    for (const KindCase& c : EveryKind()) EXPECT_TRUE(c.write(writer));
}

// ---- texts ---------------------------------------------------------------------

OpLogTextLookup FakeTexts() {
    // Static because the lambda returned below refers to the table without capturing it and is
    // called after this function has ended.
    static const std::map<int, std::string> table = {
        {5, "Register server %s"},
        {6, "Server: %s"},
        {156, "Pending"},
        {160, "Failed"},
        {161, "Create directory %s"},
        {162, "Directory: %s"},
        {165, "From: %s\r\nTo: %s"},
        {170, "File: %s\r\nSize: %d bytes"},
        {176, "File: %s\r\nSection: %s\r\nKey: %s\r\nIndex: %d\r\nOld value: %s"},
        {187, "Group: %s\r\nItem: %s\r\nCommand: %s\r\nIcon: %s,%d\r\nDirectory: %s"},
        {188, "Create key %s"},
        {189, "Key: %s"},
        {193, "Create value %s %s"},
        {194, "Key: %s\r\nValue: %s"},
        {198, "Data %d"},
    };
    // A number without an entry gives a text with no conversions, so it comes through formatting
    // unchanged. Tests use it to see that a text was asked for whose number the table leaves out.
    return [](int number) {
        auto it = table.find(number);
        return it == table.end() ? std::string("NO SUCH STRING!!!") : it->second;
    };
}

TEST(OpLogTexts, ShortAndDetailTextsByNumberWithTheirArguments) {
    MemoryOutputStream out;
    SampleHeader().writeRecord(out);
    StreamOpLogWriter writer(out);
    writer.logDirCreated("C:\\P");
    writer.logFileMoved("C:\\a", "C:\\b");
    writer.logFileSizeSaved("C:\\f", 12);
    writer.logIniEntryChanged("C:\\w.ini", "Intl", "sLanguage", "deu", 1);
    writer.logGroupItemDeleted("Pellam", SampleItem());
    writer.logRegKeyCreated(0, "Software\\V");
    // The writer accepts a root number that has no name, and both texts then show "Unknown" in its
    // place.
    writer.logRegValueCreated(9, "Odd", "Name");
    writer.logOpaqueData(42, 0, nullptr);
    writer.logOleServerRegistered("C:\\s.dll");
    writer.logFontAdded("C:\\f.ttf");
    OpLogHeader header;
    OpLogRecordList r;
    ASSERT_TRUE(Read(out.bytes(), header, r).ok());
    ASSERT_EQ(r.size(), 10u);
    OpLogTextLookup texts = FakeTexts();
    EXPECT_EQ(r[0]->shortText(texts), "Create directory C:\\P");
    EXPECT_EQ(r[0]->detailText(texts), "Directory: C:\\P");
    EXPECT_EQ(r[1]->detailText(texts), "From: C:\\a\r\nTo: C:\\b");
    EXPECT_EQ(r[2]->detailText(texts), "File: C:\\f\r\nSize: 12 bytes");
    // In the text the index comes before the old value, while the record stores the old value
    // first. The arguments must follow the order of the text, or a %d would receive a string.
    EXPECT_EQ(r[3]->detailText(texts), "File: C:\\w.ini\r\nSection: Intl\r\nKey: sLanguage\r\nIndex: 1\r\nOld value: deu");
    EXPECT_EQ(r[4]->detailText(texts),
              "Group: Pellam\r\nItem: Pellam\r\nCommand: C:\\Pellam\\bin\\pellam.exe -open\r\n"
              "Icon: C:\\Pellam\\bin\\pellam.ico,2\r\nDirectory: C:\\Pellam");
    // The short text abbreviates the root to HKLM and the detail text spells it out, so the two
    // come from different renderings of one key.
    EXPECT_EQ(r[5]->shortText(texts), "Create key HKLM\\Software\\V");
    EXPECT_EQ(r[5]->detailText(texts), "Key: HKEY_LOCAL_MACHINE\\Software\\V");
    EXPECT_EQ(r[6]->shortText(texts), "Create value Unknown\\Odd Name");
    EXPECT_EQ(r[6]->detailText(texts), "Key: Unknown\\Odd\r\nValue: Name");
    EXPECT_EQ(r[7]->shortText(texts), "Data 42");
    EXPECT_EQ(r[8]->shortText(texts), "Register server C:\\s.dll");
    EXPECT_EQ(r[8]->detailText(texts), "Server: C:\\s.dll");
    EXPECT_EQ(r[9]->shortText(texts), "NO SUCH STRING!!!");  // 197 is not in the table
    EXPECT_EQ(OpLogStateText(texts, OpLogState::Pending), "Pending");
    EXPECT_EQ(OpLogStateText(texts, OpLogState::UndoFailed), "Failed");
    // The table has no entry for the number that Kept asks for, so the placeholder comes back
    // instead of an error or an empty text.
    EXPECT_EQ(OpLogStateText(texts, OpLogState::Kept), "NO SUCH STRING!!!");
}

// Every kind's text numbers and arguments, from the table of texts: each
// text shows as "number(argument|argument...)".
TEST(OpLogTexts, EveryKindFillsItsTextsWithItsArgumentsInOrder) {
    struct Texts {
        OpLogKind kind;
        std::string shortText;
        std::string detailText;
    };
    // Rows follow the order of EveryKind. Several kinds share a detail text: 167 serves those that
    // name a single file, 189 both key records and 194 all three value records, while the short
    // texts differ for each kind.
    const Texts table[] = {
        {OpLogKind::DirCreated, R"(161(C:\Pellam))", R"(162(C:\Pellam))"},
        {OpLogKind::DirRemoved, R"(163(C:\Old))", R"(162(C:\Old))"},
        {OpLogKind::FileDeleted, R"(166(C:\a.txt))", R"(167(C:\a.txt))"},
        {OpLogKind::FileMoved, R"(164(C:\a))", R"(165(C:\a|C:\bb))"},
        {OpLogKind::FileCreated, R"(168(C:\new.dll))", R"(167(C:\new.dll))"},
        {OpLogKind::FileSizeSaved, R"(169(C:\log.txt))", R"(170(C:\log.txt|4096))"},
        {OpLogKind::AttributesChanged, R"(171(C:\r.txt))", R"(167(C:\r.txt))"},
        {OpLogKind::IniSectionAdded, "177(Pellam)", R"(179(C:\w.ini|Pellam))"},
        {OpLogKind::IniSectionDeleted, "178(Old)", R"(179(C:\w.ini|Old))"},
        {OpLogKind::IniEntryInserted, "172(device)", R"(173(C:\s.ini|386Enh|device|2))"},
        {OpLogKind::IniEntryDeleted, "174(device)", R"(176(C:\s.ini|386Enh|device|1|vpd.386))"},
        {OpLogKind::IniEntryChanged, "175(sLanguage)", R"(176(C:\w.ini|Intl|sLanguage|3|deu))"},
        {OpLogKind::GroupCreated, "182(Pellam)", "180(Pellam)"},
        {OpLogKind::GroupDeleted, "183(Old group)", "180(Old group)"},
        {OpLogKind::GroupItemCreated, "184(Readme)", "185(Pellam|Readme)"},
        {OpLogKind::GroupItemDeleted, "186(Pellam)",
         R"(187(Tools|Pellam|C:\Pellam\bin\pellam.exe -open|C:\Pellam\bin\pellam.ico|2|C:\Pellam))"},
        {OpLogKind::RegKeyCreated, R"(188(HKLM\Software\VANTOR\PELLAM))",
         R"(189(HKEY_LOCAL_MACHINE\Software\VANTOR\PELLAM))"},
        {OpLogKind::RegKeyDeleted, R"(191(HKCU\Software\Old))", R"(189(HKEY_CURRENT_USER\Software\Old))"},
        {OpLogKind::RegValueCreated, R"(193(HKCR\.pel|Content Type))", R"(194(HKEY_CLASSES_ROOT\.pel|Content Type))"},
        {OpLogKind::RegValueChanged, R"(196(HKUS\.DEFAULT\X|Path))", R"(194(HKEY_USERS\.DEFAULT\X|Path))"},
        {OpLogKind::RegValueDeleted, R"(195(HKCF\System\Y|Z))", R"(194(HKEY_CURRENT_CONFIG\System\Y|Z))"},
        {OpLogKind::FontAdded, R"(197(C:\WINDOWS\FONTS\trv10.ttf))", R"(167(C:\WINDOWS\FONTS\trv10.ttf))"},
        {OpLogKind::OleServerRegistered, R"(5(C:\p\ole.dll))", R"(6(C:\p\ole.dll))"},
        {OpLogKind::OpaqueData, "198(42)", "199(42)"},
    };
    // More conversions than any text has arguments; those left over print nothing.
    OpLogTextLookup texts = [](int number) { return std::to_string(number) + "(%s|%s|%s|%s|%s|%s|%s)"; };
    // Removes the bars that unused arguments leave before the closing bracket:
    // "161(C:\\Pellam||||||)" becomes "161(C:\\Pellam)". The loop stops at the first argument that
    // is not empty, and the size test keeps the index from wrapping on a very short text.
    auto shown = [](std::string text) {
        while (text.size() >= 2 && text[text.size() - 2] == '|') text.erase(text.size() - 2, 1);
        return text;
    };
    std::vector<KindCase> cases = EveryKind();
    ASSERT_EQ(cases.size(), std::size(table));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(OpLogKindName(static_cast<std::int32_t>(cases[i].kind)));
        // Stops the test if the two lists get out of step, which would otherwise show as
        // misleading text mismatches in each later row.
        ASSERT_EQ(cases[i].kind, table[i].kind);
        // Each kind gets a log of its own, so the record under test is at index 0 and a failed
        // kind cannot shift the others.
        MemoryOutputStream out;
        ASSERT_TRUE(SampleHeader().writeRecord(out));
        StreamOpLogWriter writer(out);
        ASSERT_TRUE(cases[i].write(writer));
        OpLogHeader header;
        OpLogRecordList records;
        ASSERT_TRUE(Read(out.bytes(), header, records).ok());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(shown(records[0]->shortText(texts)), table[i].shortText);
        EXPECT_EQ(shown(records[0]->detailText(texts)), table[i].detailText);
    }
}

TEST(OpLogTexts, ItemBlockWithoutNulsShowsOnlyItsOwnBytes) {
    GroupItemDeletedRecord record;
    // Fills the whole field and leaves no NUL, as a damaged block might. The command line behind
    // it is filled with another letter, so a read that ran on past the 60 bytes would show a C.
    std::memset(record.item.name, 'N', sizeof record.item.name);
    std::memset(record.item.commandLine, 'C', sizeof record.item.commandLine);
    EXPECT_EQ(record.item.nameText(), std::string(60, 'N'));
    EXPECT_EQ(record.shortText([](int) { return std::string("%s"); }), std::string(60, 'N'));
}

// ---- the working file and its placing ------------------------------------------

TEST(OpLogFiles, WorkingFileHoldsTheHeaderAtOnceAndEachRecordAsItComes) {
    ScratchDirectory dir;
    auto writer = FileOpLogWriter::Create(dir.path(), SampleHeader());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->path(), OpLogPath(dir.path(), "cvlog3.nnn"));
    std::vector<std::uint8_t> header = HeaderBytes();
    // Read while the writer is still open: the header must already be in the file and not in a
    // buffer, so that an interrupted run leaves a readable log.
    EXPECT_EQ(ReadWholeFile(writer->path()), std::string(header.begin(), header.end()));
    ASSERT_TRUE(writer->logDirCreated("C:\\P"));
    // The record adds 8 bytes for kind and phase, then a length byte and the 4 characters of the
    // path.
    EXPECT_EQ(ReadWholeFile(writer->path()).size(), header.size() + 8 + 5);  // before closing
    EXPECT_TRUE(writer->close());
    // A closed writer refuses further records instead of opening the file again, and the load
    // below still finds only the first.
    EXPECT_FALSE(writer->logDirCreated("C:\\Q"));

    OpLogHeader back;
    OpLogRecordList records;
    ASSERT_TRUE(ReadOpLogFile(writer->path(), back, records).ok());
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(back.productName, "Pellam 4.2");
}

TEST(OpLogFiles, NoWriterWhenTheWorkingFileCannotBeOpened) {
    ScratchDirectory dir;
    // Create does not make a missing directory. It reports the failure by null, so a caller has to
    // test the pointer before logging.
    EXPECT_EQ(FileOpLogWriter::Create(dir.file("missing-directory"), SampleHeader()), nullptr);
    OpLogHeader header;
    OpLogRecordList records;
    // A file that cannot be opened has an error of its own, apart from BadHeader, which is given
    // for bytes that are there but too short.
    EXPECT_EQ(ReadOpLogFile(dir.file("cvlog3.000"), header, records).error, OpLogError::Unreadable);
}

// Writes a log with `count` records to `path`.
void WriteLog(const std::string& path, const OpLogHeader& header, int count, const std::string& prefix) {
    MemoryOutputStream out;
    header.writeRecord(out);
    StreamOpLogWriter writer(out);
    // The number of the record becomes the end of its path, which lets tests name an exact record
    // later. A count of 0 leaves a log with only its header.
    for (int i = 0; i < count; ++i) writer.logFileCreated(prefix + std::to_string(i));
    // ASSERT_TRUE returns from this helper alone, so the calling test goes on after a failed
    // write.
    ASSERT_TRUE(WriteWholeFile(path, std::string(out.bytes().begin(), out.bytes().end())));
}

TEST(OpLogFiles, NumbersProbeFromZeroAndUseTheFirstMissingName) {
    ScratchDirectory dir;
    EXPECT_EQ(NumberedOpLogName(7), "cvlog3.007");
    EXPECT_EQ(FirstMissingOpLogNumber(dir.path()), 0);
    EXPECT_EQ(LastExistingOpLogNumber(dir.path()), -1);
    // Extending is asked for, but with no numbered log in the directory the plan falls back to a
    // new number.
    OpLogPlacement none = PlanOpLogPlacement(dir.path(), true);
    EXPECT_EQ(none.action, OpLogPlacement::NewNumber);  // nothing to extend yet
    EXPECT_EQ(none.number, 0);

    WriteLog(dir.file("cvlog3.000"), SampleHeader(), 1, "a");
    WriteLog(dir.file("cvlog3.002"), SampleHeader(), 1, "c");
    // Logs 0 and 2 exist now, so the gap at 1 is the first missing name and is used before 3.
    OpLogPlacement fresh = PlanOpLogPlacement(dir.path(), false);
    EXPECT_EQ(fresh.action, OpLogPlacement::NewNumber);
    EXPECT_EQ(fresh.number, 1);
    EXPECT_EQ(fresh.path, dir.file("cvlog3.001"));
    OpLogPlacement extend = PlanOpLogPlacement(dir.path(), true);
    EXPECT_EQ(extend.action, OpLogPlacement::AppendToExisting);
    // Probing stops at the gap, so the last existing number is 0 and not 2. A log behind a gap is
    // not seen when a log is to be extended.
    EXPECT_EQ(extend.number, 0);
    EXPECT_EQ(extend.path, dir.file("cvlog3.000"));
}

TEST(OpLogFiles, ExtendingAppendsOnlyTheRecordsAndKeepsTheFirstHeader) {
    ScratchDirectory dir;
    OpLogHeader first = SampleHeader();
    OpLogHeader second = SampleHeader();
    // Differs from the first header in mode, language and name, so the checks below can tell which
    // of the two survived.
    second.uninstallMode = 2;
    second.languageIndex = 5;
    second.productName = "Pellam extension";
    WriteLog(dir.file("cvlog3.000"), first, 2, "first");
    // Enough records for several 1024-byte blocks.
    WriteLog(dir.file("cvlog3.nnn"), second, 200, "C:\\Pellam\\extension\\file");
    ASSERT_TRUE(OpLogHasRecords(dir.file("cvlog3.nnn")));
    // The 200 records come to 7090 bytes, about seven blocks, so a mistake at the edge between two
    // blocks would damage a record and fail the load.
    OpLogAppendResult appended = AppendOpLogRecords(dir.file("cvlog3.nnn"), dir.file("cvlog3.000"));
    ASSERT_TRUE(appended.ok()) << appended.describe();
    EXPECT_EQ(appended.recordsAppended, 200u);

    OpLogHeader header;
    OpLogRecordList records;
    ASSERT_TRUE(ReadOpLogFile(dir.file("cvlog3.000"), header, records).ok());
    EXPECT_EQ(header.uninstallMode, 1);
    EXPECT_EQ(header.languageIndex, 3);
    EXPECT_EQ(header.productName, "Pellam 4.2");
    ASSERT_EQ(records.size(), 202u);
    EXPECT_EQ(Describe(*records[1]), "FileCreated path=\"first1\"");
    // The two earlier records come first, so index 201 is the last of the 200 and ends in 199.
    // Index 1 above it is still the second record of the first log.
    EXPECT_EQ(Describe(*records[201]), "FileCreated path=\"C:\\\\Pellam\\\\extension\\\\file199\"");
}

TEST(OpLogFiles, AppendingADamagedWorkingLogAppendsWhatReadsAndReportsTheRest) {
    ScratchDirectory dir;
    WriteLog(dir.file("cvlog3.000"), SampleHeader(), 1, "first");
    WriteLog(dir.file("cvlog3.nnn"), SampleHeader(), 3, "w");
    std::string working = ReadWholeFile(dir.file("cvlog3.nnn"));
    // The third record is 11 bytes long and ends in the two characters of "w2". Cutting two bytes
    // removes its text but leaves the length that announces it.
    ASSERT_TRUE(WriteWholeFile(dir.file("cvlog3.nnn"), working.substr(0, working.size() - 2)));
    OpLogAppendResult appended = AppendOpLogRecords(dir.file("cvlog3.nnn"), dir.file("cvlog3.000"));
    EXPECT_FALSE(appended.ok());
    EXPECT_EQ(appended.status, OpLogAppendResult::AppendedReadable);
    EXPECT_EQ(appended.recordsAppended, 2u);
    EXPECT_EQ(appended.working.error, OpLogError::BadRecord);
    // The message counts records from 1, unlike recordIndex: after two complete records the
    // damaged one is the third.
    EXPECT_THAT(appended.describe(), HasSubstr("record 3 at offset"));
    OpLogHeader header;
    OpLogRecordList records;
    ASSERT_TRUE(ReadOpLogFile(dir.file("cvlog3.000"), header, records).ok());
    EXPECT_EQ(records.size(), 3u);  // the first log's one and the two complete ones

    // Taken after the append above, so it includes the two records gained there. The last line
    // compares with it to show that neither refused append changed the log.
    const std::string before = ReadWholeFile(dir.file("cvlog3.000"));
    EXPECT_EQ(AppendOpLogRecords(dir.file("cvlog3.nnn"), dir.file("cvlog3.005")).status,  // no such log
              OpLogAppendResult::NotAppended);
    // Ten bytes end within the header, so no record can be located and nothing is appended, unlike
    // the cut within a record above.
    ASSERT_TRUE(WriteWholeFile(dir.file("cvlog3.nnn"), working.substr(0, 10)));  // inside the header
    OpLogAppendResult headerless = AppendOpLogRecords(dir.file("cvlog3.nnn"), dir.file("cvlog3.000"));
    EXPECT_EQ(headerless.status, OpLogAppendResult::NotAppended);
    EXPECT_THAT(headerless.describe(), HasSubstr("header"));
    EXPECT_EQ(ReadWholeFile(dir.file("cvlog3.000")), before);
}

#ifndef _WIN32
// A file size limit stands for a full disk: writes past it fail part-way
// (EFBIG instead of ENOSPC), with no file system to fill.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The signal is ignored before the limit is set. By default SIGXFSZ ends the process at
        // the first write past the limit; when ignored, the write returns an error instead.
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the constructor in reverse: the limit is lifted before the old signal handling
    // returns, so no write can meet the limit with the default action in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    // Tests assert this first, because without the limit in force an append would succeed and the
    // expected failure would never occur.
    bool set() const { return set_; }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
    bool set_ = false;
};

TEST(OpLogFiles, AppendThatFailsPartWayLeavesTheEarlierLogAsItWas) {
    ScratchDirectory dir;
    WriteLog(dir.file("cvlog3.000"), SampleHeader(), 2, "first");
    WriteLog(dir.file("cvlog3.nnn"), SampleHeader(), 200, "C:\\Pellam\\extension\\file");
    const std::string before = ReadWholeFile(dir.file("cvlog3.000"));
    // Room for part of the records: the disk fills inside a record, in a
    // write of the C library's buffer or in its last flush at the close.
    for (std::size_t room : {1500u, 5000u}) {
        SCOPED_TRACE(room);
        OpLogAppendResult appended;
        {
            // The records to append take 7090 bytes, so both 1500 and 5000 stop the append
            // part-way. The limit holds for the whole process, and the inner block lifts it before
            // the checks read files or print anything.
            FileSizeLimit full(before.size() + room);
            ASSERT_TRUE(full.set());
            appended = AppendOpLogRecords(dir.file("cvlog3.nnn"), dir.file("cvlog3.000"));
        }
        EXPECT_EQ(appended.status, OpLogAppendResult::NotAppended);
        EXPECT_TRUE(appended.targetRestored);
        // Some records did reach the file before the failure, but it was cut back to its earlier
        // length, so the count must not include them.
        EXPECT_EQ(appended.recordsAppended, 0u);
        EXPECT_THAT(appended.describe(), HasSubstr("keeps its earlier " + std::to_string(before.size()) + " bytes"));
        const std::string after = ReadWholeFile(dir.file("cvlog3.000"));
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(after == before);
        OpLogHeader header;
        OpLogRecordList records;
        EXPECT_TRUE(ReadOpLogFile(dir.file("cvlog3.000"), header, records).ok());
        EXPECT_EQ(records.size(), 2u);
    }
}

// The working log's writer when the file cannot grow: the record that does
// not fit is refused and cut off again, at every room left inside it, and
// the log reads whole up to the record before (a torn end would make the
// uninstaller refuse all of it). Not full as a disk is full: the writer
// does not claim so.
TEST(OpLogFiles, TheWorkingLogEndsWithItsLastWholeRecordWhenTheFileCannotGrow) {
    ScratchDirectory dir;
    // With its digit the path has 121 characters; a length byte and 8 bytes of kind and phase make
    // 130. The rooms tried run from 0 to 126, so none of them fits a third record.
    const std::string path(120, 'p');
    for (std::size_t room = 0; room < 130; room += 7) {  // a record is 130 bytes
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes of the third record");
        std::size_t logged = 0;
        std::size_t twoRecords = 0;
        {
            // Every round creates the working log anew in the same directory. The counts below
            // hold only because this starts the file over and does not add to the log of the round
            // before.
            auto writer = FileOpLogWriter::Create(dir.path(), SampleHeader());
            ASSERT_TRUE(writer != nullptr);
            ASSERT_TRUE(writer->logFileCreated(path + "1") && writer->logFileCreated(path + "2"));
            logged = 2;
            // Measured while the writer is open, which gives the true size because each record is
            // in the file as soon as its call returns.
            twoRecords = ReadWholeFile(writer->path()).size();
            // Declared after the writer and so destroyed before it: the limit is lifted by the
            // time the writer goes away and closes the file.
            FileSizeLimit full(twoRecords + room);
            ASSERT_TRUE(full.set());
            while (logged < 10 && writer->logFileCreated(path + std::to_string(logged + 1))) ++logged;
            EXPECT_FALSE(writer->lastFailureWasDiskFull());
        }
        EXPECT_EQ(logged, 2u);
        OpLogHeader header;
        OpLogRecordList records;
        const OpLogReadResult read = ReadOpLogFile(dir.file("cvlog3.nnn"), header, records);
        EXPECT_TRUE(read.ok()) << read.describe();
        EXPECT_EQ(records.size(), 2u);
        // The exact size shows that the bytes of the refused record were cut off. A few stray
        // bytes at the end would make the reader report a bad record.
        EXPECT_EQ(ReadWholeFile(dir.file("cvlog3.nnn")).size(), twoRecords);
    }
}
// Windows has no such limit, and Wine does not enforce locked ranges on
// writes, so there is no full disk to provoke under Wine.
#endif

TEST(FileIdentity, TheKeptTextReadsBackAndAnythingElseIsNoIdentity) {
    const FileIdentity identity{123456789012ull, 0x0badf00d};
    // The checksum is padded to 8 lowercase hex digits, which keeps the leading zero. Parse
    // accepts only that form, so a change to the text would invalidate identities already kept.
    EXPECT_EQ(identity.text(), "123456789012 0badf00d");
    EXPECT_EQ(FileIdentity::Parse(identity.text()), identity);
    // Each text breaks one rule: a missing part, 7 or 9 hex digits, a leading letter, a second
    // space, capital digits, a sign, or a size beyond 18446744073709551615, the largest 64-bit
    // value.
    for (const char* bad : {"", "12", "12 ", "12 0badf00", "12 0badf00dd", "x12 0badf00d", "12  0badf00d",
                            "12 0BADF00D", "-1 0badf00d", "99999999999999999999 0badf00d"}) {
        EXPECT_FALSE(FileIdentity::Parse(bad).has_value()) << '"' << bad << '"';
    }
}

TEST(FileIdentity, SizeAndCrc32OfTheBytes) {
    ScratchDirectory dir;
    ASSERT_TRUE(pellam::test::WriteWholeFile(dir.file("check"), "123456789"));
    EXPECT_EQ(FileIdentityOf(dir.file("check")), (FileIdentity{9, 0xcbf43926}));  // the CRC-32 check value
    ASSERT_TRUE(pellam::test::WriteWholeFile(dir.file("other"), "123456788"));
    // Both files have 9 bytes and differ in the last one, so only the checksum can tell them
    // apart.
    EXPECT_NE(FileIdentityOf(dir.file("other")), FileIdentityOf(dir.file("check")));
    // An absent file has no identity at all, which keeps it apart from an empty file with size 0.
    EXPECT_FALSE(FileIdentityOf(dir.file("absent")).has_value());
}

TEST(OpLogFiles, WorkingLogWithoutRecordsGetsNoNumber) {
    ScratchDirectory dir;
    WriteLog(dir.file("cvlog3.nnn"), SampleHeader(), 0, "");
    // A header alone does not count as content. The absent file below gives the same answer, so a
    // caller cannot tell the two cases apart by this call.
    EXPECT_FALSE(OpLogHasRecords(dir.file("cvlog3.nnn")));
    EXPECT_FALSE(OpLogHasRecords(dir.file("absent")));
}

TEST(CheckDiagnostic, TextNamesTheLineAndTheSourceStem) {
    // Directory and extension are stripped for both kinds of separator, whatever the platform the
    // test runs on.
    EXPECT_EQ(CheckFailureText(12, "C:\\src\\installer\\langset.cpp"), "Check failed at line 12 in file langset");
    EXPECT_EQ(CheckFailureText(3, "/work/core/installer/oplog/oplog.cpp"), "Check failed at line 3 in file oplog");

    // Static so that the reporter, a lambda without captures, can write to it.
    static std::string seen;
    CheckReporter previous = SetCheckReporter([](const char* text) { seen = text; });
    // The check reports and then yields the value of its condition, so the program goes on and the
    // caller decides what to do about false.
    EXPECT_FALSE(CV_CHECK(1 + 1 == 3));
    EXPECT_TRUE(CV_CHECK(1 + 1 == 2));
    // The reporter belongs to the whole process, so the previous one is put back before the test
    // ends.
    SetCheckReporter(previous);
    EXPECT_TRUE(IsCheckText(seen, "oplog_test")) << seen;
}

}  // namespace
}  // namespace pellam::installer
