#include "core/installer/porttype/porttype.h"

#include <sys/stat.h>

#include <cstring>

namespace pellam::installer {

// ---- input ---------------------------------------------------------------

bool InputStream::readBytes(void* buffer, std::size_t count) {
    // Fallback for sources that supply only readByte. After a short read the bytes already fetched
    // stay in the buffer.
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < count; ++i) {
        int c = readByte();
        if (c < 0) return false;
        out[i] = static_cast<std::uint8_t>(c);
    }
    return true;
}

bool InputStream::skip(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (readByte() < 0) return false;
    }
    return true;
}

bool InputStream::readByteValue(std::uint8_t& value) {
    int c = readByte();
    if (c < 0) return false;
    value = static_cast<std::uint8_t>(c);
    return true;
}

bool InputStream::readUInt16(std::uint16_t& value) {
    std::uint8_t b[2];
    if (!readBytes(b, 2)) return false;
    // Low byte first: the bytes 34 12 give 0x34 | 0x1200 = 0x1234.
    value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool InputStream::readInt16(std::int16_t& value) {
    std::uint16_t u;
    if (!readUInt16(u)) return false;
    value = static_cast<std::int16_t>(u);
    return true;
}

bool InputStream::readUInt32(std::uint32_t& value) {
    std::uint8_t b[4];
    if (!readBytes(b, 4)) return false;
    // Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would
    // not fit a plain int.
    value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

bool InputStream::readInt32(std::int32_t& value) {
    std::uint32_t u;
    if (!readUInt32(u)) return false;
    value = static_cast<std::int32_t>(u);
    return true;
}

bool InputStream::readInt(std::int32_t& value) {
    if (!narrow_) return readInt32(value);
    std::int16_t v;
    if (!readInt16(v)) return false;
    // Widening from a signed type keeps negatives: FF FF gives -1 here but 65535 through
    // readUnsignedInt.
    value = v;
    return true;
}

bool InputStream::readUnsignedInt(std::uint32_t& value) {
    if (!narrow_) return readUInt32(value);
    std::uint16_t v;
    if (!readUInt16(v)) return false;
    value = v;
    return true;
}

bool InputStream::readLength(std::size_t& length) {
    std::uint8_t first;
    if (!readByteValue(first)) return false;
    // 255 is not a length but announces a 16-bit one: FF 2C 01 means 44 + 256 = 300.
    if (first != 255) {
        length = first;
        return true;
    }
    std::uint16_t longLength;
    if (!readUInt16(longLength)) return false;
    length = longLength;
    return true;
}

bool InputStream::readString(std::string& value) {
    std::size_t length;
    if (!readLength(length)) return false;
    // The length read is at most 65535, which bounds this allocation. Reading into a local keeps
    // value unchanged on failure.
    std::string text(length, '\0');
    if (length != 0 && !readBytes(&text[0], length)) return false;
    value = std::move(text);
    return true;
}

bool InputStream::readString(char* buffer, std::size_t capacity) {
    std::size_t length;
    if (!readLength(length)) return false;
    // Zero is tested first because capacity - 1 would wrap to a huge number. A capacity of 8 takes
    // up to 7 characters. Refusal leaves the text bytes unread, so the stream then stands just
    // after the length prefix.
    if (capacity == 0 || length > capacity - 1) return false;
    // Read into a temporary first so that a short read leaves the buffer as it was.
    std::string text(length, '\0');
    if (length != 0 && !readBytes(&text[0], length)) return false;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}

// ---- output --------------------------------------------------------------

bool OutputStream::writeByte(int value) {
    std::uint8_t b = static_cast<std::uint8_t>(value);
    return writeBytes(&b, 1);
}

bool OutputStream::writeInt16(std::int16_t value) {
    std::uint16_t u = static_cast<std::uint16_t>(value);
    std::uint8_t b[2] = {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)};
    return writeBytes(b, 2);
}

bool OutputStream::writeUInt32(std::uint32_t value) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
                         static_cast<std::uint8_t>((value >> 16) & 0xFF), static_cast<std::uint8_t>(value >> 24)};
    return writeBytes(b, 4);
}

bool OutputStream::writeInt32(std::int32_t value) { return writeUInt32(static_cast<std::uint32_t>(value)); }

bool OutputStream::writeInt(std::int32_t value) {
    // The high half is dropped without a failure: 70000 goes out as 4464.
    if (narrow_) return writeInt16(static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF)));
    return writeInt32(value);
}

// The cast keeps the bit pattern, so 40000 is written narrow as 40 9C and readUnsignedInt gives
// 40000 back.
bool OutputStream::writeUnsignedInt(std::uint32_t value) { return writeInt(static_cast<std::int32_t>(value)); }

bool OutputStream::writeString(std::string_view value) {
    std::size_t length = value.size();
    if (length > kPortableStringMaxLength) return false;
    std::uint8_t prefix[3];
    std::size_t prefixSize;
    // A length of exactly 255 needs the long form, FF FF 00, because a lone FF would be read as
    // the marker.
    if (length < 255) {
        prefix[0] = static_cast<std::uint8_t>(length);
        prefixSize = 1;
    } else {
        prefix[0] = 255;
        prefix[1] = static_cast<std::uint8_t>(length & 0xFF);
        prefix[2] = static_cast<std::uint8_t>(length >> 8);
        prefixSize = 3;
    }
    if (!writeBytes(prefix, prefixSize)) return false;
    return length == 0 || writeBytes(value.data(), length);
}

bool OutputStream::writeRaw(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        // 5000 bytes go out as 2048, 2048 and 904; if a piece fails, the earlier ones are already
        // in the sink.
        std::size_t piece = count < kRawBlockPieceSize ? count : kRawBlockPieceSize;
        if (!writeBytes(bytes, piece)) return false;
        bytes += piece;
        count -= piece;
    }
    return true;
}

// ---- memory --------------------------------------------------------------

MemoryInputStream::MemoryInputStream(const void* data, std::size_t size)
    : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

MemoryInputStream::MemoryInputStream(const std::vector<std::uint8_t>& data)
    : MemoryInputStream(data.data(), data.size()) {}

MemoryInputStream::MemoryInputStream(std::string_view data) : MemoryInputStream(data.data(), data.size()) {}

int MemoryInputStream::readByte() {
    if (position_ >= size_) return -1;
    return data_[position_++];
}

bool MemoryInputStream::readBytes(void* buffer, std::size_t count) {
    // Comparing with what remains avoids overflow in position_ + count, and position_ never passes
    // size_, so the subtraction cannot wrap. A short read copies nothing but moves to the end, so
    // later non-empty reads fail too.
    if (count > size_ - position_) {
        position_ = size_;
        return false;
    }
    // An empty source may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (count != 0) std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return true;
}

bool MemoryOutputStream::writeBytes(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return true;
}

// ---- files ---------------------------------------------------------------

int FileInputStream::readByte() {
    // fgetc returns a byte as 0 to 255, so 0xFF stays distinct from EOF.
    int c = std::fgetc(file_);
    return c == EOF ? -1 : c;
}

bool FileInputStream::readBytes(void* buffer, std::size_t count) {
    return std::fread(buffer, 1, count, file_) == count;
}

bool FileInputStream::failed() const { return std::ferror(file_) != 0; }

bool FileOutputStream::writeBytes(const void* data, std::size_t count) {
    // Success means the C library took the bytes; a buffered write can still fail at the final
    // flush, which OwnedFile::close reports.
    return std::fwrite(data, 1, count, file_) == count;
}

bool PathIsADirectory(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A failed open leaves a null file_, so test the object before using get().
OwnedFile::OwnedFile(const std::string& path, const char* mode) : file_(std::fopen(path.c_str(), mode)) {}

OwnedFile::~OwnedFile() { close(); }

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
    // Without this test, self-assignment would close the file it is meant to keep. The close
    // result is dropped here, so call close() first if it matters.
    if (this != &other) {
        close();
        file_ = other.release();
    }
    return *this;
}

std::FILE* OwnedFile::release() {
    std::FILE* f = file_;
    file_ = nullptr;
    return f;
}

bool OwnedFile::close() {
    if (!file_) return true;
    bool ok = std::fclose(file_) == 0;
    // Cleared even when fclose fails, since the stream is gone either way and the destructor must
    // not close it twice.
    file_ = nullptr;
    return ok;
}

}  // namespace pellam::installer
