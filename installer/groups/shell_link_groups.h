#pragma once
// Program groups as folders below the Start menu's Programs folder, items as
// shell links (".lnk") in them, written and read through the shell's link
// object. Items of MS-DOS programs may be ".pif" files of the same name.

#include <optional>
#include <string>

#include "installer/groups/group_service_settings.h"
#include "installer/groups/ole_library.h"
#include "installer/groups/program_group_service.h"

namespace pellam::installer {

// The value "Programs" of HKEY_CURRENT_USER's Explorer "Shell Folders" key
// (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ, taken as stored).
std::optional<std::string> ProgramsFolderFromRegistry();
// The same from any key, for tests.
std::optional<std::string> ProgramsFolderValue(HKEY root, const std::string& keyPath);

class ShellLinkGroups : public ProgramGroupService {
public:
    explicit ShellLinkGroups(const GroupServiceSettings& settings);

    const char* implementationName() const override { return "shell links"; }
    void Close(bool closeProgman) override;
    bool Open(bool mayStartProgman) override;
    bool CreateGroup(const std::string& group) override;
    bool DeleteGroup(const std::string& group) override;
    bool ShowGroup(const std::string& group, int showCommand) override;
    bool AddItem(const std::string& name, const std::string& commandLine, const std::string& iconPath, int iconIndex,
                 const std::string& workingDirectory) override;
    bool AddItemRecord(const ItemRecord& item) override;
    bool DeleteItem(const std::string& name) override;
    bool GroupExists(const std::string& group) override;
    bool ItemExists(const std::string& group, const std::string& item) override;
    bool ReadItem(const std::string& group, const std::string& item, ItemRecord& record) override;
    bool ListItems(const std::string& group, std::vector<ItemRecord>& items) override;
    std::optional<std::string> ItemFile(const std::string& group, const std::string& item) override;
    std::optional<std::string> ListGroups() override;

    const std::string& programsFolder() const { return programsFolder_; }

private:
    // Group folder and item files; nothing for a name that is not one plain
    // file name (it would reach outside the Programs folder).
    std::optional<std::string> groupFolder(const std::string& group) const;
    std::optional<std::string> itemFile(const std::string& group, const std::string& item,
                                        const char* extension) const;
    bool readLink(const std::string& file, ItemRecord& record) const;

    GroupServiceSettings settings_;
    OleLibrary ole_;
    std::string programsFolder_;
    std::string currentGroup_;
};

}  // namespace pellam::installer
