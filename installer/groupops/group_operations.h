#pragma once
// The installer's program-group operations: each acquires the shared group
// service, makes its change, reports a failure in its own words, and logs
// the change through the current log writer once it has been made.
//
// An item added while a Program Manager fell silent became a link in the
// group's folder of the Programs folder (the group service switched to
// shell links); deleting items and groups beside a Program Manager looks
// there too, so that such an item goes again, at install and undo alike.
//
// Items the service cannot read back (a Program Manager that refuses a
// group's item list, as Wine's shell does) cannot be described in the log:
// deleting such an item, or a group holding such items, still deletes them,
// but writes no item record, so an uninstall cannot bring them back. Where
// items can be read, every deleted item is logged with all its fields, and
// `restoreGroupItem` puts it back as it was; a replaced link is kept whole.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/installer/groups/item_record.h"
#include "core/installer/oplog/oplog.h"
#include "installer/groups/group_service_holder.h"

namespace pellam::installer {

struct GroupItemDefinition {
    std::string group;
    std::string item;
    std::string commandLine;
    std::string iconPath;
    int iconIndex = 0;
    std::string workingDirectory;
    bool showMinimized = false;
};

class GroupOperations {
public:
    // Receives the text of every failure (the operations object shows it in
    // its error box unless it is quiet).
    using ErrorReporter = std::function<void(const std::string& text)>;

    GroupOperations(OpLogWriter& writer, ErrorReporter reportError);

    void setWriter(OpLogWriter& writer) { writer_ = &writer; }
    // Told when a change was made and its record did not reach the log;
    // the change has been taken back by then.
    void setLogFailureReporter(std::function<void()> report) { reportLogFailure_ = std::move(report); }

    // Creates the group if needed (logged), replaces an item of the same
    // name, adds the item (logged). A replaced item that is a file (a link)
    // is moved aside to a hidden backup beside it (logged as a move and an
    // attribute change), so that the undo puts the very file back; one the
    // Program Manager holds is logged as deleted, with its fields.
    bool createGroupItem(const GroupItemDefinition& request);
    // Nothing to do when the group or the item is not there. Beside a
    // Program Manager, the item's link in the group's folder of the
    // Programs folder (where an item goes when the Program Manager falls
    // silent) is deleted too.
    bool deleteGroupItem(const std::string& group, const std::string& item);
    // Every item it held is logged before the group, so that undoing the
    // records newest first brings the group back and then its items.
    // Beside a Program Manager, the group's folder of the Programs folder
    // goes too.
    bool deleteGroup(const std::string& group);
    // Whether the group holds an item, in the service or, beside a Program
    // Manager, as a link in its folder of the Programs folder.
    bool groupHasItems(const std::string& group);
    // Creates the group when it does not exist (logged).
    bool createGroup(const std::string& group);
    // The names of the existing groups, one per line, for the group prompt.
    std::optional<std::string> listGroups();
    // Puts a deleted item back with every field of its block: the group is
    // created if needed and an item of the same name is replaced.
    bool restoreGroupItem(const std::string& group, const GroupItemBlock& item);

private:
    // A replaced item's file under its backup name, hidden.
    struct SetAsideItem {
        std::string file;
        std::string backup;
        DWORD attributes = 0;
        DWORD hidden = 0;
    };
    // Moves the file aside and hides it, both logged; nothing after
    // reporting why it could not.
    std::optional<SetAsideItem> setAside(const std::string& file, const GroupItemDefinition& request);
    // The file back in its place, as it was, both logged.
    void putBack(const SetAsideItem& aside);
    // The held service, or nothing after reporting that it cannot be reached.
    ProgramGroupService* connected(const GroupServiceUse& use);
    bool deleteItemOf(ProgramGroupService& service, const std::string& group, const std::string& item);
    bool deleteLeftLink(const std::string& group, const std::string& item);
    // `deleted`: the service had the group and deleted it.
    bool deleteGroupOf(ProgramGroupService& service, const std::string& group, bool logGroup, bool& deleted);
    void report(const char* format, const std::string& first, const std::string& second = std::string());
    bool logFailed();
    // A deleted group back with the items it held.
    static void recreateGroup(ProgramGroupService& service, const std::string& group,
                              const std::vector<ItemRecord>& items);

    OpLogWriter* writer_;
    ErrorReporter reportError_;
    std::function<void()> reportLogFailure_;
};

// The operations' messages.
extern const char kGroupConnectFailed[];      // "Unable to connect to PM"
extern const char kGroupCreateFailed[];       // "Unable to create group %s"
extern const char kGroupShowFailed[];         // "Unable to show group %s"
extern const char kGroupDeleteFailed[];       // "Unable to delete group %s"
extern const char kGroupItemAddFailed[];      // "Unable to add item %s to group %s"
extern const char kGroupItemDeleteFailed[];   // "Unable to delete item %s from group %s"

}  // namespace pellam::installer
