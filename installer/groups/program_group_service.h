#pragma once
// The installer's interface to program groups and their items: Program
// Manager over DDE, or shell links in the Start menu's Programs folder.
// Items are added to and deleted from the current group, the one most
// recently created or shown.

#include <optional>
#include <string>
#include <vector>

#include "core/installer/groups/item_record.h"

namespace pellam::installer {

class ProgramGroupService {
public:
    virtual ~ProgramGroupService() = default;

    // The name tests and diagnostics know the implementation by.
    virtual const char* implementationName() const = 0;
    // A service that took the connection but no longer answers its
    // commands; only a Program Manager can.
    virtual bool stoppedAnswering() const { return false; }

    // closeProgman: close Program Manager if this service started it.
    virtual void Close(bool closeProgman) = 0;
    virtual bool Open(bool mayStartProgman) = 0;
    virtual bool CreateGroup(const std::string& group) = 0;
    virtual bool DeleteGroup(const std::string& group) = 0;
    // Show command 9 creates the group (Program Manager) and makes it current.
    virtual bool ShowGroup(const std::string& group, int showCommand) = 0;
    virtual bool AddItem(const std::string& name, const std::string& commandLine, const std::string& iconPath,
                         int iconIndex, const std::string& workingDirectory) = 0;
    virtual bool AddItemRecord(const ItemRecord& item) = 0;
    virtual bool DeleteItem(const std::string& name) = 0;
    virtual bool GroupExists(const std::string& group) = 0;
    virtual bool ItemExists(const std::string& group, const std::string& item) = 0;
    virtual bool ReadItem(const std::string& group, const std::string& item, ItemRecord& record) = 0;
    virtual bool ListItems(const std::string& group, std::vector<ItemRecord>& items) = 0;
    // The file that is the item, for a service whose items are files (shell
    // links); nothing when there is none or the service keeps its own.
    virtual std::optional<std::string> ItemFile(const std::string&, const std::string&) { return std::nullopt; }
    // The names of the groups separated by "\r\n"; nothing when they cannot be had.
    virtual std::optional<std::string> ListGroups() = 0;
};

}  // namespace pellam::installer
