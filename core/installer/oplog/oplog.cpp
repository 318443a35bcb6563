/*
 * Holds what the operation log's records have in common, along with the small types they use: text
 * helpers, registry root names, field lists and a fixed-size item block. The record methods know
 * nothing of particular kinds: they look up the description of the record's kind and hand the
 * record to it for writing, reading, visiting and text. A record's first state follows from its
 * phase, unless its kind cannot be undone.
 */
#include "core/installer/oplog/oplog_record.h"

#include <cstdio>
#include <cstring>

#include "core/installer/check/check.h"
#include "core/installer/oplog/oplog_kind_description.h"

namespace pellam::installer {

namespace {

// Both tables are indexed by the same root number: 2 is "HKCU" here and "HKEY_CURRENT_USER" below.
// The key's field list holds the number, not the name, so reordering the tables would change what
// existing keys mean. A further root needs an entry in both and a higher limit in both lookups.
const char* const kRootShortNames[] = {"HKLM", "HKCR", "HKCU", "HKUS", "HKCF"};
const char* const kRootLongNames[] = {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_USERS",
                                      "HKEY_CURRENT_CONFIG"};

}  // namespace

std::string BoundedText(const char* text, std::size_t size) {
    // A fixed field may be full and have no terminator, so the scan also stops at its size: four
    // bytes holding "ABCD" give all four characters.
    std::size_t length = 0;
    while (length < size && text[length] != '\0') ++length;
    return std::string(text, length);
}

std::string QuotedForDisplay(const std::string& text) {
    std::string out = "\"";
    // Taken as unsigned so that bytes from 0x80 up pass through unchanged; as negative chars they
    // would fall below 0x20 and be escaped.
    for (unsigned char c : text) {
        // Escaping the backslash keeps the output unambiguous: a tab becomes \x09, while those
        // four characters typed out become \\x09.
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

const char* OpLogPhaseName(std::int32_t phase) {
    switch (phase) {
        case UndoOnUninstall: return "UndoOnUninstall";
        case KeepByDefault: return "KeepByDefault";
        case NeverUndo: return "NeverUndo";
        // An unknown phase gives a null pointer, not a text, so the caller has to test the result
        // before using it as a string.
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
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new state has no case.
    return "Unknown";
}

std::string OpLogStateText(const OpLogTextLookup& texts, OpLogState state) {
    // The states' numeric values must match the order of the language texts from 156 on: a state
    // of value 2 asks for text 158.
    return FillLanguageText(texts, 156 + static_cast<int>(state), {});
}

const char* RegistryRootShortName(std::int32_t root) {
    return root >= 0 && root <= 4 ? kRootShortNames[root] : "Unknown";
}

const char* RegistryRootLongName(std::int32_t root) {
    return root >= 0 && root <= 4 ? kRootLongNames[root] : "Unknown";
}

// ---- header, key, item block ------------------------------------------------

const FieldList<OpLogHeader>& OpLogHeader::fieldList() {
    // Built on the first call and shared afterwards. It holds pointers to members, not to an
    // object, so one list serves all headers.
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
    // Root 2 with the subkey "Software" gives "HKCU\Software". A root outside the table still
    // gives a readable text that starts with "Unknown".
    return std::string(RegistryRootShortName(root)) + "\\" + BoundedText(subkey);
}

std::string OpLogRegistryKey::longForm() const {
    return std::string(RegistryRootLongName(root)) + "\\" + BoundedText(subkey);
}

namespace {

void PutInt(std::uint8_t* at, std::int32_t value) {
    // Going through unsigned gives negative values a defined byte pattern: -2 becomes 0xFFFFFFFE
    // and is stored as FE FF FF FF.
    auto u = static_cast<std::uint32_t>(value);
    at[0] = static_cast<std::uint8_t>(u & 0xFF);
    at[1] = static_cast<std::uint8_t>((u >> 8) & 0xFF);
    at[2] = static_cast<std::uint8_t>((u >> 16) & 0xFF);
    at[3] = static_cast<std::uint8_t>(u >> 24);
}

std::int32_t GetInt(const std::uint8_t* at) {
    // Reverses PutInt, lowest byte first, so FE FF FF FF comes back as -2.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                     (static_cast<std::uint32_t>(at[2]) << 16) |
                                     (static_cast<std::uint32_t>(at[3]) << 24));
}

}  // namespace

// Five integers fill bytes 0 to 19. The texts follow without gaps: the name at 20, the command
// line at 20 + 60 = 80, the icon path at 80 + 512 = 592 and the directory at 592 + 260 = 852,
// ending at 1112. Whole arrays are copied, including what lies behind a terminator.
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

// The offsets must stay the same as in encode(). The texts are taken over as they are, with or
// without a terminator, which is why the text getters go through BoundedText.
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

// Checks the sum of the lengths, not the offsets written out above, so a changed length has to be
// carried into encode(), decode() and this line.
static_assert(20 + 60 + 512 + 260 + 260 == GroupItemBlock::kSize, "item block layout");

std::string GroupItemBlock::nameText() const { return BoundedText(name); }
std::string GroupItemBlock::commandLineText() const { return BoundedText(commandLine); }
std::string GroupItemBlock::iconPathText() const { return BoundedText(iconPath); }
std::string GroupItemBlock::defaultDirectoryText() const { return BoundedText(defaultDirectory); }

// ---- the record base: every operation follows the kind's description -----------

namespace {

// A new kind needs its description along with its class, because the record operations below
// depend on this lookup.
const OpLogKindDescription& DescriptionOf(const OpLogRecord& record) {
    // Records are made only by their kind's class, so the kind is always described.
    return *OpLogKindDescriptionOf(static_cast<std::int32_t>(record.kind()));
}

}  // namespace

bool OpLogRecord::writeBody(OutputStream& out) const { return DescriptionOf(*this).write(out, *this); }

bool OpLogRecord::readBody(InputStream& in) { return DescriptionOf(*this).read(in, *this); }

bool OpLogRecord::accept(OpLogRecordVisitor& visitor) const { return DescriptionOf(*this).accept(*this, visitor); }

bool OpLogRecord::isUndoable() const { return DescriptionOf(*this).undoable(); }

std::string OpLogRecord::shortText(const OpLogTextLookup& texts) const {
    return DescriptionOf(*this).shortText(*this, texts);
}

std::string OpLogRecord::detailText(const OpLogTextLookup& texts) const {
    return DescriptionOf(*this).detailText(*this, texts);
}

std::vector<std::pair<std::string, std::string>> OpLogRecord::describe() const {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const OpLogPart& part : DescriptionOf(*this).parts(*this)) {
        // Parts marked as not shown are left out; the others keep the order in which the
        // description lists them.
        if (!part.shown) continue;
        switch (part.form) {
            // Only text is quoted and escaped. Numbers and hex appear bare, so a reader can tell
            // the text "12" from the number 12.
            case OpLogPart::Text: fields.emplace_back(part.name, QuotedForDisplay(part.text)); break;
            case OpLogPart::Number: fields.emplace_back(part.name, std::to_string(part.number)); break;
            case OpLogPart::Hex: fields.emplace_back(part.name, part.text); break;
        }
    }
    return fields;
}

void OpLogRecord::initialiseState() {
    if (phase == UndoOnUninstall) {
        state = OpLogState::Pending;
    } else if (phase == KeepByDefault || phase == NeverUndo) {
        state = OpLogState::Kept;
    } else {
        // A phase that matches none of the three names ends up here. If the check returns, the
        // record still gets a defined state.
        CV_CHECK(phase >= UndoOnUninstall && phase <= NeverUndo);
        // Nobody asked for this record to be undone: leave it to the user.
        state = OpLogState::Kept;
    }
    // Must come last, as it overrides the phase: a record marked UndoOnUninstall whose kind cannot
    // be undone ends as NotUndoable, not Pending.
    if (!isUndoable()) state = OpLogState::NotUndoable;
}

}  // namespace pellam::installer
