#include "installer/oplog/oplog.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>

#include "installer/check/check.h"
#include "installer/oplog/oplog_records.h"
#include "installer/oplog/text_format.h"

namespace pellam::installer {

const char kOpLogBadData[] = "Log file contains bad data";
const char kWorkingOpLogName[] = "cvlog3.nnn";

namespace {

const char* const kKindNames[kOpLogKindCount] = {
    "DirCreated",       "DirRemoved",         "FileMoved",        "FileDeleted",      "FileCreated",
    "FileSizeSaved",    "AttributesChanged",  "IniEntryInserted", "IniEntryDeleted",  "IniEntryChanged",
    "IniSectionAdded",  "IniSectionDeleted",  "GroupCreated",     "GroupItemCreated", "GroupDeleted",
    "GroupItemDeleted", "RegKeyCreated",      "RegKeyDeleted",    "RegValueCreated",  "RegValueChanged",
    "RegValueDeleted",  "FontAdded",          "OpaqueData",       "OleServerRegistered",
};

const char* const kRootShortNames[] = {"HKLM", "HKCR", "HKCU", "HKUS", "HKCF"};
const char* const kRootLongNames[] = {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_USERS",
                                      "HKEY_CURRENT_CONFIG"};

// Language formats are at most 255 characters, as the module's lookup gives them.
constexpr std::size_t kTextFormatMax = 255;

std::string Text(const OpLogTextLookup& texts, int number, const std::vector<TextArgument>& arguments) {
    std::string format = texts ? texts(number) : std::string();
    if (format.size() > kTextFormatMax) format.resize(kTextFormatMax);
    return FormatText(format, arguments);
}

std::string Bounded(const char* text, std::size_t size) {
    std::size_t length = 0;
    while (length < size && text[length] != '\0') ++length;
    return std::string(text, length);
}

template <std::size_t N>
std::string Bounded(const char (&text)[N]) {
    return Bounded(text, N);
}

}  // namespace

std::string QuotedForDisplay(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

namespace {

std::string HexBytes(const std::vector<std::uint8_t>& data) {
    static const char digits[] = "0123456789ABCDEF";
    constexpr std::size_t kShown = 64;
    std::string out;
    for (std::size_t i = 0; i < data.size() && i < kShown; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    if (data.size() > kShown) out += "...";
    return out;
}

// Raw data of a declared size. The buffer grows with the data actually
// present, so that a damaged size in a short file fails at the end of the
// data instead of asking for gigabytes first.
bool ReadData(InputStream& in, std::int32_t size, std::vector<std::uint8_t>& data) {
    if (size < 0) return false;
    constexpr std::size_t kChunk = 65536;
    std::vector<std::uint8_t> buffer;
    std::size_t remaining = static_cast<std::size_t>(size);
    while (remaining > 0) {
        std::size_t piece = remaining < kChunk ? remaining : kChunk;
        std::size_t old = buffer.size();
        buffer.resize(old + piece);
        if (!in.readRaw(buffer.data() + old, piece)) return false;
        remaining -= piece;
    }
    data = std::move(buffer);
    return true;
}

bool WriteData(OutputStream& out, const std::vector<std::uint8_t>& data) {
    if (data.size() > 0x7FFFFFFF) return false;
    return out.writeInt32(static_cast<std::int32_t>(data.size())) &&
           (data.empty() || out.writeRaw(data.data(), data.size()));
}

// Copies a caller's path into a record's buffer; false when it does not fit.
bool CopyPath(char (&buffer)[kOpLogPathSize], std::string_view path) {
    if (path.size() >= kOpLogPathSize) return false;
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    return true;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

const char* OpLogKindName(std::int32_t kind) {
    return kind >= 0 && kind < kOpLogKindCount ? kKindNames[kind] : nullptr;
}

const char* OpLogPhaseName(std::int32_t phase) {
    switch (phase) {
        case UndoOnUninstall: return "UndoOnUninstall";
        case KeepByDefault: return "KeepByDefault";
        case NeverUndo: return "NeverUndo";
        default: return nullptr;
    }
}

const char* OpLogStateName(OpLogState state) {
    switch (state) {
        case OpLogState::Pending: return "Pending";
        case OpLogState::Kept: return "Kept";
        case OpLogState::NotUndoable: return "NotUndoable";
        case OpLogState::Undone: return "Undone";
        case OpLogState::UndoFailed: return "UndoFailed";
    }
    return "Unknown";
}

std::string OpLogStateText(const OpLogTextLookup& texts, OpLogState state) {
    return Text(texts, 156 + static_cast<int>(state), {});
}

const char* RegistryRootShortName(std::int32_t root) {
    return root >= 0 && root <= 4 ? kRootShortNames[root] : "Unknown";
}

const char* RegistryRootLongName(std::int32_t root) {
    return root >= 0 && root <= 4 ? kRootLongNames[root] : "Unknown";
}

// ---- header, key, item block ------------------------------------------------

const FieldList<OpLogHeader>& OpLogHeader::fieldList() {
    static const FieldList<OpLogHeader> list = [] {
        FieldList<OpLogHeader> l;
        l.addInt32(&OpLogHeader::uninstallMode)
            .addInt32(&OpLogHeader::languageIndex)
            .addInt32(&OpLogHeader::settingsValueA)
            .addInt32(&OpLogHeader::settingsValueB)
            .addInt32(&OpLogHeader::undoStepMillis)
            .addText(&OpLogHeader::productName);
        return l;
    }();
    return list;
}

const FieldList<OpLogRegistryKey>& OpLogRegistryKey::fieldList() {
    static const FieldList<OpLogRegistryKey> list = [] {
        FieldList<OpLogRegistryKey> l;
        l.addFixedString(&OpLogRegistryKey::subkey).addInt32(&OpLogRegistryKey::root);
        return l;
    }();
    return list;
}

std::string OpLogRegistryKey::shortForm() const {
    return std::string(RegistryRootShortName(root)) + "\\" + Bounded(subkey);
}

std::string OpLogRegistryKey::longForm() const {
    return std::string(RegistryRootLongName(root)) + "\\" + Bounded(subkey);
}

namespace {

void PutInt(std::uint8_t* at, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    at[0] = static_cast<std::uint8_t>(u & 0xFF);
    at[1] = static_cast<std::uint8_t>((u >> 8) & 0xFF);
    at[2] = static_cast<std::uint8_t>((u >> 16) & 0xFF);
    at[3] = static_cast<std::uint8_t>(u >> 24);
}

std::int32_t GetInt(const std::uint8_t* at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                     (static_cast<std::uint32_t>(at[2]) << 16) |
                                     (static_cast<std::uint32_t>(at[3]) << 24));
}

}  // namespace

void GroupItemBlock::encode(std::uint8_t (&bytes)[kSize]) const {
    PutInt(bytes + 0, x);
    PutInt(bytes + 4, y);
    PutInt(bytes + 8, hotKey);
    PutInt(bytes + 12, iconIndex);
    PutInt(bytes + 16, startMinimized);
    std::memcpy(bytes + 20, name, sizeof name);
    std::memcpy(bytes + 80, commandLine, sizeof commandLine);
    std::memcpy(bytes + 592, iconPath, sizeof iconPath);
    std::memcpy(bytes + 852, defaultDirectory, sizeof defaultDirectory);
}

void GroupItemBlock::decode(const std::uint8_t (&bytes)[kSize]) {
    x = GetInt(bytes + 0);
    y = GetInt(bytes + 4);
    hotKey = GetInt(bytes + 8);
    iconIndex = GetInt(bytes + 12);
    startMinimized = GetInt(bytes + 16);
    std::memcpy(name, bytes + 20, sizeof name);
    std::memcpy(commandLine, bytes + 80, sizeof commandLine);
    std::memcpy(iconPath, bytes + 592, sizeof iconPath);
    std::memcpy(defaultDirectory, bytes + 852, sizeof defaultDirectory);
}

static_assert(20 + 60 + 512 + 260 + 260 == GroupItemBlock::kSize, "item block layout");

std::string GroupItemBlock::nameText() const { return Bounded(name); }
std::string GroupItemBlock::commandLineText() const { return Bounded(commandLine); }
std::string GroupItemBlock::iconPathText() const { return Bounded(iconPath); }
std::string GroupItemBlock::defaultDirectoryText() const { return Bounded(defaultDirectory); }

// ---- the common base ----------------------------------------------------------

bool OpLogRecord::undo(InstallOperations&) { return false; }

void OpLogRecord::initialiseState() {
    if (phase == UndoOnUninstall) {
        state = OpLogState::Pending;
    } else if (phase == KeepByDefault || phase == NeverUndo) {
        state = OpLogState::Kept;
    } else {
        CV_CHECK(phase >= UndoOnUninstall && phase <= NeverUndo);
        // Nobody asked for this record to be undone: leave it to the user.
        state = OpLogState::Kept;
    }
    if (!isUndoable()) state = OpLogState::NotUndoable;
}

// ---- kinds --------------------------------------------------------------------

namespace {

struct TextNumbers {
    int shortText;
    int detailText;
};

TextNumbers PathTextNumbers(OpLogKind kind) {
    switch (kind) {
        case OpLogKind::DirCreated: return {161, 162};
        case OpLogKind::DirRemoved: return {163, 162};
        case OpLogKind::FileDeleted: return {166, 167};
        case OpLogKind::FileCreated: return {168, 167};
        case OpLogKind::FontAdded: return {197, 167};
        case OpLogKind::OleServerRegistered: return {5, 6};
        default: return {0, 0};
    }
}

using Description = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// Kinds 0, 1, 3, 4, 21, 23.
template <OpLogKind K>
const FieldList<PathRecord<K>>& PathRecord<K>::fieldList() {
    static const FieldList<PathRecord<K>> list = [] {
        FieldList<PathRecord<K>> l;
        l.addFixedString(&PathRecord<K>::path);
        return l;
    }();
    return list;
}
template <OpLogKind K>
bool PathRecord<K>::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
template <OpLogKind K>
bool PathRecord<K>::readBody(InputStream& in) { return fieldList().read(in, *this); }
template <OpLogKind K>
std::string PathRecord<K>::shortText(const OpLogTextLookup& texts) const {
    return Text(texts, PathTextNumbers(K).shortText, {path});
}
template <OpLogKind K>
std::string PathRecord<K>::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, PathTextNumbers(K).detailText, {path});
}
template <OpLogKind K>
Description PathRecord<K>::describe() const { return {{"path", QuotedForDisplay(Bounded(path))}}; }

template class PathRecord<OpLogKind::DirCreated>;
template class PathRecord<OpLogKind::DirRemoved>;
template class PathRecord<OpLogKind::FileDeleted>;
template class PathRecord<OpLogKind::FileCreated>;
template class PathRecord<OpLogKind::FontAdded>;
template class PathRecord<OpLogKind::OleServerRegistered>;

// Kind 2.
const FieldList<FileMovedRecord>& FileMovedRecord::fieldList() {
    static const FieldList<FileMovedRecord> list = [] {
        FieldList<FileMovedRecord> l;
        l.addFixedString(&FileMovedRecord::from).addFixedString(&FileMovedRecord::to);
        return l;
    }();
    return list;
}
bool FileMovedRecord::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
bool FileMovedRecord::readBody(InputStream& in) { return fieldList().read(in, *this); }
std::string FileMovedRecord::shortText(const OpLogTextLookup& texts) const { return Text(texts, 164, {from}); }
std::string FileMovedRecord::detailText(const OpLogTextLookup& texts) const { return Text(texts, 165, {from, to}); }
Description FileMovedRecord::describe() const {
    return {{"from", QuotedForDisplay(Bounded(from))}, {"to", QuotedForDisplay(Bounded(to))}};
}

// Kind 5.
const FieldList<FileSizeSavedRecord>& FileSizeSavedRecord::fieldList() {
    static const FieldList<FileSizeSavedRecord> list = [] {
        FieldList<FileSizeSavedRecord> l;
        l.addFixedString(&FileSizeSavedRecord::path).addInt32(&FileSizeSavedRecord::size);
        return l;
    }();
    return list;
}
bool FileSizeSavedRecord::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
bool FileSizeSavedRecord::readBody(InputStream& in) { return fieldList().read(in, *this); }
std::string FileSizeSavedRecord::shortText(const OpLogTextLookup& texts) const { return Text(texts, 169, {path}); }
std::string FileSizeSavedRecord::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 170, {path, size});
}
Description FileSizeSavedRecord::describe() const {
    return {{"path", QuotedForDisplay(Bounded(path))}, {"size", std::to_string(size)}};
}

// Kind 6.
const FieldList<AttributesChangedRecord>& AttributesChangedRecord::fieldList() {
    static const FieldList<AttributesChangedRecord> list = [] {
        FieldList<AttributesChangedRecord> l;
        l.addFixedString(&AttributesChangedRecord::path)
            .addInt32(&AttributesChangedRecord::oldAttributes)
            .addInt32(&AttributesChangedRecord::newAttributes);
        return l;
    }();
    return list;
}
bool AttributesChangedRecord::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
bool AttributesChangedRecord::readBody(InputStream& in) { return fieldList().read(in, *this); }
std::string AttributesChangedRecord::shortText(const OpLogTextLookup& texts) const {
    return Text(texts, 171, {path});
}
std::string AttributesChangedRecord::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 167, {path});
}
Description AttributesChangedRecord::describe() const {
    return {{"path", QuotedForDisplay(Bounded(path))},
            {"old", std::to_string(oldAttributes)},
            {"new", std::to_string(newAttributes)}};
}

// Kind 7.
const FieldList<IniEntryInsertedRecord>& IniEntryInsertedRecord::fieldList() {
    static const FieldList<IniEntryInsertedRecord> list = [] {
        FieldList<IniEntryInsertedRecord> l;
        l.addFixedString(&IniEntryInsertedRecord::file)
            .addText(&IniEntryInsertedRecord::section)
            .addText(&IniEntryInsertedRecord::key)
            .addInt32(&IniEntryInsertedRecord::index);
        return l;
    }();
    return list;
}
bool IniEntryInsertedRecord::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
bool IniEntryInsertedRecord::readBody(InputStream& in) { return fieldList().read(in, *this); }
std::string IniEntryInsertedRecord::shortText(const OpLogTextLookup& texts) const { return Text(texts, 172, {key}); }
std::string IniEntryInsertedRecord::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 173, {file, section, key, index});
}
Description IniEntryInsertedRecord::describe() const {
    return {{"file", QuotedForDisplay(Bounded(file))},
            {"section", QuotedForDisplay(section)},
            {"key", QuotedForDisplay(key)},
            {"index", std::to_string(index)}};
}

// Kinds 8, 9.
template <OpLogKind K>
const FieldList<IniEntryValueRecord<K>>& IniEntryValueRecord<K>::fieldList() {
    using R = IniEntryValueRecord<K>;
    static const FieldList<R> list = [] {
        FieldList<R> l;
        l.addFixedString(&R::file).addText(&R::section).addText(&R::key).addText(&R::oldValue).addInt32(&R::index);
        return l;
    }();
    return list;
}
template <OpLogKind K>
bool IniEntryValueRecord<K>::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
template <OpLogKind K>
bool IniEntryValueRecord<K>::readBody(InputStream& in) { return fieldList().read(in, *this); }
template <OpLogKind K>
std::string IniEntryValueRecord<K>::shortText(const OpLogTextLookup& texts) const {
    return Text(texts, K == OpLogKind::IniEntryDeleted ? 174 : 175, {key});
}
template <OpLogKind K>
std::string IniEntryValueRecord<K>::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 176, {file, section, key, index, oldValue});
}
template <OpLogKind K>
Description IniEntryValueRecord<K>::describe() const {
    return {{"file", QuotedForDisplay(Bounded(file))},
            {"section", QuotedForDisplay(section)},
            {"key", QuotedForDisplay(key)},
            {"old", QuotedForDisplay(oldValue)},
            {"index", std::to_string(index)}};
}
template class IniEntryValueRecord<OpLogKind::IniEntryDeleted>;
template class IniEntryValueRecord<OpLogKind::IniEntryChanged>;

// Kinds 10, 11.
template <OpLogKind K>
const FieldList<IniSectionRecord<K>>& IniSectionRecord<K>::fieldList() {
    using R = IniSectionRecord<K>;
    static const FieldList<R> list = [] {
        FieldList<R> l;
        l.addFixedString(&R::file).addText(&R::section);
        return l;
    }();
    return list;
}
template <OpLogKind K>
bool IniSectionRecord<K>::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
template <OpLogKind K>
bool IniSectionRecord<K>::readBody(InputStream& in) { return fieldList().read(in, *this); }
template <OpLogKind K>
std::string IniSectionRecord<K>::shortText(const OpLogTextLookup& texts) const {
    return Text(texts, K == OpLogKind::IniSectionAdded ? 177 : 178, {section});
}
template <OpLogKind K>
std::string IniSectionRecord<K>::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 179, {file, section});
}
template <OpLogKind K>
Description IniSectionRecord<K>::describe() const {
    return {{"file", QuotedForDisplay(Bounded(file))}, {"section", QuotedForDisplay(section)}};
}
template class IniSectionRecord<OpLogKind::IniSectionAdded>;
template class IniSectionRecord<OpLogKind::IniSectionDeleted>;

// Kinds 12, 14.
template <OpLogKind K>
const FieldList<GroupRecord<K>>& GroupRecord<K>::fieldList() {
    using R = GroupRecord<K>;
    static const FieldList<R> list = [] {
        FieldList<R> l;
        l.addText(&R::group);
        return l;
    }();
    return list;
}
template <OpLogKind K>
bool GroupRecord<K>::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
template <OpLogKind K>
bool GroupRecord<K>::readBody(InputStream& in) { return fieldList().read(in, *this); }
template <OpLogKind K>
std::string GroupRecord<K>::shortText(const OpLogTextLookup& texts) const {
    return Text(texts, K == OpLogKind::GroupCreated ? 182 : 183, {group});
}
template <OpLogKind K>
std::string GroupRecord<K>::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 180, {group});
}
template <OpLogKind K>
Description GroupRecord<K>::describe() const { return {{"group", QuotedForDisplay(group)}}; }
template class GroupRecord<OpLogKind::GroupCreated>;
template class GroupRecord<OpLogKind::GroupDeleted>;

// Kind 13.
const FieldList<GroupItemCreatedRecord>& GroupItemCreatedRecord::fieldList() {
    static const FieldList<GroupItemCreatedRecord> list = [] {
        FieldList<GroupItemCreatedRecord> l;
        l.addText(&GroupItemCreatedRecord::group).addText(&GroupItemCreatedRecord::item);
        return l;
    }();
    return list;
}
bool GroupItemCreatedRecord::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
bool GroupItemCreatedRecord::readBody(InputStream& in) { return fieldList().read(in, *this); }
std::string GroupItemCreatedRecord::shortText(const OpLogTextLookup& texts) const { return Text(texts, 184, {item}); }
std::string GroupItemCreatedRecord::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 185, {group, item});
}
Description GroupItemCreatedRecord::describe() const { return {{"group", QuotedForDisplay(group)}, {"item", QuotedForDisplay(item)}}; }

// Kind 15: the group name, then the item block byte for byte.
const FieldList<GroupItemDeletedRecord>& GroupItemDeletedRecord::fieldList() {
    static const FieldList<GroupItemDeletedRecord> list = [] {
        FieldList<GroupItemDeletedRecord> l;
        l.addText(&GroupItemDeletedRecord::group);
        return l;
    }();
    return list;
}
bool GroupItemDeletedRecord::writeBody(OutputStream& out) const {
    if (!fieldList().write(out, *this)) return false;
    std::uint8_t bytes[GroupItemBlock::kSize];
    item.encode(bytes);
    return out.writeRaw(bytes, sizeof bytes);
}
bool GroupItemDeletedRecord::readBody(InputStream& in) {
    if (!fieldList().read(in, *this)) return false;
    std::uint8_t bytes[GroupItemBlock::kSize];
    if (!in.readRaw(bytes, sizeof bytes)) return false;
    item.decode(bytes);
    return true;
}
std::string GroupItemDeletedRecord::shortText(const OpLogTextLookup& texts) const {
    return Text(texts, 186, {item.nameText()});
}
std::string GroupItemDeletedRecord::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 187,
                {group, item.nameText(), item.commandLineText(), item.iconPathText(), item.iconIndex,
                 item.defaultDirectoryText()});
}
Description GroupItemDeletedRecord::describe() const {
    return {{"group", QuotedForDisplay(group)},
            {"name", QuotedForDisplay(item.nameText())},
            {"command", QuotedForDisplay(item.commandLineText())},
            {"icon", QuotedForDisplay(item.iconPathText())},
            {"iconIndex", std::to_string(item.iconIndex)},
            {"directory", QuotedForDisplay(item.defaultDirectoryText())},
            {"x", std::to_string(item.x)},
            {"y", std::to_string(item.y)},
            {"hotKey", std::to_string(item.hotKey)},
            {"minimized", std::to_string(item.startMinimized)}};
}

// Kinds 16, 17.
template <OpLogKind K>
const FieldList<RegKeyRecord<K>>& RegKeyRecord<K>::fieldList() {
    using R = RegKeyRecord<K>;
    static const FieldList<R> list = [] {
        FieldList<R> l;
        l.addNested(&R::key);
        return l;
    }();
    return list;
}
template <OpLogKind K>
bool RegKeyRecord<K>::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
template <OpLogKind K>
bool RegKeyRecord<K>::readBody(InputStream& in) { return fieldList().read(in, *this); }
template <OpLogKind K>
std::string RegKeyRecord<K>::shortText(const OpLogTextLookup& texts) const {
    return Text(texts, K == OpLogKind::RegKeyCreated ? 188 : 191, {key.shortForm()});
}
template <OpLogKind K>
std::string RegKeyRecord<K>::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 189, {key.longForm()});
}
template <OpLogKind K>
Description RegKeyRecord<K>::describe() const { return {{"key", QuotedForDisplay(key.shortForm())}}; }
template class RegKeyRecord<OpLogKind::RegKeyCreated>;
template class RegKeyRecord<OpLogKind::RegKeyDeleted>;

// Kind 18.
const FieldList<RegValueCreatedRecord>& RegValueCreatedRecord::fieldList() {
    static const FieldList<RegValueCreatedRecord> list = [] {
        FieldList<RegValueCreatedRecord> l;
        l.addNested(&RegValueCreatedRecord::key).addText(&RegValueCreatedRecord::valueName);
        return l;
    }();
    return list;
}
bool RegValueCreatedRecord::writeBody(OutputStream& out) const { return fieldList().write(out, *this); }
bool RegValueCreatedRecord::readBody(InputStream& in) { return fieldList().read(in, *this); }
std::string RegValueCreatedRecord::shortText(const OpLogTextLookup& texts) const {
    return Text(texts, 193, {key.shortForm(), valueName});
}
std::string RegValueCreatedRecord::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 194, {key.longForm(), valueName});
}
Description RegValueCreatedRecord::describe() const {
    return {{"key", QuotedForDisplay(key.shortForm())}, {"value", QuotedForDisplay(valueName)}};
}

// Kinds 19, 20: key, value name, type, then the data with its size first.
template <OpLogKind K>
const FieldList<RegValueDataRecord<K>>& RegValueDataRecord<K>::fieldList() {
    using R = RegValueDataRecord<K>;
    static const FieldList<R> list = [] {
        FieldList<R> l;
        l.addNested(&R::key).addText(&R::valueName).addInt32(&R::type);
        return l;
    }();
    return list;
}
template <OpLogKind K>
bool RegValueDataRecord<K>::writeBody(OutputStream& out) const {
    return fieldList().write(out, *this) && WriteData(out, data);
}
template <OpLogKind K>
bool RegValueDataRecord<K>::readBody(InputStream& in) {
    std::int32_t size;
    return fieldList().read(in, *this) && in.readInt32(size) && ReadData(in, size, data);
}
template <OpLogKind K>
std::string RegValueDataRecord<K>::shortText(const OpLogTextLookup& texts) const {
    return Text(texts, K == OpLogKind::RegValueChanged ? 196 : 195, {key.shortForm(), valueName});
}
template <OpLogKind K>
std::string RegValueDataRecord<K>::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 194, {key.longForm(), valueName});
}
template <OpLogKind K>
Description RegValueDataRecord<K>::describe() const {
    return {{"key", QuotedForDisplay(key.shortForm())},
            {"value", QuotedForDisplay(valueName)},
            {"type", std::to_string(type)},
            {"size", std::to_string(data.size())},
            {"data", HexBytes(data)}};
}
template class RegValueDataRecord<OpLogKind::RegValueChanged>;
template class RegValueDataRecord<OpLogKind::RegValueDeleted>;

// Kind 22.
const FieldList<OpaqueDataRecord>& OpaqueDataRecord::fieldList() {
    static const FieldList<OpaqueDataRecord> list = [] {
        FieldList<OpaqueDataRecord> l;
        l.addInt32(&OpaqueDataRecord::identifier);
        return l;
    }();
    return list;
}
bool OpaqueDataRecord::writeBody(OutputStream& out) const {
    return fieldList().write(out, *this) && WriteData(out, data);
}
bool OpaqueDataRecord::readBody(InputStream& in) {
    std::int32_t size;
    return fieldList().read(in, *this) && in.readInt32(size) && ReadData(in, size, data);
}
std::string OpaqueDataRecord::shortText(const OpLogTextLookup& texts) const { return Text(texts, 198, {identifier}); }
std::string OpaqueDataRecord::detailText(const OpLogTextLookup& texts) const {
    return Text(texts, 199, {identifier});
}
Description OpaqueDataRecord::describe() const {
    return {{"id", std::to_string(identifier)}, {"size", std::to_string(data.size())}, {"data", HexBytes(data)}};
}

// ---- factory and envelope -------------------------------------------------------

std::unique_ptr<OpLogRecord> CreateOpLogRecord(std::int32_t kind) {
    switch (static_cast<OpLogKind>(kind)) {
        case OpLogKind::DirCreated: return std::make_unique<DirCreatedRecord>();
        case OpLogKind::DirRemoved: return std::make_unique<DirRemovedRecord>();
        case OpLogKind::FileMoved: return std::make_unique<FileMovedRecord>();
        case OpLogKind::FileDeleted: return std::make_unique<FileDeletedRecord>();
        case OpLogKind::FileCreated: return std::make_unique<FileCreatedRecord>();
        case OpLogKind::FileSizeSaved: return std::make_unique<FileSizeSavedRecord>();
        case OpLogKind::AttributesChanged: return std::make_unique<AttributesChangedRecord>();
        case OpLogKind::IniEntryInserted: return std::make_unique<IniEntryInsertedRecord>();
        case OpLogKind::IniEntryDeleted: return std::make_unique<IniEntryDeletedRecord>();
        case OpLogKind::IniEntryChanged: return std::make_unique<IniEntryChangedRecord>();
        case OpLogKind::IniSectionAdded: return std::make_unique<IniSectionAddedRecord>();
        case OpLogKind::IniSectionDeleted: return std::make_unique<IniSectionDeletedRecord>();
        case OpLogKind::GroupCreated: return std::make_unique<GroupCreatedRecord>();
        case OpLogKind::GroupItemCreated: return std::make_unique<GroupItemCreatedRecord>();
        case OpLogKind::GroupDeleted: return std::make_unique<GroupDeletedRecord>();
        case OpLogKind::GroupItemDeleted: return std::make_unique<GroupItemDeletedRecord>();
        case OpLogKind::RegKeyCreated: return std::make_unique<RegKeyCreatedRecord>();
        case OpLogKind::RegKeyDeleted: return std::make_unique<RegKeyDeletedRecord>();
        case OpLogKind::RegValueCreated: return std::make_unique<RegValueCreatedRecord>();
        case OpLogKind::RegValueChanged: return std::make_unique<RegValueChangedRecord>();
        case OpLogKind::RegValueDeleted: return std::make_unique<RegValueDeletedRecord>();
        case OpLogKind::FontAdded: return std::make_unique<FontAddedRecord>();
        case OpLogKind::OpaqueData: return std::make_unique<OpaqueDataRecord>();
        case OpLogKind::OleServerRegistered: return std::make_unique<OleServerRegisteredRecord>();
    }
    return nullptr;
}

bool WriteOpLogRecord(OutputStream& out, const OpLogRecord& record) {
    return out.writeInt32(static_cast<std::int32_t>(record.kind())) && out.writeInt32(record.phase) &&
           record.writeBody(out);
}

// ---- writers --------------------------------------------------------------------

bool StreamOpLogWriter::emit(OpLogRecord& record) {
    if (!out_) return false;
    record.phase = phase();
    MemoryOutputStream encoded;
    if (!WriteOpLogRecord(encoded, record)) return false;
    return out_->writeBytes(encoded.bytes().data(), encoded.bytes().size());
}

namespace {

bool SetKey(OpLogRegistryKey& key, std::int32_t root, std::string_view subkey) {
    key.root = root;
    return CopyPath(key.subkey, subkey);
}

bool SetData(std::vector<std::uint8_t>& data, std::int32_t size, const void* bytes) {
    if (size < 0 || (size > 0 && bytes == nullptr)) return false;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    data.assign(b, b + size);
    return true;
}

}  // namespace

bool StreamOpLogWriter::logDirCreated(std::string_view path) {
    DirCreatedRecord r;
    return CopyPath(r.path, path) && emit(r);
}
bool StreamOpLogWriter::logDirRemoved(std::string_view path) {
    DirRemovedRecord r;
    return CopyPath(r.path, path) && emit(r);
}
bool StreamOpLogWriter::logFileDeleted(std::string_view path) {
    FileDeletedRecord r;
    return CopyPath(r.path, path) && emit(r);
}
bool StreamOpLogWriter::logFileMoved(std::string_view from, std::string_view to) {
    FileMovedRecord r;
    return CopyPath(r.from, from) && CopyPath(r.to, to) && emit(r);
}
bool StreamOpLogWriter::logFileCreated(std::string_view path) {
    FileCreatedRecord r;
    return CopyPath(r.path, path) && emit(r);
}
bool StreamOpLogWriter::logFileSizeSaved(std::string_view path, std::int32_t size) {
    FileSizeSavedRecord r;
    r.size = size;
    return CopyPath(r.path, path) && emit(r);
}
bool StreamOpLogWriter::logAttributesChanged(std::string_view path, std::int32_t oldAttributes,
                                             std::int32_t newAttributes) {
    AttributesChangedRecord r;
    r.oldAttributes = oldAttributes;
    r.newAttributes = newAttributes;
    return CopyPath(r.path, path) && emit(r);
}
bool StreamOpLogWriter::logIniSectionAdded(std::string_view file, std::string_view section) {
    IniSectionAddedRecord r;
    r.section = section;
    return CopyPath(r.file, file) && emit(r);
}
bool StreamOpLogWriter::logIniSectionDeleted(std::string_view file, std::string_view section) {
    IniSectionDeletedRecord r;
    r.section = section;
    return CopyPath(r.file, file) && emit(r);
}
bool StreamOpLogWriter::logIniEntryInserted(std::string_view file, std::string_view section, std::string_view key,
                                            std::int32_t index) {
    IniEntryInsertedRecord r;
    r.section = section;
    r.key = key;
    r.index = index;
    return CopyPath(r.file, file) && emit(r);
}
bool StreamOpLogWriter::logIniEntryDeleted(std::string_view file, std::string_view section, std::string_view key,
                                           std::string_view oldValue, std::int32_t index) {
    IniEntryDeletedRecord r;
    r.section = section;
    r.key = key;
    r.oldValue = oldValue;
    r.index = index;
    return CopyPath(r.file, file) && emit(r);
}
bool StreamOpLogWriter::logIniEntryChanged(std::string_view file, std::string_view section, std::string_view key,
                                           std::string_view oldValue, std::int32_t index) {
    IniEntryChangedRecord r;
    r.section = section;
    r.key = key;
    r.oldValue = oldValue;
    r.index = index;
    return CopyPath(r.file, file) && emit(r);
}
bool StreamOpLogWriter::logGroupCreated(std::string_view group) {
    GroupCreatedRecord r;
    r.group = group;
    return emit(r);
}
bool StreamOpLogWriter::logGroupDeleted(std::string_view group) {
    GroupDeletedRecord r;
    r.group = group;
    return emit(r);
}
bool StreamOpLogWriter::logGroupItemCreated(std::string_view group, std::string_view item) {
    GroupItemCreatedRecord r;
    r.group = group;
    r.item = item;
    return emit(r);
}
bool StreamOpLogWriter::logGroupItemDeleted(std::string_view group, const GroupItemBlock& item) {
    GroupItemDeletedRecord r;
    r.group = group;
    r.item = item;
    return emit(r);
}
bool StreamOpLogWriter::logRegKeyCreated(std::int32_t root, std::string_view subkey) {
    RegKeyCreatedRecord r;
    return SetKey(r.key, root, subkey) && emit(r);
}
bool StreamOpLogWriter::logRegKeyDeleted(std::int32_t root, std::string_view subkey) {
    RegKeyDeletedRecord r;
    return SetKey(r.key, root, subkey) && emit(r);
}
bool StreamOpLogWriter::logRegValueCreated(std::int32_t root, std::string_view subkey, std::string_view valueName) {
    RegValueCreatedRecord r;
    r.valueName = valueName;
    return SetKey(r.key, root, subkey) && emit(r);
}
bool StreamOpLogWriter::logRegValueChanged(std::int32_t root, std::string_view subkey, std::string_view valueName,
                                           std::int32_t oldType, std::int32_t oldSize, const void* oldData) {
    RegValueChangedRecord r;
    r.valueName = valueName;
    r.type = oldType;
    return SetKey(r.key, root, subkey) && SetData(r.data, oldSize, oldData) && emit(r);
}
bool StreamOpLogWriter::logRegValueDeleted(std::int32_t root, std::string_view subkey, std::string_view valueName,
                                           std::int32_t type, std::int32_t size, const void* data) {
    RegValueDeletedRecord r;
    r.valueName = valueName;
    r.type = type;
    return SetKey(r.key, root, subkey) && SetData(r.data, size, data) && emit(r);
}
bool StreamOpLogWriter::logFontAdded(std::string_view path) {
    FontAddedRecord r;
    return CopyPath(r.path, path) && emit(r);
}
bool StreamOpLogWriter::logOleServerRegistered(std::string_view path) {
    OleServerRegisteredRecord r;
    return CopyPath(r.path, path) && emit(r);
}
bool StreamOpLogWriter::logOpaqueData(std::int32_t identifier, std::int32_t size, const void* data) {
    OpaqueDataRecord r;
    r.identifier = identifier;
    return SetData(r.data, size, data) && emit(r);
}

FileOpLogWriter::FileOpLogWriter(std::string path, OwnedFile file)
    : path_(std::move(path)), file_(std::move(file)), stream_(file_.get()) {
    setStream(&stream_);
}

FileOpLogWriter::~FileOpLogWriter() { close(); }

std::unique_ptr<FileOpLogWriter> FileOpLogWriter::Create(const std::string& directory, const OpLogHeader& header) {
    std::string path = OpLogPath(directory, kWorkingOpLogName);
    OwnedFile file(path, "wb");
    if (!file) return nullptr;
    FileOutputStream out(file.get());
    if (!header.writeRecord(out) || std::fflush(file.get()) != 0) return nullptr;
    return std::unique_ptr<FileOpLogWriter>(new FileOpLogWriter(std::move(path), std::move(file)));
}

bool FileOpLogWriter::emit(OpLogRecord& record) {
    if (!file_) return false;
    bool ok = StreamOpLogWriter::emit(record);
    // Flushed at once: an installation that stops half way still leaves a
    // log of what it changed.
    return std::fflush(file_.get()) == 0 && ok;
}

bool FileOpLogWriter::close() {
    setStream(nullptr);
    return file_.close();
}

// ---- reader ---------------------------------------------------------------------

namespace {

// Counts the bytes taken from another stream, for offsets in reports.
class CountingInputStream : public InputStream {
public:
    explicit CountingInputStream(InputStream& inner) : inner_(inner) {}
    int readByte() override {
        int c = inner_.readByte();
        if (c >= 0) ++count_;
        return c;
    }
    std::size_t count() const { return count_; }

private:
    InputStream& inner_;
    std::size_t count_ = 0;
};

}  // namespace

std::string OpLogReadResult::describe() const {
    std::string where;
    switch (error) {
        case OpLogError::None: return std::string();
        case OpLogError::Unreadable: return std::string(kOpLogBadData) + ": the file cannot be read";
        case OpLogError::BadHeader:
            return std::string(kOpLogBadData) + ": the header is incomplete or damaged";
        case OpLogError::UnknownKind:
            return std::string(kOpLogBadData) + ": record " + std::to_string(recordIndex + 1) + " at offset " +
                   std::to_string(offset) + " has the unknown kind " + std::to_string(kind);
        case OpLogError::BadRecord: {
            const char* name = OpLogKindName(kind);
            return std::string(kOpLogBadData) + ": record " + std::to_string(recordIndex + 1) + " at offset " +
                   std::to_string(offset) + (name ? std::string(" (") + name + ")" : std::string()) +
                   " is cut short or damaged";
        }
    }
    return std::string(kOpLogBadData);
}

OpLogReadResult ReadOpLog(InputStream& source, OpLogHeader& header, OpLogRecordList& records,
                          const OpLogReadOptions& options) {
    OpLogReadResult result;
    CountingInputStream in(source);
    in.setNarrow(false);
    if (!header.readRecord(in)) {
        result.error = OpLogError::BadHeader;
        return result;
    }
    result.headerEnd = result.completeEnd = in.count();
    for (;;) {
        result.offset = in.count();
        int first = in.readByte();
        if (first < 0) break;  // end of the data between records: the normal end
        std::uint8_t rest[3];
        if (!in.readBytes(rest, 3)) {
            result.error = OpLogError::BadRecord;
            return result;
        }
        std::int32_t kind = static_cast<std::int32_t>(static_cast<std::uint32_t>(first) |
                                                      (static_cast<std::uint32_t>(rest[0]) << 8) |
                                                      (static_cast<std::uint32_t>(rest[1]) << 16) |
                                                      (static_cast<std::uint32_t>(rest[2]) << 24));
        result.kind = kind;
        std::unique_ptr<OpLogRecord> record = CreateOpLogRecord(kind);
        if (!record) {
            result.error = OpLogError::UnknownKind;
            return result;
        }
        if (!in.readInt32(record->phase) || !record->readBody(in)) {
            result.error = OpLogError::BadRecord;
            return result;
        }
        record->initialiseState();
        ++result.recordIndex;
        result.completeEnd = in.count();
        if (record->phase == NeverUndo && !options.keepNeverUndo) continue;
        records.push_back(std::move(record));
    }
    result.kind = -1;
    return result;
}

OpLogReadResult ReadOpLogFile(const std::string& path, OpLogHeader& header, OpLogRecordList& records,
                              const OpLogReadOptions& options) {
    OwnedFile file(path, "rb");
    if (!file) {
        OpLogReadResult result;
        result.error = OpLogError::Unreadable;
        return result;
    }
    FileInputStream in(file.get());
    OpLogReadResult result = ReadOpLog(in, header, records, options);
    if (in.failed()) result.error = OpLogError::Unreadable;
    return result;
}

// ---- names and placing ------------------------------------------------------------

std::string NumberedOpLogName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "cvlog3.%03d", number);
    return name;
}

std::string OpLogPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    char last = directory.back();
    if (last == '/' || last == '\\') return directory + name;
#ifdef _WIN32
    return directory + "\\" + name;
#else
    return directory + "/" + name;
#endif
}

int FirstMissingOpLogNumber(const std::string& directory) {
    for (int n = 0; n < kOpLogNumberCount; ++n) {
        if (!FileExists(OpLogPath(directory, NumberedOpLogName(n)))) return n;
    }
    return -1;
}

int LastExistingOpLogNumber(const std::string& directory) {
    int first = FirstMissingOpLogNumber(directory);
    if (first < 0) return kOpLogNumberCount - 1;
    return first - 1;
}

bool OpLogHasRecords(const std::string& path) {
    OwnedFile file(path, "rb");
    if (!file) return false;
    FileInputStream in(file.get());
    OpLogHeader header;
    return header.readRecord(in) && in.readByte() >= 0;
}

namespace {

// The size of an existing file, or -1.
long FileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

// Cuts the file at `path` back to `size` bytes.
bool CutFileBack(const std::string& path, long size) {
    OwnedFile file(path, "r+b");
    if (!file) return false;
#ifdef _WIN32
    bool cut = _chsize(_fileno(file.get()), size) == 0;
#else
    bool cut = ::ftruncate(::fileno(file.get()), static_cast<off_t>(size)) == 0;
#endif
    return file.close() && cut;
}

// Copies `count` bytes from `from` to the end of `to` in blocks of 1024 bytes.
bool CopyBlocks(std::FILE* from, OwnedFile& to, std::size_t count) {
    char block[1024];
    while (count > 0) {
        std::size_t piece = count < sizeof block ? count : sizeof block;
        if (std::fread(block, 1, piece, from) != piece) return false;
        if (std::fwrite(block, 1, piece, to.get()) != piece) return false;
        count -= piece;
    }
    return to.close();
}

}  // namespace

std::string OpLogAppendResult::describe() const {
    switch (status) {
        case Appended: return std::string();
        case AppendedReadable:
            return "The working log holds records that cannot be read: " + working.describe() + "; " +
                   std::to_string(recordsAppended) + " records before it were appended";
        case NotAppended: break;
    }
    if (working.error == OpLogError::Unreadable || working.error == OpLogError::BadHeader) {
        return "The working log cannot be read: " + working.describe();
    }
    if (!targetRestored) {
        return "The records could not be appended to the log, and the log could not be cut back to its earlier " +
               std::to_string(targetSize) + " bytes";
    }
    return "The records could not be appended to the log; it keeps its earlier " + std::to_string(targetSize) +
           " bytes";
}

OpLogAppendResult AppendOpLogRecords(const std::string& workingPath, const std::string& targetPath) {
    OpLogAppendResult result;
    OpLogHeader header;
    OpLogRecordList records;
    OpLogReadOptions options;
    options.keepNeverUndo = true;
    result.working = ReadOpLogFile(workingPath, header, records, options);
    if (result.working.error == OpLogError::Unreadable || result.working.error == OpLogError::BadHeader) {
        return result;
    }

    OwnedFile from(workingPath, "rb");
    if (!from || std::fseek(from.get(), static_cast<long>(result.working.headerEnd), SEEK_SET) != 0) {
        return result;
    }
    // Opened for update rather than for appending, so that the old size is
    // known before the first byte goes out.
    OwnedFile to(targetPath, "r+b");
    if (!to) return result;
    long oldSize = FileSize(to.get());
    if (oldSize < 0) return result;
    result.targetSize = static_cast<std::size_t>(oldSize);

    if (!CopyBlocks(from.get(), to, result.working.completeEnd - result.working.headerEnd)) {
        to.close();
        result.targetRestored = CutFileBack(targetPath, oldSize);
        return result;
    }
    result.recordsAppended = result.working.recordIndex;
    result.status = result.working.ok() ? OpLogAppendResult::Appended : OpLogAppendResult::AppendedReadable;
    return result;
}

OpLogPlacement PlanOpLogPlacement(const std::string& uninstallDirectory, bool extendsEarlierInstallation) {
    OpLogPlacement placement;
    if (extendsEarlierInstallation) {
        int last = LastExistingOpLogNumber(uninstallDirectory);
        if (last >= 0) {
            placement.action = OpLogPlacement::AppendToExisting;
            placement.number = last;
            placement.path = OpLogPath(uninstallDirectory, NumberedOpLogName(last));
            return placement;
        }
    }
    int first = FirstMissingOpLogNumber(uninstallDirectory);
    if (first < 0) return placement;
    placement.action = OpLogPlacement::NewNumber;
    placement.number = first;
    placement.path = OpLogPath(uninstallDirectory, NumberedOpLogName(first));
    return placement;
}

}  // namespace pellam::installer
