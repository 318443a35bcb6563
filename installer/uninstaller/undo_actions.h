#pragma once
// The undo action of every record kind. Each runs the installer's own
// operations with the null writer attached (undoing records nothing) and
// their failures reported through the prompts; a question answered "keep"
// fails the undo (a shared file kept is no failure: it stays by design).

#include "core/installer/oplog/oplog.h"
#include "installer/operations/install_operations.h"
#include "installer/uninstaller/questions.h"

namespace pellam::installer {

class UndoActions : public OpLogRecordVisitor {
public:
    explicit UndoActions(UndoPrompts& prompts);

    bool visit(const DirCreatedRecord& record) override;
    bool visit(const DirRemovedRecord& record) override;
    bool visit(const FileMovedRecord& record) override;
    bool visit(const FileDeletedRecord& record) override;
    bool visit(const FileCreatedRecord& record) override;
    bool visit(const FileSizeSavedRecord& record) override;
    bool visit(const AttributesChangedRecord& record) override;
    bool visit(const IniEntryInsertedRecord& record) override;
    bool visit(const IniEntryDeletedRecord& record) override;
    bool visit(const IniEntryChangedRecord& record) override;
    bool visit(const IniSectionAddedRecord& record) override;
    bool visit(const IniSectionDeletedRecord& record) override;
    bool visit(const GroupCreatedRecord& record) override;
    bool visit(const GroupItemCreatedRecord& record) override;
    bool visit(const GroupDeletedRecord& record) override;
    bool visit(const GroupItemDeletedRecord& record) override;
    bool visit(const RegKeyCreatedRecord& record) override;
    bool visit(const RegKeyDeletedRecord& record) override;
    bool visit(const RegValueCreatedRecord& record) override;
    bool visit(const RegValueChangedRecord& record) override;
    bool visit(const RegValueDeletedRecord& record) override;
    bool visit(const FontAddedRecord& record) override;
    bool visit(const OpaqueDataRecord& record) override;
    bool visit(const OleServerRegisteredRecord& record) override;

private:
    bool fail(const std::string& message);
    // A shared count that could not be written back, in the registry set's words.
    bool failSharedCount();
    bool restoreValue(const OpLogRegistryKey& key, const std::string& name, std::int32_t type,
                      const std::vector<std::uint8_t>& data);

    UndoPrompts& prompts_;
    // The registry, INI and group operations, with no writer attached;
    // their failures go to the prompts.
    InstallOperations operations_;
    RegistryOperations& registry_ = operations_.registry();
    IniOperations& ini_ = operations_.ini();
    GroupOperations& groups_ = operations_.groups();
};

}  // namespace pellam::installer
