#include "core/installer/script/field_io.h"

#include <cstdio>
#include <limits>

#include "core/installer/oplog/oplog.h"
#include "core/installer/script/script_events.h"

namespace pellam::installer {

std::string ScriptFault::describe() const {
    if (ok()) return "no fault";
    std::string text = reason;
    if (!where.empty()) text += " (" + where + ")";
    if (error != ScriptError::CannotStore && error != ScriptError::Unreadable && error != ScriptError::BadName) {
        text += " at offset " + std::to_string(offset);
    }
    return text;
}

// The first pair with the stored code wins. Without a match or an `otherwise`, `meaning` is left
// untouched and the caller must not use it.
bool CodeTranslation::find(std::int32_t stored, std::int32_t& meaning) const {
    for (std::size_t i = 0; i < count; ++i) {
        if (pairs[i].stored == stored) {
            meaning = pairs[i].meaning;
            return true;
        }
    }
    if (!hasOtherwise) return false;
    meaning = otherwise;
    return true;
}

// The reverse of find(). Pairs are searched before the fallback, so a meaning that is both listed
// and equal to `otherwise` gets its listed code. When several codes share a meaning the first is
// written: a round trip keeps the meaning, though not necessarily the code.
bool CodeTranslation::store(std::int32_t meaning, std::int32_t& stored) const {
    for (std::size_t i = 0; i < count; ++i) {
        if (pairs[i].meaning == meaning) {
            stored = pairs[i].stored;
            return true;
        }
    }
    if (!hasOtherwise || meaning != otherwise) return false;
    stored = otherwiseStored;
    return true;
}

// ---- path and failures ------------------------------------------------------

ScriptFieldWalk::Scope::Scope(ScriptFieldWalk& walk, const char* name, long index) : walk_(walk) {
    // The part is pushed before the hook runs because the printer's opened() labels its new line
    // with the path including this part. The name is kept as a pointer and must outlive the scope.
    walk_.path_.push_back({name, index});
    walk_.opened(name, index);
}

ScriptFieldWalk::Scope::~Scope() {
    // Popped before the hook, so that closed() sees the parent's path. Scopes must therefore end
    // in the reverse order of their creation.
    walk_.path_.pop_back();
    walk_.closed();
}

// Joins the open scopes and the field with dots. A negative index marks a group and prints no
// brackets, so item 3 of "events" with field "condition" gives "events[3].condition". A null or
// empty field gives the path of the scope itself.
std::string ScriptFieldWalk::pathTo(const char* field) const {
    std::string text;
    for (const PathPart& part : path_) {
        if (!text.empty()) text += ".";
        text += part.name;
        if (part.index >= 0) text += "[" + std::to_string(part.index) + "]";
    }
    if (field != nullptr && field[0] != '\0') {
        if (!text.empty()) text += ".";
        text += field;
    }
    return text;
}

// Later failures are dropped, since they usually follow from the first. The offset is the number
// of bytes consumed when the failure is noticed, so a value refused after being read is reported
// with the position behind it. The constant false lets callers return the call directly.
bool ScriptFieldWalk::fail(ScriptError error, const char* field, std::string reason) {
    if (fault_.ok()) {
        fault_.error = error;
        fault_.where = pathTo(field);
        fault_.reason = std::move(reason);
        fault_.offset = position();
    }
    return false;
}

bool ScriptFieldWalk::range(const char* name, std::int32_t value, std::int32_t low, std::int32_t high) {
    if (value >= low && value <= high) return true;
    return fail(ScriptError::OutOfRange, name,
                std::string(name) + " is " + std::to_string(value) + ", outside " + std::to_string(low) + " to " +
                    std::to_string(high));
}

bool ScriptFieldWalk::require(bool ok, ScriptError error, const char* name, std::string reason) {
    return ok || fail(error, name, std::move(reason));
}

// ---- reading ----------------------------------------------------------------

int ScriptFieldReader::CountingStream::readByte() {
    const int value = in_.readByte();
    // A negative value means that no byte was delivered, so it does not move the offset.
    if (value >= 0) ++offset_;
    return value;
}

// The typed reads inherited from InputStream get their bytes through these two overrides, which is
// what keeps the offset right for them too. A failed block adds nothing to the count.
bool ScriptFieldReader::CountingStream::readBytes(void* buffer, std::size_t count) {
    if (!in_.readBytes(buffer, count)) return false;
    offset_ += count;
    return true;
}

ScriptFieldReader::ScriptFieldReader(InputStream& in, const EventFactoryRegistry& factories)
    : counted_(in), factories_(factories) {}

// Appends rather than using the index, and does so only once the kind is known, so an unknown code
// adds no empty slot. The list owns the event; the returned pointer stays valid while the list
// grows, because growth moves the owning pointers and not the events. The caller then fills the
// event through eventFields().
ScriptEvent* ScriptFieldReader::event(ScriptEventList& events, std::int32_t) {
    std::int32_t code;
    if (!integer("kind", code)) return nullptr;
    std::unique_ptr<ScriptEvent> event = factories_.create(code);
    if (event == nullptr) {
        fail(ScriptError::UnknownEventKind, "kind", "unknown event kind " + std::to_string(code));
        return nullptr;
    }
    events.push_back(std::move(event));
    return events.back().get();
}

bool ScriptFieldReader::eventFields(ScriptEvent& event) { return event.readFields(*this); }

bool ScriptFieldReader::byte(const char* name, std::uint8_t& value) {
    return counted_.readByteValue(value) || ended(name);
}

// Follows the script's width as set by setNarrow(), unlike int32() below. A false from the stream
// is reported as the end of the data, whatever caused it.
bool ScriptFieldReader::integer(const char* name, std::int32_t& value) {
    return counted_.readInt(value) || ended(name);
}

bool ScriptFieldReader::unsignedInteger(const char* name, std::uint32_t& value) {
    return counted_.readUnsignedInt(value) || ended(name);
}

bool ScriptFieldReader::int32(const char* name, std::int32_t& value) {
    return counted_.readInt32(value) || ended(name);
}

bool ScriptFieldReader::text(const char* name, std::string& value) {
    return counted_.readString(value) || ended(name);
}

bool ScriptFieldReader::path(const char* name, std::string& value) {
    // Read into a local first, so a refused path leaves the caller's value as it was.
    std::string read;
    if (!text(name, read)) return false;
    if (read.size() > kScriptPathMaxLength) {
        return fail(ScriptError::TooLong, name,
                    "a path of " + std::to_string(read.size()) + " characters (at most 259)");
    }
    value = std::move(read);
    return true;
}

// Six integers in the fixed order year to second, which && guarantees. They share one field name
// in failures, and their ranges are not checked here.
bool ScriptFieldReader::date(const char* name, PortableDate& value) {
    return integer(name, value.year) && integer(name, value.month) && integer(name, value.day) &&
           integer(name, value.hour) && integer(name, value.minute) && integer(name, value.second);
}

bool ScriptFieldReader::translated(const char* name, std::int32_t& value, const CodeTranslation& table) {
    std::int32_t stored;
    if (!integer(name, stored)) return false;
    if (!table.find(stored, value)) {
        return fail(ScriptError::OutOfRange, name,
                    std::string(name) + " is stored as " + std::to_string(stored) + ", which has no meaning");
    }
    return true;
}

bool ScriptFieldReader::reference(const char* name, std::int32_t& value, std::size_t limit) {
    std::int32_t index;
    if (!int32(name, index)) return false;
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number. This
    // also makes indexes(), which passes the largest possible limit, refuse negative entries. With
    // a limit of 5, 0 to 4 pass; with 0, nothing does.
    if (index < 0 || static_cast<std::size_t>(index) >= limit) {
        return fail(ScriptError::BadReference, name,
                    std::string(name) + " refers to item " + std::to_string(index) + " of " +
                        std::to_string(limit));
    }
    value = index;
    return true;
}

// Zero is a valid empty list. There is no upper limit here: a count larger than the data ends in
// an EndOfData failure at the first missing item.
bool ScriptFieldReader::readCount(const char* name, std::int32_t& count, CountWidth width) {
    if (!(width == CountWidth::Int32 ? int32(name, count) : integer(name, count))) return false;
    if (count < 0) return fail(ScriptError::BadCount, name, "a negative count " + std::to_string(count));
    return true;
}

bool ScriptFieldReader::references(const char* name, std::vector<std::int32_t>& values, std::size_t limit,
                                   CountWidth width) {
    // Old contents go first, so the list holds just what was read. After a failure it keeps the
    // items before the bad one.
    values.clear();
    std::int32_t count;
    if (!readCount(name, count, width)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t index;
        if (!reference(name, index, limit)) return false;
        values.push_back(index);
    }
    return true;
}

bool ScriptFieldReader::indexes(const char* name, std::vector<std::int32_t>& values, CountWidth width) {
    values.clear();
    std::int32_t count;
    if (!readCount(name, count, width)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t index;
        if (!int32(name, index)) return false;
        values.push_back(index);
    }
    return true;
}

bool ScriptFieldReader::texts(const char* name, std::vector<std::string>& values) {
    values.clear();
    std::int32_t count;
    if (!readCount(name, count, CountWidth::Int32)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string value;
        if (!text(name, value)) return false;
        values.push_back(std::move(value));
    }
    return true;
}

// ---- writing ----------------------------------------------------------------

bool ScriptFieldWriter::fitsInt(const char* name, std::int64_t value, std::int64_t low, std::int64_t high) {
    // The 64-bit parameters take both signed and unsigned 32-bit values without changing their
    // sign, so one check serves both callers.
    if (value >= low && value <= high) return true;
    return fail(ScriptError::CannotStore, name,
                std::string(name) + " " + std::to_string(value) + " does not fit a 16-bit script");
}

bool ScriptFieldWriter::byte(const char* name, const std::uint8_t& value) {
    return out_.writeByte(value) || sinkFailed(name);
}

bool ScriptFieldWriter::integer(const char* name, const std::int32_t& value) {
    // Checked before writing, because a narrow script would otherwise keep only part of the value.
    // 40000 is refused here, yet unsignedInteger() accepts it, as its limit is 65535.
    if (narrow_ && !fitsInt(name, value, std::numeric_limits<std::int16_t>::min(),
                            std::numeric_limits<std::int16_t>::max())) {
        return false;
    }
    return out_.writeInt(value) || sinkFailed(name);
}

bool ScriptFieldWriter::unsignedInteger(const char* name, const std::uint32_t& value) {
    if (narrow_ && !fitsInt(name, value, 0, std::numeric_limits<std::uint16_t>::max())) return false;
    return out_.writeUnsignedInt(value) || sinkFailed(name);
}

bool ScriptFieldWriter::int32(const char* name, const std::int32_t& value) {
    return out_.writeInt32(value) || sinkFailed(name);
}

bool ScriptFieldWriter::text(const char* name, const std::string& value) {
    if (value.size() > kPortableStringMaxLength) {
        return fail(ScriptError::TooLong, name,
                    "a text of " + std::to_string(value.size()) + " characters (at most 65535)");
    }
    return out_.writeString(value) || sinkFailed(name);
}

bool ScriptFieldWriter::path(const char* name, const std::string& value) {
    // Applies the reader's path limit, which is stricter than the one text() checks next.
    if (value.size() > kScriptPathMaxLength) {
        return fail(ScriptError::TooLong, name,
                    "a path of " + std::to_string(value.size()) + " characters (at most 259)");
    }
    return text(name, value);
}

bool ScriptFieldWriter::date(const char* name, const PortableDate& value) {
    return integer(name, value.year) && integer(name, value.month) && integer(name, value.day) &&
           integer(name, value.hour) && integer(name, value.minute) && integer(name, value.second);
}

bool ScriptFieldWriter::translated(const char* name, const std::int32_t& value, const CodeTranslation& table) {
    std::int32_t stored;
    if (!table.store(value, stored)) {
        return fail(ScriptError::CannotStore, name,
                    std::string(name) + " " + std::to_string(value) + " has no stored form");
    }
    // The width check falls on the stored code, not on the meaning.
    return integer(name, stored);
}

// Writes nothing. The reader fills in `fixed` for such a field, so any other value would be lost
// on loading and is refused instead.
bool ScriptFieldWriter::implied(const char* name, const std::int32_t& value, std::int32_t fixed) {
    if (value == fixed) return true;
    return fail(ScriptError::CannotStore, name,
                std::string(name) + " " + std::to_string(value) + " cannot be stored in this layout (only " +
                    std::to_string(fixed) + ")");
}

bool ScriptFieldWriter::implied(const char* name, const std::string& value, const char* fixed) {
    if (value == fixed) return true;
    return fail(ScriptError::CannotStore, name,
                std::string(name) + " " + QuotedForDisplay(value) + " cannot be stored in this layout");
}

bool ScriptFieldWriter::reference(const char* name, const std::int32_t& value, std::size_t limit) {
    // The same test as the reader's, so an index it would reject never reaches the output.
    if (value < 0 || static_cast<std::size_t>(value) >= limit) {
        return fail(ScriptError::BadReference, name,
                    std::string(name) + " refers to item " + std::to_string(value) + " of " +
                        std::to_string(limit));
    }
    return int32(name, value);
}

bool ScriptFieldWriter::writeCount(const char* name, std::size_t size, std::int32_t& count, CountWidth width) {
    // An adaptive count in a narrow script stops at 32767 although 16 bits could hold more: the
    // reader takes counts as signed, so 40000 would come back as -25536 and be refused.
    const std::size_t most = width == CountWidth::Int32 || !narrow_
                                 ? static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
                                 : static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max());
    if (size > most) return fail(ScriptError::CannotStore, name, "a list of " + std::to_string(size) + " items");
    // Also handed back to the caller, whose loop over the items runs on it.
    count = static_cast<std::int32_t>(size);
    return width == CountWidth::Int32 ? int32(name, count) : integer(name, count);
}

bool ScriptFieldWriter::references(const char* name, const std::vector<std::int32_t>& values, std::size_t limit,
                                   CountWidth width) {
    std::int32_t count;
    if (!writeCount(name, values.size(), count, width)) return false;
    for (std::int32_t value : values) {
        if (!reference(name, value, limit)) return false;
    }
    return true;
}

bool ScriptFieldWriter::indexes(const char* name, const std::vector<std::int32_t>& values, CountWidth width) {
    std::int32_t count;
    if (!writeCount(name, values.size(), count, width)) return false;
    for (std::int32_t value : values) {
        if (!int32(name, value)) return false;
    }
    return true;
}

bool ScriptFieldWriter::texts(const char* name, const std::vector<std::string>& values) {
    std::int32_t count;
    if (!writeCount(name, values.size(), count, CountWidth::Int32)) return false;
    for (const std::string& value : values) {
        if (!text(name, value)) return false;
    }
    return true;
}

const ScriptEvent* ScriptFieldWriter::event(const ScriptEventList& events, std::int32_t index) {
    // The index must lie inside the list; only an empty slot is caught. The kind code goes out
    // first because the reader needs it to create the event before reading its fields.
    const ScriptEvent* event = events[static_cast<std::size_t>(index)].get();
    if (event == nullptr) {
        fail(ScriptError::CannotStore, "kind", "an empty event slot");
        return nullptr;
    }
    const std::int32_t code = static_cast<std::int32_t>(event->kind());
    return integer("kind", code) ? event : nullptr;
}

bool ScriptFieldWriter::eventFields(const ScriptEvent& event) { return event.writeFields(*this); }

// ---- printing ---------------------------------------------------------------

bool ScriptFieldPrinter::field(const char* name, const std::string& value) {
    // The label is missing at the start and after lines() has flushed. At the top level it is
    // "document", so a first field count=5 prints as "document count=5".
    if (open_.empty() && !openHasFields_) open_ = path_.empty() ? "document" : pathTo(nullptr);
    open_ += " ";
    open_ += name;
    open_ += "=";
    open_ += value;
    openHasFields_ = true;
    return true;
}

// Adds a bare word without a name or an equals sign; event() uses it to put the kind ahead of the
// event's fields.
bool ScriptFieldPrinter::word(const char* word) {
    if (open_.empty()) open_ = pathTo(nullptr);
    open_ += " ";
    open_ += word;
    openHasFields_ = true;
    return true;
}

bool ScriptFieldPrinter::text(const char* name, const std::string& value) {
    return field(name, QuotedForDisplay(value));
}

bool ScriptFieldPrinter::date(const char* name, const PortableDate& d) {
    // Six 32-bit numbers of up to 11 characters, 5 separators and the NUL need at most 72 bytes.
    // The casts to long match %ld whatever type int32_t is.
    char text[96];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld/%02ld:%02ld:%02ld", static_cast<long>(d.year),
                  static_cast<long>(d.month), static_cast<long>(d.day), static_cast<long>(d.hour),
                  static_cast<long>(d.minute), static_cast<long>(d.second));
    return field(name, text);
}

bool ScriptFieldPrinter::references(const char* name, const std::vector<std::int32_t>& values, std::size_t,
                                    CountWidth) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) text += ",";
        text += std::to_string(values[i]);
    }
    return field(name, text + "]");
}

bool ScriptFieldPrinter::texts(const char* name, const std::vector<std::string>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) text += ",";
        text += QuotedForDisplay(values[i]);
    }
    return field(name, text + "]");
}

void ScriptFieldPrinter::flush() {
    // A label without fields is dropped, so a record that holds nothing but nested records gets no
    // line of its own.
    if (openHasFields_) lines_.push_back(open_);
    open_.clear();
    openHasFields_ = false;
}

void ScriptFieldPrinter::opened(const char*, long) {
    // The parent's fields must go out before the label changes, or they would be lost and the
    // nested line would come first.
    flush();
    open_ = pathTo(nullptr);
}

// Goes back to the parent's label, so fields after a nested record start a second line for the
// parent. With a=1, a group g holding b=2, then c=3, the lines are "document a=1", "g b=2" and
// "document c=3".
void ScriptFieldPrinter::closed() {
    flush();
    open_ = path_.empty() ? "document" : pathTo(nullptr);
}

const ScriptEvent* ScriptFieldPrinter::event(const ScriptEventList& events, std::int32_t index) {
    const ScriptEvent* event = events[static_cast<std::size_t>(index)].get();
    // An empty slot gives nullptr without recording a fault, unlike in the writer.
    if (event == nullptr) return nullptr;
    const char* name = EventKindName(static_cast<std::int32_t>(event->kind()));
    word(name != nullptr ? name : "?");
    return event;
}

bool ScriptFieldPrinter::eventFields(const ScriptEvent& event) {
    event.printFields(*this);
    return true;
}

// Ends the open line, so fields printed afterwards begin a new one. The returned copy holds the
// lines since construction, not just those since the last call.
std::vector<std::string> ScriptFieldPrinter::lines() {
    flush();
    return lines_;
}

}  // namespace pellam::installer
