#pragma once
// Records read and written as an ordered list of fields. A record type builds
// its field list once (each field names one member and the primitive it is
// stored as); every walk binds the list to one record instance, so two
// records of one type never share storage.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/installer/porttype/porttype.h"

namespace pellam::installer {

// A date field: six ints in the order year, month, day, hour, minute, second.
struct PortableDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
};

// Anything that reads and writes itself through the portable stream. Records
// whose layout is more than a field list (lists, kind-dependent bodies)
// override these and walk their field list for the fixed part.
class Serializable {
public:
    virtual ~Serializable() = default;
    virtual bool readRecord(InputStream& in) = 0;
    virtual bool writeRecord(OutputStream& out) const = 0;
};

template <class R>
class Field {
public:
    virtual ~Field() = default;
    virtual bool read(InputStream& in, R& record) const = 0;
    virtual bool write(OutputStream& out, const R& record) const = 0;
};

namespace field_detail {

template <class R, class T, bool (InputStream::*Read)(T&), bool (OutputStream::*Write)(T)>
class NumberField : public Field<R> {
public:
    explicit NumberField(T R::*member) : member_(member) {}
    bool read(InputStream& in, R& record) const override { return (in.*Read)(record.*member_); }
    bool write(OutputStream& out, const R& record) const override { return (out.*Write)(record.*member_); }

private:
    T R::*member_;
};

template <class R, std::size_t N>
class FixedStringField : public Field<R> {
public:
    explicit FixedStringField(char (R::*member)[N]) : member_(member) {}
    bool read(InputStream& in, R& record) const override { return in.readString(record.*member_, N); }
    bool write(OutputStream& out, const R& record) const override {
        const char* text = record.*member_;
        std::size_t length = 0;
        while (length < N && text[length] != '\0') ++length;
        // A buffer without its NUL is not a string this record can hold.
        if (length == N) return false;
        return out.writeString(std::string_view(text, length));
    }

private:
    char (R::*member_)[N];
};

template <class R>
class TextField : public Field<R> {
public:
    explicit TextField(std::string R::*member) : member_(member) {}
    bool read(InputStream& in, R& record) const override { return in.readString(record.*member_); }
    bool write(OutputStream& out, const R& record) const override { return out.writeString(record.*member_); }

private:
    std::string R::*member_;
};

template <class R>
class SetterField : public Field<R> {
public:
    using Setter = bool (R::*)(const std::string&);
    using Getter = std::string (R::*)() const;
    SetterField(Setter set, Getter get) : set_(set), get_(get) {}
    bool read(InputStream& in, R& record) const override {
        std::string text;
        return in.readString(text) && (record.*set_)(text);
    }
    bool write(OutputStream& out, const R& record) const override { return out.writeString((record.*get_)()); }

private:
    Setter set_;
    Getter get_;
};

template <class R>
class DateField : public Field<R> {
public:
    explicit DateField(PortableDate R::*member) : member_(member) {}
    bool read(InputStream& in, R& record) const override {
        PortableDate& d = record.*member_;
        return in.readInt(d.year) && in.readInt(d.month) && in.readInt(d.day) && in.readInt(d.hour) &&
               in.readInt(d.minute) && in.readInt(d.second);
    }
    bool write(OutputStream& out, const R& record) const override {
        const PortableDate& d = record.*member_;
        return out.writeInt(d.year) && out.writeInt(d.month) && out.writeInt(d.day) && out.writeInt(d.hour) &&
               out.writeInt(d.minute) && out.writeInt(d.second);
    }

private:
    PortableDate R::*member_;
};

}  // namespace field_detail

template <class R>
class FieldList {
public:
    FieldList() = default;
    FieldList(FieldList&&) = default;
    FieldList& operator=(FieldList&&) = default;
    FieldList(const FieldList&) = delete;
    FieldList& operator=(const FieldList&) = delete;

    // The member pointers may name members of a base class of R.
    template <class C>
    FieldList& addInt16(std::int16_t C::*member) {
        return add<field_detail::NumberField<R, std::int16_t, &InputStream::readInt16, &OutputStream::writeInt16>>(
            static_cast<std::int16_t R::*>(member));
    }
    template <class C>
    FieldList& addInt(std::int32_t C::*member) {
        return add<field_detail::NumberField<R, std::int32_t, &InputStream::readInt, &OutputStream::writeInt>>(
            static_cast<std::int32_t R::*>(member));
    }
    template <class C>
    FieldList& addUnsignedInt(std::uint32_t C::*member) {
        return add<field_detail::NumberField<R, std::uint32_t, &InputStream::readUnsignedInt,
                                             &OutputStream::writeUnsignedInt>>(static_cast<std::uint32_t R::*>(member));
    }
    template <class C>
    FieldList& addInt32(std::int32_t C::*member) {
        return add<field_detail::NumberField<R, std::int32_t, &InputStream::readInt32, &OutputStream::writeInt32>>(
            static_cast<std::int32_t R::*>(member));
    }
    template <class C>
    FieldList& addUInt32(std::uint32_t C::*member) {
        return add<field_detail::NumberField<R, std::uint32_t, &InputStream::readUInt32, &OutputStream::writeUInt32>>(
            static_cast<std::uint32_t R::*>(member));
    }
    template <class C, std::size_t N>
    FieldList& addFixedString(char (C::*member)[N]) {
        return add<field_detail::FixedStringField<R, N>>(static_cast<char (R::*)[N]>(member));
    }
    template <class C>
    FieldList& addText(std::string C::*member) {
        return add<field_detail::TextField<R>>(static_cast<std::string R::*>(member));
    }
    // The setter may refuse the text, which fails the read.
    FieldList& addSetter(bool (R::*set)(const std::string&), std::string (R::*get)() const) {
        fields_.push_back(std::make_unique<field_detail::SetterField<R>>(set, get));
        return *this;
    }
    template <class C>
    FieldList& addDate(PortableDate C::*member) {
        return add<field_detail::DateField<R>>(static_cast<PortableDate R::*>(member));
    }
    // A whole record nested inline: N's own field list (N::fieldList()),
    // without a header or length of its own.
    template <class N, class C>
    FieldList& addNested(N C::*member) {
        fields_.push_back(std::make_unique<NestedField<N>>(static_cast<N R::*>(member)));
        return *this;
    }

    // Walks the list in order; the first failure stops the walk, and the
    // fields read before it keep their new values.
    bool read(InputStream& in, R& record) const {
        for (const auto& field : fields_) {
            if (!field->read(in, record)) return false;
        }
        return true;
    }
    bool write(OutputStream& out, const R& record) const {
        for (const auto& field : fields_) {
            if (!field->write(out, record)) return false;
        }
        return true;
    }
    std::size_t size() const { return fields_.size(); }

private:
    template <class N>
    class NestedField : public Field<R> {
    public:
        explicit NestedField(N R::*member) : member_(member) {}
        bool read(InputStream& in, R& record) const override { return N::fieldList().read(in, record.*member_); }
        bool write(OutputStream& out, const R& record) const override {
            return N::fieldList().write(out, record.*member_);
        }

    private:
        N R::*member_;
    };

    template <class F, class M>
    FieldList& add(M member) {
        fields_.push_back(std::make_unique<F>(member));
        return *this;
    }

    std::vector<std::unique_ptr<Field<R>>> fields_;
};

// A record that is exactly its field list: R provides
// `static const FieldList<R>& fieldList()`.
template <class R>
class FieldRecord : public Serializable {
public:
    bool readRecord(InputStream& in) override { return R::fieldList().read(in, static_cast<R&>(*this)); }
    bool writeRecord(OutputStream& out) const override {
        return R::fieldList().write(out, static_cast<const R&>(*this));
    }
};

}  // namespace pellam::installer
