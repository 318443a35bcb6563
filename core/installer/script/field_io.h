#pragma once
// The walks over an install script's fields. Every record of the
// script states its layout once, as a function template over the walk:
//
//     template <class IO, class R> bool Fields(IO& io, R& r) {
//         return io.integer("copyPacingMillis", r.copyPacingMillis) && io.text("productName", r.productName);
//     }
//
// and that one statement reads it (ScriptFieldReader), writes it
// (ScriptFieldWriter), prints it for people (ScriptFieldPrinter) and hands
// its fields by name to a tool that fills it (ScriptFieldAssigner). The
// reader and the writer refuse the same things, so a document the writer
// accepts is one the reader loads back unchanged: a value that a 16-bit
// script cannot hold, a dangling reference or a range violation fails the
// write instead of producing a file that would not load.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/installer/porttype/fields.h"
#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

class ScriptEvent;
class EventFactoryRegistry;

// Longest path the installer's 260-byte buffers take.
constexpr std::size_t kScriptPathMaxLength = 259;

enum class ScriptError {
    None,
    Unreadable,        // the file cannot be opened, read or written
    BadWidth,          // first byte neither 0x10 nor 0x20
    BadVersion,        // version other than 300, 301, 302
    EndOfData,         // the data ends inside a field
    UnknownEventKind,  // an event kind code without a kind
    OutOfRange,        // a value outside its range (undo phase, build values, screen values)
    BadReference,      // an index into another list that has no such item
    TooLong,           // a path over 259 characters, a text over 65535
    BadCount,          // a negative list count
    CannotStore,       // (writing) a value this width or version cannot hold
    BadName,           // a file name or destination that could land outside its directory (script_names.h)
};

// Where and why a walk failed.
struct ScriptFault {
    ScriptError error = ScriptError::None;
    std::string where;   // field path, "events[3].condition"
    std::string reason;  // in words
    std::size_t offset = 0;  // reading: byte offset of the failing field
    bool ok() const { return error == ScriptError::None; }
    std::string describe() const;
};

// How a stored code maps to its meaning (eventMode, waitMode). Codes not
// in the table map to `otherwise`, or fail the read when there is none.
struct CodeTranslation {
    struct Pair {
        std::int32_t stored;
        std::int32_t meaning;
    };
    const Pair* pairs;
    std::size_t count;
    bool hasOtherwise;
    std::int32_t otherwise;
    std::int32_t otherwiseStored;  // a code outside the table that reads back as `otherwise`

    bool find(std::int32_t stored, std::int32_t& meaning) const;
    bool store(std::int32_t meaning, std::int32_t& stored) const;
};

enum class CountWidth { Int32, Adaptive };

// Field path and failure bookkeeping shared by the walks.
class ScriptFieldWalk {
public:
    virtual ~ScriptFieldWalk() = default;
    bool narrow() const { return narrow_; }
    int version() const { return version_; }
    const ScriptFault& fault() const { return fault_; }

    // Sizes of the lists that later fields refer to, as far as walked.
    std::size_t projectFileCount = 0;
    std::size_t eventCount = 0;

    // Marks one nested record or list item on the field path while it lives.
    class Scope {
    public:
        Scope(ScriptFieldWalk& walk, const char* name, long index);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ScriptFieldWalk& walk_;
    };
    Scope group(const char* name) { return Scope(*this, name, -1); }
    Scope item(const char* name, std::size_t index) { return Scope(*this, name, static_cast<long>(index)); }

    // Item `index` of a list being written or printed (the reader appends).
    template <class T>
    const T& element(const std::vector<T>& items, std::int32_t index) {
        return items[static_cast<std::size_t>(index)];
    }

    // Fails the walk (the first failure is kept) and answers false.
    bool fail(ScriptError error, const char* field, std::string reason);
    // A range check: fails with OutOfRange unless low <= value <= high.
    bool range(const char* name, std::int32_t value, std::int32_t low, std::int32_t high);
    // Fails with `error` and `reason` unless `ok`.
    bool require(bool ok, ScriptError error, const char* name, std::string reason);

protected:
    struct PathPart {
        const char* name;
        long index;
    };
    std::string pathTo(const char* field) const;
    virtual std::size_t position() const { return 0; }
    virtual void opened(const char*, long) {}
    virtual void closed() {}

    bool narrow_ = false;
    int version_ = 0;
    ScriptFault fault_;
    std::vector<PathPart> path_;
};

// The walks that fill a document (reading, assigning by name).
class ScriptFieldFill : public ScriptFieldWalk {
public:
    // A field this layout does not store: it takes its fixed value.
    bool implied(const char*, std::int32_t& value, std::int32_t fixed) {
        value = fixed;
        return true;
    }
    bool implied(const char*, std::string& value, const char* fixed) {
        value = fixed;
        return true;
    }
};

// Reads from a stream. References are checked against the lists read
// before them, counts are never trusted for allocation (items are appended
// as they are read), paths over 259 characters are refused.
class ScriptFieldReader : public ScriptFieldFill {
public:
    ScriptFieldReader(InputStream& in, const EventFactoryRegistry& factories);

    InputStream& stream() { return counted_; }
    void setNarrow(bool narrow) {
        narrow_ = narrow;
        counted_.setNarrow(narrow);
    }
    void setVersion(int version) {
        version_ = version;
        counted_.setFormatVersion(version);
    }

    bool byte(const char* name, std::uint8_t& value);
    bool integer(const char* name, std::int32_t& value);
    bool unsignedInteger(const char* name, std::uint32_t& value);
    bool int32(const char* name, std::int32_t& value);
    bool text(const char* name, std::string& value);
    bool path(const char* name, std::string& value);
    bool date(const char* name, PortableDate& value);
    bool translated(const char* name, std::int32_t& value, const CodeTranslation& table);
    // An int32 index into a list of `limit` items.
    bool reference(const char* name, std::int32_t& value, std::size_t limit);
    // A counted list of such indexes.
    bool references(const char* name, std::vector<std::int32_t>& values, std::size_t limit,
                    CountWidth width = CountWidth::Int32);
    // Indexes whose target list is not known to this reader: kept as read.
    bool indexes(const char* name, std::vector<std::int32_t>& values, CountWidth width = CountWidth::Int32);
    bool texts(const char* name, std::vector<std::string>& values);

    // A list of records: the count, then `count` calls of element().
    template <class T>
    bool listCount(const char* name, std::vector<T>& items, std::int32_t& count) {
        items.clear();
        return readCount(name, count, CountWidth::Int32);
    }
    template <class T>
    T& element(std::vector<T>& items, std::int32_t) {
        items.emplace_back();
        return items.back();
    }
    // Reads a kind code and appends an empty event of that kind (nullptr
    // for an unknown code).
    ScriptEvent* event(std::vector<std::unique_ptr<ScriptEvent>>& events, std::int32_t index);
    bool eventFields(ScriptEvent& event);

private:
    // Counts the bytes read, for the offsets of failures.
    class CountingStream : public InputStream {
    public:
        explicit CountingStream(InputStream& in) : in_(in) {}
        int readByte() override;
        bool readBytes(void* buffer, std::size_t count) override;
        std::size_t offset() const { return offset_; }

    private:
        InputStream& in_;
        std::size_t offset_ = 0;
    };

    std::size_t position() const override { return counted_.offset(); }
    bool readCount(const char* name, std::int32_t& count, CountWidth width);
    bool ended(const char* name) { return fail(ScriptError::EndOfData, name, "the data ends early"); }

    CountingStream counted_;
    const EventFactoryRegistry& factories_;
};

// Writes to a stream, refusing what the reader could not load back.
class ScriptFieldWriter : public ScriptFieldWalk {
public:
    explicit ScriptFieldWriter(OutputStream& out) : out_(out) {}

    void setNarrow(bool narrow) {
        narrow_ = narrow;
        out_.setNarrow(narrow);
    }
    void setVersion(int version) { version_ = version; }

    bool byte(const char* name, const std::uint8_t& value);
    bool integer(const char* name, const std::int32_t& value);
    bool unsignedInteger(const char* name, const std::uint32_t& value);
    bool int32(const char* name, const std::int32_t& value);
    bool text(const char* name, const std::string& value);
    bool path(const char* name, const std::string& value);
    bool date(const char* name, const PortableDate& value);
    bool translated(const char* name, const std::int32_t& value, const CodeTranslation& table);
    bool implied(const char* name, const std::int32_t& value, std::int32_t fixed);
    bool implied(const char* name, const std::string& value, const char* fixed);
    bool reference(const char* name, const std::int32_t& value, std::size_t limit);
    bool references(const char* name, const std::vector<std::int32_t>& values, std::size_t limit,
                    CountWidth width = CountWidth::Int32);
    bool indexes(const char* name, const std::vector<std::int32_t>& values, CountWidth width = CountWidth::Int32);
    bool texts(const char* name, const std::vector<std::string>& values);

    template <class T>
    bool listCount(const char* name, const std::vector<T>& items, std::int32_t& count) {
        return writeCount(name, items.size(), count, CountWidth::Int32);
    }
    // Writes the event's kind code.
    const ScriptEvent* event(const std::vector<std::unique_ptr<ScriptEvent>>& events, std::int32_t index);
    bool eventFields(const ScriptEvent& event);

private:
    bool writeCount(const char* name, std::size_t size, std::int32_t& count, CountWidth width);
    bool sinkFailed(const char* name) { return fail(ScriptError::Unreadable, name, "the output does not take the data"); }
    bool fitsInt(const char* name, std::int64_t value, std::int64_t low, std::int64_t high);

    OutputStream& out_;
};

// Prints fields as name=value pairs: one line per nested record or list
// item, labelled with its path. Never fails.
class ScriptFieldPrinter : public ScriptFieldWalk {
public:
    ScriptFieldPrinter(bool narrow, int version) {
        narrow_ = narrow;
        version_ = version;
    }

    // The lines printed so far (the open line included).
    std::vector<std::string> lines();

    bool byte(const char* name, std::uint8_t value) { return field(name, std::to_string(value)); }
    bool integer(const char* name, std::int32_t value) { return field(name, std::to_string(value)); }
    bool unsignedInteger(const char* name, std::uint32_t value) { return field(name, std::to_string(value)); }
    bool int32(const char* name, std::int32_t value) { return field(name, std::to_string(value)); }
    bool text(const char* name, const std::string& value);
    bool path(const char* name, const std::string& value) { return text(name, value); }
    bool date(const char* name, const PortableDate& value);
    bool translated(const char* name, std::int32_t value, const CodeTranslation&) { return integer(name, value); }
    bool implied(const char* name, std::int32_t value, std::int32_t) { return integer(name, value); }
    bool implied(const char* name, const std::string& value, const char*) { return text(name, value); }
    bool reference(const char* name, std::int32_t value, std::size_t) { return integer(name, value); }
    bool references(const char* name, const std::vector<std::int32_t>& values, std::size_t,
                    CountWidth = CountWidth::Int32);
    bool indexes(const char* name, const std::vector<std::int32_t>& values, CountWidth = CountWidth::Int32) {
        return references(name, values, 0);
    }
    bool texts(const char* name, const std::vector<std::string>& values);
    // Printing shows what is there, in range or not.
    bool range(const char*, std::int32_t, std::int32_t, std::int32_t) { return true; }
    bool require(bool, ScriptError, const char*, const std::string&) { return true; }
    // A label-only value (an event's kind name).
    bool word(const char* word);

    template <class T>
    bool listCount(const char*, const std::vector<T>& items, std::int32_t& count) {
        count = static_cast<std::int32_t>(items.size());
        return true;
    }
    // Shows the event's kind by name.
    const ScriptEvent* event(const std::vector<std::unique_ptr<ScriptEvent>>& events, std::int32_t index);
    bool eventFields(const ScriptEvent& event);

private:
    bool field(const char* name, const std::string& value);
    void opened(const char* name, long index) override;
    void closed() override;
    void flush();

    std::vector<std::string> lines_;
    std::string open_;
    bool openHasFields_ = false;
};

// Visits fields by name to set them, for tools that build a document from
// named values (the authoring tool's project file). Each primitive is
// handed to the hook of its storage type; a hook answering false stops the
// walk. Fields a layout does not store take their fixed value; range
// checks are the writer's.
class ScriptFieldAssigner : public ScriptFieldFill {
public:
    ScriptFieldAssigner(bool narrow, int version) {
        narrow_ = narrow;
        version_ = version;
    }

    virtual bool assignInt(const char* name, std::int32_t& value) = 0;
    virtual bool assignText(const char* name, std::string& value) = 0;
    virtual bool assignIndexes(const char* name, std::vector<std::int32_t>& values) = 0;
    virtual bool assignTexts(const char* name, std::vector<std::string>& values) = 0;

    bool integer(const char* name, std::int32_t& value) { return assignInt(name, value); }
    bool int32(const char* name, std::int32_t& value) { return assignInt(name, value); }
    bool text(const char* name, std::string& value) { return assignText(name, value); }
    bool path(const char* name, std::string& value) { return assignText(name, value); }
    bool translated(const char* name, std::int32_t& value, const CodeTranslation&) { return assignInt(name, value); }
    bool references(const char* name, std::vector<std::int32_t>& values, std::size_t,
                    CountWidth = CountWidth::Int32) {
        return assignIndexes(name, values);
    }
    bool indexes(const char* name, std::vector<std::int32_t>& values, CountWidth = CountWidth::Int32) {
        return assignIndexes(name, values);
    }
    bool texts(const char* name, std::vector<std::string>& values) { return assignTexts(name, values); }
    bool range(const char*, std::int32_t, std::int32_t, std::int32_t) { return true; }

    // Lists keep the items the tool made: each is visited in turn.
    template <class T>
    bool listCount(const char*, std::vector<T>& items, std::int32_t& count) {
        count = static_cast<std::int32_t>(items.size());
        return true;
    }
    template <class T>
    T& element(std::vector<T>& items, std::int32_t index) {
        return items[static_cast<std::size_t>(index)];
    }

protected:
    // The field's path below the record the walk started at ("titles[0].x").
    std::string fieldPath(const char* name) const { return pathTo(name); }
};

// A counted list of records, each item walked by `each(item)`.
template <class IO, class V, class F>
bool WalkList(IO& io, const char* name, V& items, F&& each) {
    std::int32_t count;
    if (!io.listCount(name, items, count)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        auto scope = io.item(name, static_cast<std::size_t>(i));
        if (!each(io.element(items, i))) return false;
    }
    return true;
}

// A nested record with its own Fields layout, on the path as `name`.
template <class IO, class R>
bool WalkGroup(IO& io, const char* name, R& record) {
    auto scope = io.group(name);
    return std::remove_const_t<R>::Fields(io, record);
}

}  // namespace pellam::installer
