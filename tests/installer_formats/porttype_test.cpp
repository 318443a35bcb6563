// The portable binary stream: primitives, strings, raw blocks, field walks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/installer/porttype/fields.h"
#include "core/installer/porttype/porttype.h"

namespace pellam::installer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lengths up to 254 fit in one byte. From 255 on, 0xFF acts as an escape and the length follows in
// two bytes, low byte first, so 256 becomes FF 00 01. 255 itself needs the long form because its
// one-byte form would look like the escape.
TEST(PortableStream, StringLengthsUseOneOrThreeBytePrefixes) {
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {256, {0xFF, 0x00, 0x01}},
        {65535, {0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A cycling alphabet instead of one repeated letter, so characters that are shifted or out
        // of order fail the comparison.
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
        MemoryOutputStream out;
        ASSERT_TRUE(out.writeString(text));
        ASSERT_EQ(out.bytes().size(), c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(out.bytes().begin(), out.bytes().begin() + c.prefix.size()), c.prefix);

        MemoryInputStream in(out.bytes());
        // Starts non-empty so that the zero-length case shows the old text being replaced.
        std::string back = "old";
        ASSERT_TRUE(in.readString(back));
        EXPECT_EQ(back, text);
        EXPECT_EQ(in.remaining(), 0u);
    }
}

TEST(PortableStream, StringBeyondTheLimitIsNotWritten) {
    MemoryOutputStream out;
    // 65536 is one more than a two-byte length can hold. The refusal comes before the prefix is
    // written, so the stream is not left with half a string.
    EXPECT_FALSE(out.writeString(std::string(65536, 'x')));
    EXPECT_TRUE(out.bytes().empty());
}

// The narrow setting changes writeInt and writeUnsignedInt from four bytes to two. It can be
// switched in mid-stream.
TEST(PortableStream, NarrowAndWideAdaptiveIntegers) {
    MemoryOutputStream out;
    out.setNarrow(true);
    ASSERT_TRUE(out.writeInt(-1));
    ASSERT_TRUE(out.writeUnsignedInt(0xFFFF));
    ASSERT_TRUE(out.writeInt(0x12345678));  // narrow keeps the low 16 bits
    out.setNarrow(false);
    ASSERT_TRUE(out.writeInt(-2));
    ASSERT_TRUE(out.writeInt16(0x0102));
    ASSERT_TRUE(out.writeInt32(0x01020304));
    // In order: three narrow values of two bytes, -2 in four bytes, then the fixed 16-bit and
    // 32-bit values, all low byte first.
    EXPECT_EQ(out.bytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0xFE, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x04, 0x03,
                                  0x02, 0x01}));

    MemoryInputStream in(out.bytes());
    // The bytes carry no mark of their width, so the reader must switch at the same points as the
    // writer or every later value is misread.
    in.setNarrow(true);
    std::int32_t i = 0;
    std::uint32_t u = 0;
    ASSERT_TRUE(in.readInt(i));
    EXPECT_EQ(i, -1);
    // The same two bytes FF FF gave -1 through readInt. Here they are widened without a sign and
    // give 65535.
    ASSERT_TRUE(in.readUnsignedInt(u));
    EXPECT_EQ(u, 65535u);
    ASSERT_TRUE(in.readInt(i));
    EXPECT_EQ(i, 0x5678);
    in.setNarrow(false);
    ASSERT_TRUE(in.readInt(i));
    EXPECT_EQ(i, -2);
    std::int16_t s = 0;
    ASSERT_TRUE(in.readInt16(s));
    EXPECT_EQ(s, 0x0102);
    ASSERT_TRUE(in.readInt32(i));
    EXPECT_EQ(i, 0x01020304);
    // At the end of the data readByte returns -1, a value no byte from 0 to 255 can have.
    EXPECT_EQ(in.readByte(), -1);
}

// Each block opens a fresh stream, so every read starts at the first byte whatever the one before
// it consumed.
TEST(PortableStream, ShortDataFailsEveryPrimitive) {
    const Bytes oneByte = {0x07};
    std::int16_t s;
    std::int32_t i;
    std::uint32_t u;
    std::string text;
    {
        MemoryInputStream in(oneByte);
        EXPECT_FALSE(in.readInt16(s));
    }
    {
        MemoryInputStream in(oneByte);
        EXPECT_FALSE(in.readInt32(i));
    }
    {
        MemoryInputStream in(oneByte);
        // Even the narrow form needs two bytes, so one is still too short.
        in.setNarrow(true);
        EXPECT_FALSE(in.readUnsignedInt(u));
    }
    {
        MemoryInputStream in(oneByte);  // a length of 7 with no characters
        EXPECT_FALSE(in.readString(text));
    }
    {
        // The escape byte promises a two-byte length, but only one byte of it is present.
        const Bytes cutEscape = {0xFF, 0x10};
        MemoryInputStream in(cutEscape);
        EXPECT_FALSE(in.readString(text));
    }
    {
        MemoryInputStream in(oneByte);
        char buffer[4];
        EXPECT_FALSE(in.readBytes(buffer, 2));
    }
    {
        MemoryInputStream in(oneByte);
        // Skipping exactly to the end is allowed; one byte further is not.
        EXPECT_TRUE(in.skip(1));
        EXPECT_FALSE(in.skip(1));
    }
}

TEST(PortableStream, FixedBufferRefusesAStringThatDoesNotFit) {
    // Both members are char arrays, so the guard lies directly behind the buffer and a write past
    // the end of the buffer shows up there.
    struct Guarded {
        char buffer[260];
        char guard[16];
    };
    for (std::size_t length : {258u, 259u, 260u, 300u, 65535u}) {
        SCOPED_TRACE(length);
        MemoryOutputStream out;
        ASSERT_TRUE(out.writeString(std::string(length, 'p')));
        Guarded g;
        // The fill sets the guard and must come before the strcpy, which puts a known old value in
        // the buffer.
        std::memset(&g, 'G', sizeof g);
        std::strcpy(g.buffer, "previous");
        MemoryInputStream in(out.bytes());
        bool ok = in.readString(g.buffer, sizeof g.buffer);
        // A buffer of 260 holds 259 characters and the terminating zero.
        EXPECT_EQ(ok, length <= 259);
        if (ok) {
            EXPECT_EQ(std::string(g.buffer), std::string(length, 'p'));
        } else {
            // A refused string leaves the old contents whole, so the length has to be checked
            // before anything is copied.
            EXPECT_STREQ(g.buffer, "previous");
        }
        EXPECT_EQ(std::string(g.guard, sizeof g.guard), std::string(16, 'G'));
    }
}

// A sink that records how the raw block reaches it.
class PieceSink : public OutputStream {
public:
    // Keeps only the size of each call; the data is ignored. writeRaw comes from the base class,
    // which does the splitting.
    bool writeBytes(const void*, std::size_t count) override {
        pieces.push_back(count);
        return true;
    }
    std::vector<std::size_t> pieces;
};

TEST(PortableStream, RawBlockReachesTheSinkInPiecesOf2048) {
    std::vector<std::uint8_t> block(5000, 0xAB);
    PieceSink sink;
    ASSERT_TRUE(sink.writeRaw(block.data(), block.size()));
    // 2048 + 2048 + 904 = 5000: the last piece is the remainder, not padded.
    EXPECT_EQ(sink.pieces, (std::vector<std::size_t>{2048, 2048, 904}));
}

// A sink that stops taking bytes after a limit.
class FullSink : public OutputStream {
public:
    explicit FullSink(std::size_t room) : room_(room) {}
    bool writeBytes(const void*, std::size_t count) override {
        // A piece is taken whole or not at all, and a refused one uses up no room.
        if (count > room_) return false;
        room_ -= count;
        return true;
    }

private:
    std::size_t room_;
};

TEST(PortableStream, SinkThatRefusesBytesFailsTheWrite) {
    FullSink sink(3);
    // Four bytes can't fit in a room of three, however the write is divided.
    EXPECT_FALSE(sink.writeInt32(1));
    FullSink small(2);
    // The string needs four bytes, one for the length and three characters, so a room of two runs
    // out before the end.
    EXPECT_FALSE(small.writeString("abc"));
}

// ---- fields ------------------------------------------------------------------

struct Inner : FieldRecord<Inner> {
    std::int16_t small = 0;
    std::string name;
    // The list is built once, on the first call, and shared by all objects of the type. It holds
    // member pointers, not values, and the order of the add calls is the order of the fields in
    // the stream.
    static const FieldList<Inner>& fieldList() {
        static const FieldList<Inner> list = [] {
            FieldList<Inner> l;
            l.addInt16(&Inner::small).addText(&Inner::name);
            return l;
        }();
        return list;
    }
};

struct Outer : FieldRecord<Outer> {
    std::int32_t first = 0;
    std::uint32_t wide = 0;
    std::int32_t adaptive = 0;
    std::uint32_t unsignedAdaptive = 0;
    char path[16] = {};
    Inner inner;
    PortableDate when;
    std::string checked;

    // Returning false makes the record read fail and leaves the old value in place. The getter has
    // no such check, so a refused value can be written but not read back.
    bool setChecked(const std::string& text) {
        if (text == "refused") return false;
        checked = text;
        return true;
    }
    std::string getChecked() const { return checked; }

    static const FieldList<Outer>& fieldList() {
        static const FieldList<Outer> list = [] {
            // Changing this order changes the byte layout, and the size sum and hand-written
            // stream in the tests below follow it.
            FieldList<Outer> l;
            l.addInt32(&Outer::first)
                .addUInt32(&Outer::wide)
                .addInt(&Outer::adaptive)
                .addUnsignedInt(&Outer::unsignedAdaptive)
                .addFixedString(&Outer::path)
                .addNested(&Outer::inner)
                .addDate(&Outer::when)
                .addSetter(&Outer::setChecked, &Outer::getChecked);
            return l;
        }();
        return list;
    }
};

Outer SampleOuter() {
    Outer o;
    o.first = -5;
    o.wide = 0xFFFFFFF0u;
    o.adaptive = -300;
    // Above 32767 but below 65536, so it survives the narrow form only if read back as unsigned.
    o.unsignedAdaptive = 40000;
    std::strcpy(o.path, "C:\\x");
    o.inner.small = -2;
    o.inner.name = "inner";
    o.when = {1998, 12, 31, 23, 59, 58};
    o.checked = "fine";
    return o;
}

TEST(FieldRecords, RoundTripInBothWidthsWithNestedFieldsInline) {
    for (bool narrow : {false, true}) {
        SCOPED_TRACE(narrow);
        Outer o = SampleOuter();
        MemoryOutputStream out;
        out.setNarrow(narrow);
        ASSERT_TRUE(o.writeRecord(out));
        // The total is 58 bytes wide and 42 narrow. Only the two adaptive integers and the six
        // date parts change size, and the nested record adds no bytes of its own around its
        // fields.
        std::size_t adaptive = narrow ? 2 : 4;
        // int32, uint32, two adaptive ints, "C:\x", int16 + "inner" inline, six date ints, "fine".
        EXPECT_EQ(out.bytes().size(), 4 + 4 + 2 * adaptive + 5 + 2 + 6 + 6 * adaptive + 5);

        Outer back;
        MemoryInputStream in(out.bytes());
        in.setNarrow(narrow);
        ASSERT_TRUE(back.readRecord(in));
        EXPECT_EQ(back.first, -5);
        EXPECT_EQ(back.wide, 0xFFFFFFF0u);
        EXPECT_EQ(back.adaptive, -300);
        EXPECT_EQ(back.unsignedAdaptive, narrow ? 40000u : 40000u);
        EXPECT_STREQ(back.path, "C:\\x");
        EXPECT_EQ(back.inner.small, -2);
        EXPECT_EQ(back.inner.name, "inner");
        EXPECT_EQ(back.when.year, 1998);
        EXPECT_EQ(back.when.second, 58);
        EXPECT_EQ(back.checked, "fine");
        EXPECT_EQ(in.remaining(), 0u);
    }
}

TEST(FieldRecords, SecondFieldHittingTheEndFailsAndTheFirstKeepsItsValue) {
    MemoryOutputStream out;
    ASSERT_TRUE(out.writeInt32(77));
    // The stream holds six bytes: four for the first field, leaving two where the second needs
    // four.
    ASSERT_TRUE(out.writeInt16(1));  // half of the second field
    Outer o;
    o.wide = 9;
    MemoryInputStream in(out.bytes());
    EXPECT_FALSE(o.readRecord(in));
    EXPECT_EQ(o.first, 77);
    // A field is assigned only once its read has succeeded, so the preset 9 stays.
    EXPECT_EQ(o.wide, 9u);
}

TEST(FieldRecords, SetterRefusalAndOversizedFixedStringFailTheRead) {
    Outer o = SampleOuter();
    // Set directly, not through setChecked, so that the record can be written with a value the
    // reader will refuse.
    o.checked = "refused";
    MemoryOutputStream out;
    ASSERT_TRUE(o.writeRecord(out));
    Outer back;
    MemoryInputStream in(out.bytes());
    EXPECT_FALSE(back.readRecord(in));
    // A failed read is not rolled back: fields ahead of the failure already hold the new values.
    EXPECT_EQ(back.inner.name, "inner");  // read before the refusal

    // A 16-byte path buffer takes 15 characters, not 16.
    MemoryOutputStream longPath;
    // These four values stand for the fields listed ahead of path, so that the read gets as far as
    // the long string.
    longPath.writeInt32(1);
    longPath.writeUInt32(2);
    longPath.writeInt(3);
    longPath.writeUnsignedInt(4);
    longPath.writeString(std::string(16, 'q'));
    Outer tooLong;
    MemoryInputStream in2(longPath.bytes());
    EXPECT_FALSE(tooLong.readRecord(in2));
    EXPECT_STREQ(tooLong.path, "");
}

// All three objects share one static field list, so this would fail if the list kept values or the
// address of one object.
TEST(FieldRecords, TwoRecordsOfOneTypeKeepTheirOwnValues) {
    Outer a = SampleOuter();
    MemoryOutputStream out;
    ASSERT_TRUE(a.writeRecord(out));
    // Changed after the write, so the -5 found in c can only come from the stream.
    a.first = 1;
    Outer b = SampleOuter();
    b.first = 2;
    MemoryInputStream in(out.bytes());
    Outer c;
    ASSERT_TRUE(c.readRecord(in));
    EXPECT_EQ(a.first, 1);
    EXPECT_EQ(b.first, 2);
    EXPECT_EQ(c.first, -5);
}

TEST(FieldRecords, EmptyListSucceeds) {
    struct Empty : FieldRecord<Empty> {
        static const FieldList<Empty>& fieldList() {
            static const FieldList<Empty> list;
            return list;
        }
    } e;
    // An empty list reads nothing, so a null buffer of length zero is enough.
    MemoryInputStream in(nullptr, 0);
    EXPECT_TRUE(e.readRecord(in));
    MemoryOutputStream out;
    EXPECT_TRUE(e.writeRecord(out));
    EXPECT_TRUE(out.bytes().empty());
}

}  // namespace
}  // namespace pellam::installer
