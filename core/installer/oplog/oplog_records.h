#pragma once
// The record kinds of the operation log, one class per kind, each holding
// the body fields of its kind in file order. Paths are 260-byte buffers,
// texts dynamic strings; raw data is owned by its record.

#include <cstdint>
#include <string>
#include <vector>

#include "installer/oplog/oplog.h"

namespace pellam::installer {

// Kinds 0, 1, 3, 4, 21, 23: one path.
template <OpLogKind K>
class PathRecord : public OpLogRecord {
public:
    char path[kOpLogPathSize] = {};

    OpLogKind kind() const override { return K; }
    bool writeBody(OutputStream& out) const override;
    bool readBody(InputStream& in) override;
    bool isUndoable() const override { return K != OpLogKind::FileDeleted; }
    std::string shortText(const OpLogTextLookup& texts) const override;
    std::string detailText(const OpLogTextLookup& texts) const override;
    std::vector<std::pair<std::string, std::string>> describe() const override;
    static const FieldList<PathRecord>& fieldList();
};
using DirCreatedRecord = PathRecord<OpLogKind::DirCreated>;
using DirRemovedRecord = PathRecord<OpLogKind::DirRemoved>;
using FileDeletedRecord = PathRecord<OpLogKind::FileDeleted>;
using FileCreatedRecord = PathRecord<OpLogKind::FileCreated>;
using FontAddedRecord = PathRecord<OpLogKind::FontAdded>;
using OleServerRegisteredRecord = PathRecord<OpLogKind::OleServerRegistered>;

// The members common to every class below, for brevity.
#define PELLAM_OPLOG_RECORD_MEMBERS(Class)                                           \
    bool writeBody(OutputStream& out) const override;                               \
    bool readBody(InputStream& in) override;                                        \
    std::string shortText(const OpLogTextLookup& texts) const override;             \
    std::string detailText(const OpLogTextLookup& texts) const override;            \
    std::vector<std::pair<std::string, std::string>> describe() const override;     \
    static const FieldList<Class>& fieldList();

class FileMovedRecord : public OpLogRecord {
public:
    char from[kOpLogPathSize] = {};
    char to[kOpLogPathSize] = {};
    OpLogKind kind() const override { return OpLogKind::FileMoved; }
    PELLAM_OPLOG_RECORD_MEMBERS(FileMovedRecord)
};

class FileSizeSavedRecord : public OpLogRecord {
public:
    char path[kOpLogPathSize] = {};
    std::int32_t size = 0;
    OpLogKind kind() const override { return OpLogKind::FileSizeSaved; }
    PELLAM_OPLOG_RECORD_MEMBERS(FileSizeSavedRecord)
};

class AttributesChangedRecord : public OpLogRecord {
public:
    char path[kOpLogPathSize] = {};
    std::int32_t oldAttributes = 0;
    std::int32_t newAttributes = 0;
    OpLogKind kind() const override { return OpLogKind::AttributesChanged; }
    PELLAM_OPLOG_RECORD_MEMBERS(AttributesChangedRecord)
};

class IniEntryInsertedRecord : public OpLogRecord {
public:
    char file[kOpLogPathSize] = {};
    std::string section;
    std::string key;
    std::int32_t index = 0;
    OpLogKind kind() const override { return OpLogKind::IniEntryInserted; }
    PELLAM_OPLOG_RECORD_MEMBERS(IniEntryInsertedRecord)
};

// Kinds 8 and 9.
template <OpLogKind K>
class IniEntryValueRecord : public OpLogRecord {
public:
    char file[kOpLogPathSize] = {};
    std::string section;
    std::string key;
    std::string oldValue;
    std::int32_t index = 0;
    OpLogKind kind() const override { return K; }
    PELLAM_OPLOG_RECORD_MEMBERS(IniEntryValueRecord)
};
using IniEntryDeletedRecord = IniEntryValueRecord<OpLogKind::IniEntryDeleted>;
using IniEntryChangedRecord = IniEntryValueRecord<OpLogKind::IniEntryChanged>;

// Kinds 10 and 11.
template <OpLogKind K>
class IniSectionRecord : public OpLogRecord {
public:
    char file[kOpLogPathSize] = {};
    std::string section;
    OpLogKind kind() const override { return K; }
    PELLAM_OPLOG_RECORD_MEMBERS(IniSectionRecord)
};
using IniSectionAddedRecord = IniSectionRecord<OpLogKind::IniSectionAdded>;
using IniSectionDeletedRecord = IniSectionRecord<OpLogKind::IniSectionDeleted>;

// Kinds 12 and 14.
template <OpLogKind K>
class GroupRecord : public OpLogRecord {
public:
    std::string group;
    OpLogKind kind() const override { return K; }
    PELLAM_OPLOG_RECORD_MEMBERS(GroupRecord)
};
using GroupCreatedRecord = GroupRecord<OpLogKind::GroupCreated>;
using GroupDeletedRecord = GroupRecord<OpLogKind::GroupDeleted>;

class GroupItemCreatedRecord : public OpLogRecord {
public:
    std::string group;
    std::string item;
    OpLogKind kind() const override { return OpLogKind::GroupItemCreated; }
    PELLAM_OPLOG_RECORD_MEMBERS(GroupItemCreatedRecord)
};

class GroupItemDeletedRecord : public OpLogRecord {
public:
    std::string group;
    GroupItemBlock item;
    OpLogKind kind() const override { return OpLogKind::GroupItemDeleted; }
    PELLAM_OPLOG_RECORD_MEMBERS(GroupItemDeletedRecord)
};

// Kinds 16 and 17.
template <OpLogKind K>
class RegKeyRecord : public OpLogRecord {
public:
    OpLogRegistryKey key;
    OpLogKind kind() const override { return K; }
    PELLAM_OPLOG_RECORD_MEMBERS(RegKeyRecord)
};
using RegKeyCreatedRecord = RegKeyRecord<OpLogKind::RegKeyCreated>;
using RegKeyDeletedRecord = RegKeyRecord<OpLogKind::RegKeyDeleted>;

class RegValueCreatedRecord : public OpLogRecord {
public:
    OpLogRegistryKey key;
    std::string valueName;
    OpLogKind kind() const override { return OpLogKind::RegValueCreated; }
    PELLAM_OPLOG_RECORD_MEMBERS(RegValueCreatedRecord)
};

// Kinds 19 and 20: the value's type and data (before the change).
template <OpLogKind K>
class RegValueDataRecord : public OpLogRecord {
public:
    OpLogRegistryKey key;
    std::string valueName;
    std::int32_t type = 0;
    std::vector<std::uint8_t> data;
    OpLogKind kind() const override { return K; }
    PELLAM_OPLOG_RECORD_MEMBERS(RegValueDataRecord)
};
using RegValueChangedRecord = RegValueDataRecord<OpLogKind::RegValueChanged>;
using RegValueDeletedRecord = RegValueDataRecord<OpLogKind::RegValueDeleted>;

class OpaqueDataRecord : public OpLogRecord {
public:
    std::int32_t identifier = 0;
    std::vector<std::uint8_t> data;
    OpLogKind kind() const override { return OpLogKind::OpaqueData; }
    PELLAM_OPLOG_RECORD_MEMBERS(OpaqueDataRecord)
};

#undef PELLAM_OPLOG_RECORD_MEMBERS

}  // namespace pellam::installer
