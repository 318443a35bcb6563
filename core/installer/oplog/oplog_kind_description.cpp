#include "core/installer/oplog/oplog_kind_description.h"

#include <cstring>

#include "core/installer/check/check.h"

namespace pellam::installer {

namespace {

// Language formats are at most 255 characters, as the module's lookup gives them.
constexpr std::size_t kTextFormatMax = 255;

// With `shown` false the part can still be an argument of a text, but describe() leaves it out.
OpLogPart TextPart(const char* name, std::string text, bool shown = true) {
    OpLogPart part{name, OpLogPart::Text, std::move(text)};
    part.shown = shown;
    return part;
}

OpLogPart NumberPart(const char* name, std::int32_t number) {
    OpLogPart part{name, OpLogPart::Number, std::string()};
    part.number = number;
    return part;
}

// Compares the characters, not the pointers; of two parts with the same name the first one wins.
const OpLogPart* FindPart(const OpLogParts& parts, const char* name) {
    for (const OpLogPart& part : parts) {
        if (std::strcmp(part.name, name) == 0) return &part;
    }
    return nullptr;
}

std::string Fill(const OpLogText& text, const OpLogParts& parts, const OpLogTextLookup& texts) {
    std::vector<TextArgument> arguments;
    for (const char* name : text.arguments) {
        const OpLogPart* part = FindPart(parts, name);
        // Stopping here keeps later arguments from sliding into the missing one's place in the
        // format.
        if (!part) break;  // a failed check when the kind was described
        if (part->form == OpLogPart::Number) {
            arguments.emplace_back(part->number);
        } else {
            arguments.emplace_back(part->text);
        }
    }
    return FillLanguageText(texts, text.number, arguments);
}

// The writer's value as the type its field takes. Any other type is a
// writer operation that does not match its kind's fields: a failed check.
template <class V>
const V* ValueOf(const OpLogValue& value) {
    // The held type must match exactly, as nothing is converted: an int32 value is not accepted
    // where a string_view is expected.
    const V* given = std::get_if<V>(&value);
    CV_CHECK(given != nullptr);
    return given;
}

template <class V, class T>
bool Take(const OpLogValue& value, T& field) {
    const V* given = ValueOf<V>(value);
    if (!given) return false;
    field = *given;
    return true;
}

// Copies a caller's path into a record's buffer; false when it does not fit.
bool CopyPath(char (&buffer)[kOpLogPathSize], std::string_view path) {
    // One byte is kept for the NUL, so the longest path is kOpLogPathSize - 1 characters; a longer
    // one is refused, not cut.
    if (path.size() >= kOpLogPathSize) return false;
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    return true;
}

std::string HexBytes(const std::vector<std::uint8_t>& data) {
    static const char digits[] = "0123456789ABCDEF";
    constexpr std::size_t kShown = 64;
    std::string out;
    // At most 64 bytes are shown, as 128 digits. Byte 0x4F splits into 4 and 15 and gives 4F.
    for (std::size_t i = 0; i < data.size() && i < kShown; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    if (data.size() > kShown) out += "...";
    return out;
}

}  // namespace

std::string FillLanguageText(const OpLogTextLookup& texts, int number, const std::vector<TextArgument>& arguments) {
    // Without a lookup the format is empty. The cut to 255 comes before the arguments go in, so it
    // does not limit their length.
    std::string format = texts ? texts(number) : std::string();
    if (format.size() > kTextFormatMax) format.resize(kTextFormatMax);
    return FormatText(format, arguments);
}

std::string OpLogKindDescription::shortText(const OpLogRecord& record, const OpLogTextLookup& texts) const {
    return Fill(shortText_, parts(record), texts);
}

std::string OpLogKindDescription::detailText(const OpLogRecord& record, const OpLogTextLookup& texts) const {
    return Fill(detailText_, parts(record), texts);
}

// An empty record will do, because the forms below name their parts alike whatever the values are.
void OpLogKindDescription::checkTexts(const OpLogRecord& emptyRecord) const {
    OpLogParts names = parts(emptyRecord);
    for (const OpLogText* text : {&shortText_, &detailText_}) {
        for (const char* argument : text->arguments) CV_CHECK(FindPart(names, argument) != nullptr);
    }
}

// ---- storage forms ------------------------------------------------------------

bool OpLogPathForm::read(InputStream& in, Type& path) { return in.readString(path, sizeof path); }

// Stores the characters up to the NUL, not the whole buffer, so leftovers behind it stay out of
// the log.
bool OpLogPathForm::write(OutputStream& out, const Type& path) {
    std::size_t length = 0;
    while (length < sizeof path && path[length] != '\0') ++length;
    // A buffer without its NUL is not a path this record can hold.
    if (length == sizeof path) return false;
    return out.writeString(std::string_view(path, length));
}

bool OpLogPathForm::assign(Type& path, const OpLogValue& value) {
    const auto* text = ValueOf<std::string_view>(value);
    return text && CopyPath(path, *text);
}

void OpLogPathForm::parts(const char* name, const Type& path, OpLogParts& parts) {
    parts.push_back(TextPart(name, BoundedText(path)));
}

bool OpLogTextForm::assign(Type& text, const OpLogValue& value) { return Take<std::string_view>(value, text); }

void OpLogTextForm::parts(const char* name, const Type& text, OpLogParts& parts) {
    parts.push_back(TextPart(name, text));
}

bool OpLogInt32Form::assign(Type& number, const OpLogValue& value) { return Take<std::int32_t>(value, number); }

void OpLogInt32Form::parts(const char* name, const Type& number, OpLogParts& parts) {
    parts.push_back(NumberPart(name, number));
}

bool OpLogKeyForm::assign(Type& key, const OpLogValue& value) {
    const auto* given = ValueOf<OpLogKeyValue>(value);
    if (!given) return false;
    key.root = given->root;
    return CopyPath(key.subkey, given->subkey);
}

// Gives two parts: the short form under the field's own name, and the form with the full root name
// as longKey, which texts can ask for but describe() skips.
void OpLogKeyForm::parts(const char* name, const Type& key, OpLogParts& parts) {
    parts.push_back(TextPart(name, key.shortForm()));
    parts.push_back(TextPart("longKey", key.longForm(), /*shown=*/false));
}

// Decoding waits for the whole block, so a short read leaves `item` as it was.
bool OpLogItemForm::read(InputStream& in, Type& item) {
    std::uint8_t bytes[Type::kSize];
    if (!in.readRaw(bytes, sizeof bytes)) return false;
    item.decode(bytes);
    return true;
}

bool OpLogItemForm::write(OutputStream& out, const Type& item) {
    std::uint8_t bytes[Type::kSize];
    item.encode(bytes);
    return out.writeRaw(bytes, sizeof bytes);
}

bool OpLogItemForm::assign(Type& item, const OpLogValue& value) {
    const auto* given = ValueOf<const GroupItemBlock*>(value);
    // The value is itself a pointer, so it can have the right type and still be null. The block
    // behind it is copied into the record.
    if (!given || !CV_CHECK(*given != nullptr)) return false;
    item = **given;
    return true;
}

// The field's own name is not used; texts refer to the fixed names given here.
void OpLogItemForm::parts(const char*, const Type& item, OpLogParts& parts) {
    parts.push_back(TextPart("name", item.nameText()));
    parts.push_back(TextPart("command", item.commandLineText()));
    parts.push_back(TextPart("icon", item.iconPathText()));
    parts.push_back(NumberPart("iconIndex", item.iconIndex));
    parts.push_back(TextPart("directory", item.defaultDirectoryText()));
    parts.push_back(NumberPart("x", item.x));
    parts.push_back(NumberPart("y", item.y));
    parts.push_back(NumberPart("hotKey", item.hotKey));
    parts.push_back(NumberPart("minimized", item.startMinimized));
}

// The buffer grows with the data actually present, so that a damaged size
// in a short file fails at the end of the data instead of asking for
// gigabytes first.
bool OpLogDataForm::read(InputStream& in, Type& data) {
    std::int32_t size;
    if (!in.readInt32(size) || size < 0) return false;
    constexpr std::size_t kChunk = 65536;
    Type buffer;
    std::size_t remaining = static_cast<std::size_t>(size);
    while (remaining > 0) {
        // A size of 150000 is read in pieces of 65536, 65536 and 18928.
        std::size_t piece = remaining < kChunk ? remaining : kChunk;
        std::size_t old = buffer.size();
        buffer.resize(old + piece);
        if (!in.readRaw(buffer.data() + old, piece)) return false;
        remaining -= piece;
    }
    // Replaced only now, so a failed read leaves the old data in place.
    data = std::move(buffer);
    return true;
}

bool OpLogDataForm::write(OutputStream& out, const Type& data) {
    // The length is stored as a signed 32-bit number, and read() refuses a negative one.
    if (data.size() > 0x7FFFFFFF) return false;
    return out.writeInt32(static_cast<std::int32_t>(data.size())) &&
           (data.empty() || out.writeRaw(data.data(), data.size()));
}

bool OpLogDataForm::assign(Type& data, const OpLogValue& value) {
    const auto* given = ValueOf<OpLogDataValue>(value);
    if (!given) return false;
    // A null pointer is accepted together with size 0 and gives empty data.
    if (given->size < 0 || (given->size > 0 && given->bytes == nullptr)) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(given->bytes);
    data.assign(bytes, bytes + given->size);
    return true;
}

void OpLogDataForm::parts(const char* name, const Type& data, OpLogParts& parts) {
    // The full size, even when the hex text is cut at 64 bytes.
    parts.push_back(NumberPart("size", static_cast<std::int32_t>(data.size())));
    OpLogPart hex{name, OpLogPart::Hex, HexBytes(data)};
    parts.push_back(std::move(hex));
}

}  // namespace pellam::installer
