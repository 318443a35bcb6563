#pragma once
// How a record kind is described once: its body fields in file order (each
// bound to a member of the kind's record class, with the name tools show),
// its short and detail texts by language number with their arguments, and
// whether it can be undone. Reading, writing, the writer's operations, the
// texts and the descriptions for tools all follow from that.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/installer/oplog/oplog_record.h"
#include "core/installer/oplog/oplog_records.h"
#include "core/installer/oplog/oplog_value.h"
#include "core/installer/oplog/text_format.h"

namespace pellam::installer {

// One named value of a record, as texts take it and tools show it.
struct OpLogPart {
    enum Form { Text, Number, Hex };
    const char* name;
    Form form;
    std::string text;          // Text and Hex
    std::int32_t number = 0;   // Number
    bool shown = true;         // listed by describe()
};
using OpLogParts = std::vector<OpLogPart>;

// Language text `number` (at most 255 characters) filled in with `arguments`.
std::string FillLanguageText(const OpLogTextLookup& texts, int number, const std::vector<TextArgument>& arguments);

// A language text and the names of the parts that fill it in.
struct OpLogText {
    int number = 0;
    std::vector<const char*> arguments;
};

// The storage forms of body fields: how each is read, written, taken from
// the writer's value and shown.
struct OpLogPathForm {  // a path string into a 260-byte buffer
    using Type = char[kOpLogPathSize];
    static bool read(InputStream& in, Type& path);
    static bool write(OutputStream& out, const Type& path);
    static bool assign(Type& path, const OpLogValue& value);
    static void parts(const char* name, const Type& path, OpLogParts& parts);
};
struct OpLogTextForm {  // a string of any length up to 65535
    using Type = std::string;
    static bool read(InputStream& in, Type& text) { return in.readString(text); }
    static bool write(OutputStream& out, const Type& text) { return out.writeString(text); }
    static bool assign(Type& text, const OpLogValue& value);
    static void parts(const char* name, const Type& text, OpLogParts& parts);
};
struct OpLogInt32Form {
    using Type = std::int32_t;
    static bool read(InputStream& in, Type& number) { return in.readInt32(number); }
    static bool write(OutputStream& out, const Type& number) { return out.writeInt32(number); }
    static bool assign(Type& number, const OpLogValue& value);
    static void parts(const char* name, const Type& number, OpLogParts& parts);
};
struct OpLogKeyForm {  // the subkey path, then the root; parts "key" (short form) and "longKey"
    using Type = OpLogRegistryKey;
    static bool read(InputStream& in, Type& key) { return Type::fieldList().read(in, key); }
    static bool write(OutputStream& out, const Type& key) { return Type::fieldList().write(out, key); }
    static bool assign(Type& key, const OpLogValue& value);
    static void parts(const char* name, const Type& key, OpLogParts& parts);
};
struct OpLogItemForm {  // the 1112-byte item block, byte for byte; one part per item field
    using Type = GroupItemBlock;
    static bool read(InputStream& in, Type& item);
    static bool write(OutputStream& out, const Type& item);
    static bool assign(Type& item, const OpLogValue& value);
    static void parts(const char* name, const Type& item, OpLogParts& parts);
};
struct OpLogDataForm {  // an int32 size, then that many bytes; parts "size" and "data"
    using Type = std::vector<std::uint8_t>;
    static bool read(InputStream& in, Type& data);
    static bool write(OutputStream& out, const Type& data);
    static bool assign(Type& data, const OpLogValue& value);
    static void parts(const char* name, const Type& data, OpLogParts& parts);
};

// A kind's description, whatever its record class.
class OpLogKindDescription {
public:
    virtual ~OpLogKindDescription() = default;

    OpLogKind kind() const { return kind_; }
    const char* name() const { return name_; }
    bool undoable() const { return undoable_; }

    virtual std::unique_ptr<OpLogRecord> create() const = 0;
    virtual bool read(InputStream& in, OpLogRecord& record) const = 0;
    virtual bool write(OutputStream& out, const OpLogRecord& record) const = 0;
    // Fills the body from a writer's values, one per field in file order;
    // false when a value does not fit its field (a path of 260 characters
    // or more, a negative size).
    virtual bool assign(OpLogRecord& record, std::initializer_list<OpLogValue> values) const = 0;
    virtual OpLogParts parts(const OpLogRecord& record) const = 0;
    virtual bool accept(const OpLogRecord& record, OpLogRecordVisitor& visitor) const = 0;

    std::string shortText(const OpLogRecord& record, const OpLogTextLookup& texts) const;
    std::string detailText(const OpLogRecord& record, const OpLogTextLookup& texts) const;

protected:
    OpLogKindDescription(OpLogKind kind, const char* name) : kind_(kind), name_(name) {}
    // A failed check for every text argument no part of the record answers.
    void checkTexts(const OpLogRecord& emptyRecord) const;

    OpLogText shortText_;
    OpLogText detailText_;
    bool undoable_ = true;

private:
    OpLogKind kind_;
    const char* name_;
};

// The description of kind R::kKind, stored in records of class R.
template <class R>
class OpLogKindOf final : public OpLogKindDescription {
public:
    explicit OpLogKindOf(const char* name) : OpLogKindDescription(R::kKind, name) {}

    OpLogKindOf& path(const char* name, char (R::*member)[kOpLogPathSize]) {
        return add<OpLogPathForm>(name, member);
    }
    OpLogKindOf& text(const char* name, std::string R::*member) { return add<OpLogTextForm>(name, member); }
    OpLogKindOf& int32(const char* name, std::int32_t R::*member) { return add<OpLogInt32Form>(name, member); }
    OpLogKindOf& key(OpLogRegistryKey R::*member) { return add<OpLogKeyForm>("key", member); }
    OpLogKindOf& item(GroupItemBlock R::*member) { return add<OpLogItemForm>("item", member); }
    OpLogKindOf& data(std::vector<std::uint8_t> R::*member) { return add<OpLogDataForm>("data", member); }
    OpLogKindOf& texts(OpLogText shortText, OpLogText detailText) {
        shortText_ = std::move(shortText);
        detailText_ = std::move(detailText);
        return *this;
    }
    OpLogKindOf& notUndoable() {
        undoable_ = false;
        return *this;
    }
    std::unique_ptr<const OpLogKindDescription> make() {
        auto description = std::make_unique<OpLogKindOf>(std::move(*this));
        description->checkTexts(R());
        return description;
    }

    std::unique_ptr<OpLogRecord> create() const override { return std::make_unique<R>(); }
    bool read(InputStream& in, OpLogRecord& record) const override {
        for (const auto& field : fields_) {
            if (!field->read(in, static_cast<R&>(record))) return false;
        }
        return true;
    }
    bool write(OutputStream& out, const OpLogRecord& record) const override {
        for (const auto& field : fields_) {
            if (!field->write(out, static_cast<const R&>(record))) return false;
        }
        return true;
    }
    bool assign(OpLogRecord& record, std::initializer_list<OpLogValue> values) const override {
        if (values.size() != fields_.size()) return false;
        const OpLogValue* value = values.begin();
        for (const auto& field : fields_) {
            if (!field->assign(static_cast<R&>(record), *value++)) return false;
        }
        return true;
    }
    OpLogParts parts(const OpLogRecord& record) const override {
        OpLogParts parts;
        for (const auto& field : fields_) field->parts(static_cast<const R&>(record), parts);
        return parts;
    }
    bool accept(const OpLogRecord& record, OpLogRecordVisitor& visitor) const override {
        return visitor.visit(static_cast<const R&>(record));
    }

private:
    class Field {
    public:
        virtual ~Field() = default;
        virtual bool read(InputStream& in, R& record) const = 0;
        virtual bool write(OutputStream& out, const R& record) const = 0;
        virtual bool assign(R& record, const OpLogValue& value) const = 0;
        virtual void parts(const R& record, OpLogParts& parts) const = 0;
    };

    template <class Form>
    class FieldOf final : public Field {
    public:
        using Member = typename Form::Type R::*;
        FieldOf(const char* name, Member member) : name_(name), member_(member) {}
        bool read(InputStream& in, R& record) const override { return Form::read(in, record.*member_); }
        bool write(OutputStream& out, const R& record) const override { return Form::write(out, record.*member_); }
        bool assign(R& record, const OpLogValue& value) const override {
            return Form::assign(record.*member_, value);
        }
        void parts(const R& record, OpLogParts& parts) const override { Form::parts(name_, record.*member_, parts); }

    private:
        const char* name_;
        Member member_;
    };

    template <class Form>
    OpLogKindOf& add(const char* name, typename FieldOf<Form>::Member member) {
        fields_.push_back(std::make_unique<FieldOf<Form>>(name, member));
        return *this;
    }

    std::vector<std::unique_ptr<const Field>> fields_;
};

// The description of a kind code; nullptr outside 0 to 23.
const OpLogKindDescription* OpLogKindDescriptionOf(std::int32_t kind);

}  // namespace pellam::installer
