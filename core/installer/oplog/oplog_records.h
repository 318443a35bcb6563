#pragma once
// The record kinds of the operation log, one class per kind, each holding
// the body fields of its kind in file order. Paths are 260-byte buffers,
// texts dynamic strings; raw data is owned by its record. How each kind is
// read, written and shown is described once, in oplog_records.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/installer/oplog/oplog_record.h"

namespace pellam::installer {

// Kinds 0, 1, 3, 4, 21, 23: one path.
template <OpLogKind K>
class PathRecord : public OpLogRecordOfKind<K> {
public:
    char path[kOpLogPathSize] = {};
};
using DirCreatedRecord = PathRecord<OpLogKind::DirCreated>;
using DirRemovedRecord = PathRecord<OpLogKind::DirRemoved>;
using FileDeletedRecord = PathRecord<OpLogKind::FileDeleted>;
using FileCreatedRecord = PathRecord<OpLogKind::FileCreated>;
using FontAddedRecord = PathRecord<OpLogKind::FontAdded>;
using OleServerRegisteredRecord = PathRecord<OpLogKind::OleServerRegistered>;

class FileMovedRecord : public OpLogRecordOfKind<OpLogKind::FileMoved> {
public:
    char from[kOpLogPathSize] = {};
    char to[kOpLogPathSize] = {};
};

class FileSizeSavedRecord : public OpLogRecordOfKind<OpLogKind::FileSizeSaved> {
public:
    char path[kOpLogPathSize] = {};
    std::int32_t size = 0;
};

class AttributesChangedRecord : public OpLogRecordOfKind<OpLogKind::AttributesChanged> {
public:
    char path[kOpLogPathSize] = {};
    std::int32_t oldAttributes = 0;
    std::int32_t newAttributes = 0;
};

class IniEntryInsertedRecord : public OpLogRecordOfKind<OpLogKind::IniEntryInserted> {
public:
    char file[kOpLogPathSize] = {};
    std::string section;
    std::string key;
    std::int32_t index = 0;
};

// Kinds 8 and 9.
template <OpLogKind K>
class IniEntryValueRecord : public OpLogRecordOfKind<K> {
public:
    char file[kOpLogPathSize] = {};
    std::string section;
    std::string key;
    std::string oldValue;
    std::int32_t index = 0;
};
using IniEntryDeletedRecord = IniEntryValueRecord<OpLogKind::IniEntryDeleted>;
using IniEntryChangedRecord = IniEntryValueRecord<OpLogKind::IniEntryChanged>;

// Kinds 10 and 11.
template <OpLogKind K>
class IniSectionRecord : public OpLogRecordOfKind<K> {
public:
    char file[kOpLogPathSize] = {};
    std::string section;
};
using IniSectionAddedRecord = IniSectionRecord<OpLogKind::IniSectionAdded>;
using IniSectionDeletedRecord = IniSectionRecord<OpLogKind::IniSectionDeleted>;

// Kinds 12 and 14.
template <OpLogKind K>
class GroupRecord : public OpLogRecordOfKind<K> {
public:
    std::string group;
};
using GroupCreatedRecord = GroupRecord<OpLogKind::GroupCreated>;
using GroupDeletedRecord = GroupRecord<OpLogKind::GroupDeleted>;

class GroupItemCreatedRecord : public OpLogRecordOfKind<OpLogKind::GroupItemCreated> {
public:
    std::string group;
    std::string item;
};

class GroupItemDeletedRecord : public OpLogRecordOfKind<OpLogKind::GroupItemDeleted> {
public:
    std::string group;
    GroupItemBlock item;
};

// Kinds 16 and 17.
template <OpLogKind K>
class RegKeyRecord : public OpLogRecordOfKind<K> {
public:
    OpLogRegistryKey key;
};
using RegKeyCreatedRecord = RegKeyRecord<OpLogKind::RegKeyCreated>;
using RegKeyDeletedRecord = RegKeyRecord<OpLogKind::RegKeyDeleted>;

class RegValueCreatedRecord : public OpLogRecordOfKind<OpLogKind::RegValueCreated> {
public:
    OpLogRegistryKey key;
    std::string valueName;
};

// Kinds 19 and 20: the value's type and data (before the change).
template <OpLogKind K>
class RegValueDataRecord : public OpLogRecordOfKind<K> {
public:
    OpLogRegistryKey key;
    std::string valueName;
    std::int32_t type = 0;
    std::vector<std::uint8_t> data;
};
using RegValueChangedRecord = RegValueDataRecord<OpLogKind::RegValueChanged>;
using RegValueDeletedRecord = RegValueDataRecord<OpLogKind::RegValueDeleted>;

class OpaqueDataRecord : public OpLogRecordOfKind<OpLogKind::OpaqueData> {
public:
    std::int32_t identifier = 0;
    std::vector<std::uint8_t> data;
};

// One action per record kind, for code that treats every kind in its own
// way: the uninstaller's undo actions are such a visitor (each undoes its
// kind's change through the operations object, with the null writer
// attached). A new kind gets a visit here, so no visitor can forget it.
class OpLogRecordVisitor {
public:
    virtual ~OpLogRecordVisitor() = default;

    virtual bool visit(const DirCreatedRecord& record) = 0;
    virtual bool visit(const DirRemovedRecord& record) = 0;
    virtual bool visit(const FileMovedRecord& record) = 0;
    virtual bool visit(const FileDeletedRecord& record) = 0;
    virtual bool visit(const FileCreatedRecord& record) = 0;
    virtual bool visit(const FileSizeSavedRecord& record) = 0;
    virtual bool visit(const AttributesChangedRecord& record) = 0;
    virtual bool visit(const IniEntryInsertedRecord& record) = 0;
    virtual bool visit(const IniEntryDeletedRecord& record) = 0;
    virtual bool visit(const IniEntryChangedRecord& record) = 0;
    virtual bool visit(const IniSectionAddedRecord& record) = 0;
    virtual bool visit(const IniSectionDeletedRecord& record) = 0;
    virtual bool visit(const GroupCreatedRecord& record) = 0;
    virtual bool visit(const GroupItemCreatedRecord& record) = 0;
    virtual bool visit(const GroupDeletedRecord& record) = 0;
    virtual bool visit(const GroupItemDeletedRecord& record) = 0;
    virtual bool visit(const RegKeyCreatedRecord& record) = 0;
    virtual bool visit(const RegKeyDeletedRecord& record) = 0;
    virtual bool visit(const RegValueCreatedRecord& record) = 0;
    virtual bool visit(const RegValueChangedRecord& record) = 0;
    virtual bool visit(const RegValueDeletedRecord& record) = 0;
    virtual bool visit(const FontAddedRecord& record) = 0;
    virtual bool visit(const OpaqueDataRecord& record) = 0;
    virtual bool visit(const OleServerRegisteredRecord& record) = 0;
};

// A record of the given kind with an empty body; nullptr for a code outside 0 to 23.
std::unique_ptr<OpLogRecord> CreateOpLogRecord(std::int32_t kind);

}  // namespace pellam::installer
