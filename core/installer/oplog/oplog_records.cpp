/*
 * Holds one table that says, for each record kind, which fields its body has, in what order, and
 * which numbered language texts show it. The table is built on the first call to
 * OpLogKindDescriptionOf and not changed afterwards. Naming a kind and creating an empty record
 * both go through that lookup, as does the writer when it turns values into a record. The kind
 * code is the index into the table, so codes and slots must stay in step.
 */
#include "core/installer/oplog/oplog_records.h"

#include "core/installer/check/check.h"
#include "core/installer/oplog/oplog_kind_description.h"

namespace pellam::installer {

namespace {

using Descriptions = std::vector<std::unique_ptr<const OpLogKindDescription>>;

// Every kind once: its body fields in file order, then its short and detail
// texts with the parts that fill them in. A key field shows as "key" (short
// form) and also answers "longKey"; an item block answers "name",
// "command", "icon", "iconIndex" and "directory"; raw data answers "size".
Descriptions DescribeKinds() {
    // Starts as 24 null pointers, one slot per kind code.
    Descriptions kinds(kOpLogKindCount);
    // The slot comes from the description's own kind, so the order of the calls below does not
    // matter. A second description of the same kind would silently replace the first.
    auto put = [&kinds](std::unique_ptr<const OpLogKindDescription> kind) {
        kinds[static_cast<std::size_t>(kind->kind())] = std::move(kind);
    };
    // The order of the field calls is the file format and also the order in which a writer's
    // values are matched to fields; swapping two would make existing logs unreadable. In texts(),
    // each part must be a name given to a field above it or one that a key, item or data field
    // answers to. Here text 161 is the short form and 162 the detail form, both filled with the
    // path.
    put(OpLogKindOf<DirCreatedRecord>("DirCreated")
            .path("path", &DirCreatedRecord::path)
            .texts({161, {"path"}}, {162, {"path"}})
            .make());
    put(OpLogKindOf<DirRemovedRecord>("DirRemoved")
            .path("path", &DirRemovedRecord::path)
            .texts({163, {"path"}}, {162, {"path"}})
            .make());
    // The short text names only the old place; the detail text shows both.
    put(OpLogKindOf<FileMovedRecord>("FileMoved")
            .path("from", &FileMovedRecord::from)
            .path("to", &FileMovedRecord::to)
            .texts({164, {"from"}}, {165, {"from", "to"}})
            .make());
    // The one kind marked this way: its records end up NotUndoable whatever their phase. They
    // still take part in the list and have texts like the others.
    put(OpLogKindOf<FileDeletedRecord>("FileDeleted")
            .path("path", &FileDeletedRecord::path)
            .texts({166, {"path"}}, {167, {"path"}})
            .notUndoable()
            .make());
    put(OpLogKindOf<FileCreatedRecord>("FileCreated")
            .path("path", &FileCreatedRecord::path)
            .texts({168, {"path"}}, {167, {"path"}})
            .make());
    put(OpLogKindOf<FileSizeSavedRecord>("FileSizeSaved")
            .path("path", &FileSizeSavedRecord::path)
            .int32("size", &FileSizeSavedRecord::size)
            .texts({169, {"path"}}, {170, {"path", "size"}})
            .make());
    // Both attribute values are stored but neither text shows them. Detail text 167 needs only a
    // path and is shared with FileDeleted, FileCreated and FontAdded.
    put(OpLogKindOf<AttributesChangedRecord>("AttributesChanged")
            .path("path", &AttributesChangedRecord::path)
            .int32("old", &AttributesChangedRecord::oldAttributes)
            .int32("new", &AttributesChangedRecord::newAttributes)
            .texts({171, {"path"}}, {167, {"path"}})
            .make());
    put(OpLogKindOf<IniEntryInsertedRecord>("IniEntryInserted")
            .path("file", &IniEntryInsertedRecord::file)
            .text("section", &IniEntryInsertedRecord::section)
            .text("key", &IniEntryInsertedRecord::key)
            .int32("index", &IniEntryInsertedRecord::index)
            .texts({172, {"key"}}, {173, {"file", "section", "key", "index"}})
            .make());
    // The parts of a text follow the text's own order, not the file's: the body stores old before
    // index, while detail text 176 takes index before old.
    put(OpLogKindOf<IniEntryDeletedRecord>("IniEntryDeleted")
            .path("file", &IniEntryDeletedRecord::file)
            .text("section", &IniEntryDeletedRecord::section)
            .text("key", &IniEntryDeletedRecord::key)
            .text("old", &IniEntryDeletedRecord::oldValue)
            .int32("index", &IniEntryDeletedRecord::index)
            .texts({174, {"key"}}, {176, {"file", "section", "key", "index", "old"}})
            .make());
    // Same body and detail text as IniEntryDeleted; only the kind code and the short text, 175
    // instead of 174, set them apart.
    put(OpLogKindOf<IniEntryChangedRecord>("IniEntryChanged")
            .path("file", &IniEntryChangedRecord::file)
            .text("section", &IniEntryChangedRecord::section)
            .text("key", &IniEntryChangedRecord::key)
            .text("old", &IniEntryChangedRecord::oldValue)
            .int32("index", &IniEntryChangedRecord::index)
            .texts({175, {"key"}}, {176, {"file", "section", "key", "index", "old"}})
            .make());
    put(OpLogKindOf<IniSectionAddedRecord>("IniSectionAdded")
            .path("file", &IniSectionAddedRecord::file)
            .text("section", &IniSectionAddedRecord::section)
            .texts({177, {"section"}}, {179, {"file", "section"}})
            .make());
    put(OpLogKindOf<IniSectionDeletedRecord>("IniSectionDeleted")
            .path("file", &IniSectionDeletedRecord::file)
            .text("section", &IniSectionDeletedRecord::section)
            .texts({178, {"section"}}, {179, {"file", "section"}})
            .make());
    put(OpLogKindOf<GroupCreatedRecord>("GroupCreated")
            .text("group", &GroupCreatedRecord::group)
            .texts({182, {"group"}}, {180, {"group"}})
            .make());
    // Here the item is just its name, a plain text field. GroupItemDeleted below stores a whole
    // item block under the same member name.
    put(OpLogKindOf<GroupItemCreatedRecord>("GroupItemCreated")
            .text("group", &GroupItemCreatedRecord::group)
            .text("item", &GroupItemCreatedRecord::item)
            .texts({184, {"item"}}, {185, {"group", "item"}})
            .make());
    put(OpLogKindOf<GroupDeletedRecord>("GroupDeleted")
            .text("group", &GroupDeletedRecord::group)
            .texts({183, {"group"}}, {180, {"group"}})
            .make());
    // The item block gets no name of its own here; the parts from "name" to "directory" are
    // answered from inside it.
    put(OpLogKindOf<GroupItemDeletedRecord>("GroupItemDeleted")
            .text("group", &GroupItemDeletedRecord::group)
            .item(&GroupItemDeletedRecord::item)
            .texts({186, {"name"}}, {187, {"group", "name", "command", "icon", "iconIndex", "directory"}})
            .make());
    // The list line uses the short root, as in HKLM\Software, and the detail text the long one,
    // HKEY_LOCAL_MACHINE\Software.
    put(OpLogKindOf<RegKeyCreatedRecord>("RegKeyCreated")
            .key(&RegKeyCreatedRecord::key)
            .texts({188, {"key"}}, {189, {"longKey"}})
            .make());
    put(OpLogKindOf<RegKeyDeletedRecord>("RegKeyDeleted")
            .key(&RegKeyDeletedRecord::key)
            .texts({191, {"key"}}, {189, {"longKey"}})
            .make());
    // A created value had no earlier contents, so unlike the next two kinds this one stores no
    // type or data.
    put(OpLogKindOf<RegValueCreatedRecord>("RegValueCreated")
            .key(&RegValueCreatedRecord::key)
            .text("value", &RegValueCreatedRecord::valueName)
            .texts({193, {"key", "value"}}, {194, {"longKey", "value"}})
            .make());
    // Type and data are those from before the change. They are kept in the record but shown in
    // neither text.
    put(OpLogKindOf<RegValueChangedRecord>("RegValueChanged")
            .key(&RegValueChangedRecord::key)
            .text("value", &RegValueChangedRecord::valueName)
            .int32("type", &RegValueChangedRecord::type)
            .data(&RegValueChangedRecord::data)
            .texts({196, {"key", "value"}}, {194, {"longKey", "value"}})
            .make());
    put(OpLogKindOf<RegValueDeletedRecord>("RegValueDeleted")
            .key(&RegValueDeletedRecord::key)
            .text("value", &RegValueDeletedRecord::valueName)
            .int32("type", &RegValueDeletedRecord::type)
            .data(&RegValueDeletedRecord::data)
            .texts({195, {"key", "value"}}, {194, {"longKey", "value"}})
            .make());
    put(OpLogKindOf<FontAddedRecord>("FontAdded")
            .path("path", &FontAddedRecord::path)
            .texts({197, {"path"}}, {167, {"path"}})
            .make());
    // Only the identifier is shown; the data is stored without being interpreted.
    put(OpLogKindOf<OpaqueDataRecord>("OpaqueData")
            .int32("id", &OpaqueDataRecord::identifier)
            .data(&OpaqueDataRecord::data)
            .texts({198, {"id"}}, {199, {"id"}})
            .make());
    // Texts 5 and 6 lie outside the run from 161 to 199 that the other kinds use.
    put(OpLogKindOf<OleServerRegisteredRecord>("OleServerRegistered")
            .path("path", &OleServerRegisteredRecord::path)
            .texts({5, {"path"}}, {6, {"path"}})
            .make());
    // Catches a kind that was counted in kOpLogKindCount but not described above. Its slot would
    // stay null, and lookups would treat it like an unknown code.
    for (const auto& kind : kinds) CV_CHECK(kind != nullptr);
    return kinds;
}

}  // namespace

// The table is a local static, built once on first use, so the returned pointer stays valid while
// the program runs and callers must not delete it.
const OpLogKindDescription* OpLogKindDescriptionOf(std::int32_t kind) {
    static const Descriptions kinds = DescribeKinds();
    // The code can come straight from a file, so it is checked while still signed: -1 cast to an
    // unsigned index would be huge. Codes 0 to 23 pass, 24 does not.
    if (kind < 0 || kind >= kOpLogKindCount) return nullptr;
    return kinds[static_cast<std::size_t>(kind)].get();
}

const char* OpLogKindName(std::int32_t kind) {
    const OpLogKindDescription* description = OpLogKindDescriptionOf(kind);
    return description ? description->name() : nullptr;
}

// The reader depends on the null result to report UnknownKind, so a bad code must not end in a
// failed check here.
std::unique_ptr<OpLogRecord> CreateOpLogRecord(std::int32_t kind) {
    const OpLogKindDescription* description = OpLogKindDescriptionOf(kind);
    return description ? description->create() : nullptr;
}

}  // namespace pellam::installer
