#pragma once
// The installer's one binary encoding: little-endian numbers, adaptive
// integers whose width follows the stream's narrow flag, length-prefixed
// strings and raw blocks, carried by an input and an output stream. The
// install script, the screen description, the language offer and the
// operation log all read and write through these streams.
//
// Every primitive answers success or failure and never reports by itself;
// the owner of the stream decides what a failure means.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pellam::installer {

// Longest string the encoding can carry (its long length is 16 bits).
constexpr std::size_t kPortableStringMaxLength = 65535;
// Largest piece of a raw block handed to the sink at once.
constexpr std::size_t kRawBlockPieceSize = 2048;

class InputStream {
public:
    virtual ~InputStream() = default;

    // The next byte (0 to 255), or -1 at the end of the data.
    virtual int readByte() = 0;
    // Exactly `count` bytes into `buffer`; false when fewer are available.
    virtual bool readBytes(void* buffer, std::size_t count);
    // Reads and discards `count` bytes; false at the end of the data.
    bool skip(std::size_t count);

    // Narrow: adaptive integers take 2 bytes instead of 4.
    bool narrow() const { return narrow_; }
    void setNarrow(bool narrow) { narrow_ = narrow; }
    // Format version of the document being read (set by its reader).
    int formatVersion() const { return formatVersion_; }
    void setFormatVersion(int version) { formatVersion_ = version; }

    bool readByteValue(std::uint8_t& value);
    bool readInt16(std::int16_t& value);
    bool readUInt16(std::uint16_t& value);
    bool readInt32(std::int32_t& value);
    bool readUInt32(std::uint32_t& value);
    // Adaptive int: narrow 16 bits sign-extended, wide 32 bits.
    bool readInt(std::int32_t& value);
    // Unsigned adaptive int: narrow 16 bits zero-extended, wide 32 bits.
    bool readUnsignedInt(std::uint32_t& value);
    // A string into a growable text.
    bool readString(std::string& value);
    // A string into a fixed buffer of `capacity` bytes (NUL included). A
    // string that does not fit is refused as a failed read and the buffer
    // keeps what it held.
    bool readString(char* buffer, std::size_t capacity);
    // A raw block of exactly `count` bytes.
    bool readRaw(void* buffer, std::size_t count) { return readBytes(buffer, count); }

private:
    bool readLength(std::size_t& length);

    bool narrow_ = false;
    int formatVersion_ = 0;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;

    // All `count` bytes to the sink; false when the sink does not take them all.
    virtual bool writeBytes(const void* data, std::size_t count) = 0;
    bool writeByte(int value);

    bool narrow() const { return narrow_; }
    void setNarrow(bool narrow) { narrow_ = narrow; }

    bool writeInt16(std::int16_t value);
    bool writeInt32(std::int32_t value);
    bool writeUInt32(std::uint32_t value);
    // Adaptive int: narrow the low 16 bits, wide 32 bits.
    bool writeInt(std::int32_t value);
    bool writeUnsignedInt(std::uint32_t value);
    // Fails (writing nothing) for a string longer than 65535 bytes.
    bool writeString(std::string_view value);
    // Handed to the sink in pieces of at most 2048 bytes.
    bool writeRaw(const void* data, std::size_t count);

private:
    bool narrow_ = false;
};

// Over bytes held by the caller (which must outlive the stream).
class MemoryInputStream : public InputStream {
public:
    MemoryInputStream(const void* data, std::size_t size);
    explicit MemoryInputStream(const std::vector<std::uint8_t>& data);
    explicit MemoryInputStream(std::string_view data);

    int readByte() override;
    bool readBytes(void* buffer, std::size_t count) override;
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return size_ - position_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Into a growing byte vector.
class MemoryOutputStream : public OutputStream {
public:
    bool writeBytes(const void* data, std::size_t count) override;
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Over a C stream opened in binary mode; the stream stays the caller's.
class FileInputStream : public InputStream {
public:
    explicit FileInputStream(std::FILE* file) : file_(file) {}
    int readByte() override;
    bool readBytes(void* buffer, std::size_t count) override;
    // False when a read error (rather than the end of the file) stopped a read.
    bool failed() const;

private:
    std::FILE* file_;
};

class FileOutputStream : public OutputStream {
public:
    explicit FileOutputStream(std::FILE* file) : file_(file) {}
    bool writeBytes(const void* data, std::size_t count) override;

private:
    std::FILE* file_;
};

// Opens and closes a C stream (one owner, closed on every path).
class OwnedFile {
public:
    OwnedFile() = default;
    OwnedFile(const std::string& path, const char* mode);
    ~OwnedFile();
    OwnedFile(OwnedFile&& other) noexcept : file_(other.release()) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;

    explicit operator bool() const { return file_ != nullptr; }
    std::FILE* get() const { return file_; }
    std::FILE* release();
    // Closes now; false when the close (the final flush) failed.
    bool close();

private:
    std::FILE* file_ = nullptr;
};

// Whether `path` names a directory (false for a file or nothing there). The
// readers ask first: Linux opens a directory and fails its first read,
// Windows refuses to open it, and a user should hear the same from both.
bool PathIsADirectory(const std::string& path);

}  // namespace pellam::installer
