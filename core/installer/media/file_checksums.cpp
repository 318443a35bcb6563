/*
 * Writes and reads the checksum list of the packaged files, compares it with the disk map, and
 * tallies the CRC and size of data as it passes. Parsing splits the text into lines, checks
 * signature and count, and only then reads the entries. ChecksumsMatchDiskMap compares names and
 * sizes by position, so entry order matters. The CRCs themselves are for comparing with a
 * ChecksumTally that has been fed the bytes.
 */
#include "core/installer/media/file_checksums.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace pellam::installer {

namespace {

constexpr std::string_view kSignature = "CRC32 1";
constexpr std::string_view kCountWord = "files ";

std::string Hex(std::uint32_t value) {
    // Eight digits and the terminating NUL.
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(value));
    return text;
}

bool ParseHex(std::string_view field, std::uint32_t& value) {
    if (field.size() != 8) return false;
    value = 0;
    for (const char c : field) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        // Each digit moves the earlier ones up by four bits, so "0000001f" gives 1 and then 1 * 16
        // + 15 = 31. Exactly eight digits fill the 32 bits without loss.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

bool ParseDecimal(std::string_view field, std::uint32_t& value) {
    // A lone "0" passes but "007" does not, so a number has one spelling. Ten digits at most also
    // keep the 64-bit total from overflowing before the range check below, which refuses
    // 4294967296.
    if (field.empty() || field.size() > 10 || (field.size() > 1 && field[0] == '0')) return false;
    std::uint64_t total = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        total = total * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (total > std::numeric_limits<std::uint32_t>::max()) return false;
    value = static_cast<std::uint32_t>(total);
    return true;
}

// The text up to the next blank, taken off the front of `rest`.
std::string_view Field(std::string_view& rest) {
    // Without a blank the field is the whole rest, and `rest` becomes empty. Two blanks in a row
    // give an empty field, which both number parsers refuse.
    const std::size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return field;
}

bool ParseEntry(std::string_view line, FileChecksum& entry) {
    std::string_view rest = line;
    // The || chain runs from left to right and stops at the first failure, which is what ties each
    // Field call to its column.
    if (!ParseHex(Field(rest), entry.installedCrc) || !ParseDecimal(Field(rest), entry.installedSize) ||
        !ParseHex(Field(rest), entry.storedCrc) || !ParseDecimal(Field(rest), entry.storedSize)) {
        return false;
    }
    // What is left after four fields is the name, blanks included. The unsigned comparison lets
    // bytes from 0x80 up through and refuses control characters.
    if (rest.empty()) return false;
    for (const char c : rest) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
    }
    entry.fileName = std::string(rest);
    return true;
}

}  // namespace

std::string EncodeFileChecksums(const FileChecksums& checksums) {
    std::string text;
    text.append(kSignature).append("\r\n");
    text.append(kCountWord).append(std::to_string(checksums.files.size())).append("\r\n");
    for (const FileChecksum& file : checksums.files) {
        text += Hex(file.installedCrc) + " " + std::to_string(file.installedSize) + " " + Hex(file.storedCrc) + " " +
                std::to_string(file.storedSize) + " " + file.fileName + "\r\n";
    }
    return text;
}

bool ParseFileChecksums(std::string_view text, FileChecksums& checksums, std::string& error) {
    checksums.files.clear();
    // Every failure goes through here, so entries parsed before a bad line are never left in the
    // result.
    auto fail = [&](std::size_t line, const std::string& reason) {
        checksums.files.clear();
        error = "line " + std::to_string(line) + ": " + reason;
        return false;
    };
    if (text.size() > kChecksumFileLimit) return fail(1, "the file is too large for a checksum file");
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The last line needs its line feed too; a file cut off within a line is caught here even
        // if the remaining text would parse.
        if (end == std::string_view::npos) return fail(lines.size() + 1, "the line is cut short");
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The lines are views into the caller's text; ParseEntry copies the name, so the result
        // does not depend on that text afterwards.
        lines.push_back(line);
        text.remove_prefix(end + 1);
    }
    if (lines.empty() || lines[0] != kSignature) return fail(1, "not a checksum file of the form \"CRC32 1\"");
    std::uint32_t count = 0;
    if (lines.size() < 2 || lines[1].substr(0, kCountWord.size()) != kCountWord ||
        !ParseDecimal(lines[1].substr(kCountWord.size()), count)) {
        return fail(2, "the number of files is missing");
    }
    if (lines.size() - 2 != count) {
        return fail(lines.size() < count + 2 ? lines.size() + 1 : count + 3,
                    "it names " + std::to_string(count) + " files but has " + std::to_string(lines.size() - 2));
    }
    for (std::size_t i = 2; i < lines.size(); ++i) {
        FileChecksum entry;
        if (!ParseEntry(lines[i], entry)) return fail(i + 1, "not a file's CRC, size, stored CRC, stored size and name");
        checksums.files.push_back(std::move(entry));
    }
    return true;
}

bool ChecksumsMatchDiskMap(const FileChecksums& checksums, const DiskMap& map, std::string& error) {
    if (checksums.files.size() != map.entries.size()) {
        error = "it has " + std::to_string(checksums.files.size()) + " files, the install script " +
                std::to_string(map.entries.size());
        return false;
    }
    for (std::size_t i = 0; i < map.entries.size(); ++i) {
        const DiskMapEntry& entry = map.entries[i];
        const FileChecksum& file = checksums.files[i];
        // Names must agree in case as well. The stored size is compared with packagedSize(), which
        // for an uncompressed file is the unpacked size.
        if (file.fileName != entry.fileName ||
            file.installedSize != static_cast<std::uint32_t>(entry.unpackedSize) ||
            file.storedSize != static_cast<std::uint32_t>(entry.packagedSize())) {
            error = "its file " + std::to_string(i + 1) + " (" + file.fileName + ") is not the install script's (" +
                    entry.fileName + ")";
            return false;
        }
    }
    return true;
}

void ChecksumTally::add(const unsigned char* data, std::size_t size) {
    // Counted in 64 bits, so data longer than 4 GiB cannot wrap round to a size that matches.
    size_ += size;
    while (size > 0) {
        // zlib takes the length as a uInt, so larger blocks go in pieces of at most 1 GiB; the
        // running CRC comes out as if fed at once.
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc_ = static_cast<std::uint32_t>(crc32(crc_, data, piece));
        data += piece;
        size -= piece;
    }
}

}  // namespace pellam::installer
