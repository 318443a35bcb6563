#include "core/installer/oplog/oplog_identity.h"

#include <zlib.h>

#include <cinttypes>
#include <cstdio>

#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

const char kOpLogNotTheInstallations[] =
    "%s is not the log this installation wrote (it may have been put there by someone else); nothing is undone";

std::string FileIdentity::text() const {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64 " %08" PRIx32, size, crc32);
    return buffer;
}

std::optional<FileIdentity> FileIdentity::Parse(std::string_view text) {
    FileIdentity identity;
    std::size_t i = 0;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (identity.size > (UINT64_MAX - 9) / 10) return std::nullopt;
        identity.size = identity.size * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (i >= text.size() || text[i] != ' ') return std::nullopt;
    ++i;
    if (text.size() - i != 8) return std::nullopt;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        identity.crc32 = (identity.crc32 << 4) | static_cast<std::uint32_t>(digit);
    }
    return identity;
}

std::optional<FileIdentity> FileIdentityOf(const std::string& path) {
    OwnedFile file(path, "rb");
    if (!file) return std::nullopt;
    FileIdentity identity;
    uLong crc = ::crc32(0L, Z_NULL, 0);
    unsigned char block[4096];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file.get());
        if (got > 0) {
            crc = ::crc32(crc, block, static_cast<uInt>(got));
            identity.size += got;
        }
        if (got < sizeof block) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    identity.crc32 = static_cast<std::uint32_t>(crc);
    return identity;
}

}  // namespace pellam::installer
