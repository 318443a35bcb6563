#include "installer/groupops/group_operations.h"

#include <utility>
#include <vector>

#include "core/installer/groups/progman_commands.h"
#include "installer/backups/set_aside.h"
#include "installer/groups/group_service_holder.h"

namespace pellam::installer {

const char kGroupConnectFailed[] = "Unable to connect to PM";
const char kGroupCreateFailed[] = "Unable to create group %s";
const char kGroupShowFailed[] = "Unable to show group %s";
const char kGroupDeleteFailed[] = "Unable to delete group %s";
const char kGroupItemAddFailed[] = "Unable to add item %s to group %s";
const char kGroupItemDeleteFailed[] = "Unable to delete item %s from group %s";

GroupOperations::GroupOperations(OpLogWriter& writer, ErrorReporter reportError)
    : writer_(&writer), reportError_(std::move(reportError)) {}

void GroupOperations::report(const char* format, const std::string& first, const std::string& second) {
    // Without a reporter, failures show in the return values alone.
    if (!reportError_) return;
    std::string text;
    const std::string* arguments[] = {&first, &second};
    std::size_t next = 0;
    for (const char* p = format; *p; ++p) {
        // Names are put in as plain text and not scanned again, so a per cent sign inside a name
        // is harmless to the format. "Unable to delete item %s from group %s" with "Help" and
        // "Tools" gives "Unable to delete item Help from group Tools".
        if (p[0] == '%' && p[1] == 's' && next < 2) {
            text += *arguments[next++];
            ++p;
        } else {
            text += *p;
        }
    }
    reportError_(text);
}

bool GroupOperations::logFailed() {
    if (reportLogFailure_) reportLogFailure_();
    return false;
}

void GroupOperations::recreateGroup(ProgramGroupService& service, const std::string& group,
                                    const std::vector<ItemRecord>& items) {
    if (!service.CreateGroup(group)) return;
    for (const ItemRecord& item : items)
        if (item.name[0] != '\0') service.AddItemRecord(item);
}

ProgramGroupService* GroupOperations::connected(const GroupServiceUse& use) {
    if (!use.service()) report(kGroupConnectFailed, {});
    return use.service();
}

bool GroupOperations::createGroup(const std::string& group) {
    GroupServiceUse use;
    ProgramGroupService* service = connected(use);
    if (!service) return false;
    if (service->GroupExists(group)) return true;
    if (!service->CreateGroup(group)) {
        report(kGroupCreateFailed, group);
        return false;
    }
    if (!writer_->logGroupCreated(group)) {
        service->DeleteGroup(group);
        return logFailed();
    }
    return true;
}

namespace {

bool AddItemTo(ProgramGroupService& service, const GroupItemDefinition& request) {
    // The plain call has no argument for the minimized state, so that case needs a full record.
    if (!request.showMinimized) {
        return service.AddItem(request.item, request.commandLine, request.iconPath, request.iconIndex,
                               request.workingDirectory);
    }
    ItemRecord item;
    SetItemText(item.name, request.item);
    SetItemText(item.commandLine, request.commandLine);
    SetItemText(item.iconPath, request.iconPath);
    SetItemText(item.workingDirectory, request.workingDirectory);
    item.iconIndex = request.iconIndex;
    item.minimized = 1;
    return service.AddItemRecord(item);
}

}  // namespace

bool GroupOperations::createGroupItem(const GroupItemDefinition& request) {
    GroupServiceUse use;
    ProgramGroupService* service = connected(use);
    if (!service) return false;
    if (!createGroup(request.group)) return false;
    if (!service->ShowGroup(request.group, kShowGroupCreate)) {
        report(kGroupShowFailed, request.group);
        return false;
    }
    // An item of the same name is replaced; the log keeps it for the undo.
    // An item that is a file is kept itself, so that the undo gives back
    // the very file (a link made again from its fields differs from it);
    // an item only the Program Manager holds is kept as its fields.
    ItemRecord previous;
    std::optional<SetAsideItem> aside;
    if (service->ReadItem(request.group, request.item, previous)) {
        if (const auto file = service->ItemFile(request.group, request.item)) {
            aside = setAside(*file, request);
            if (!aside) return false;
        } else if (!service->DeleteItem(request.item)) {
            report(kGroupItemDeleteFailed, request.item, request.group);
            return false;
        } else if (!writer_->logGroupItemDeleted(request.group, ToGroupItemBlock(previous))) {
            service->AddItemRecord(previous);
            return logFailed();
        }
    }
    bool added = AddItemTo(*service, request);
    if (!added && SwitchGroupServiceToShellLinks()) {
        // The Program Manager took the group but left the item unanswered:
        // the item goes into the same group as a link.
        service = CurrentGroupService();
        added = createGroup(request.group) && service->ShowGroup(request.group, kShowGroupCreate) &&
                AddItemTo(*service, request);
    }
    if (!added) {
        if (aside) putBack(*aside);
        report(kGroupItemAddFailed, request.item, request.group);
        return false;
    }
    if (!writer_->logGroupItemCreated(request.group, request.item)) {
        service->DeleteItem(request.item);
        return logFailed();
    }
    return true;
}

std::optional<GroupOperations::SetAsideItem> GroupOperations::setAside(const std::string& file,
                                                                        const GroupItemDefinition& request) {
    SetAsideItem aside;
    aside.file = file;
    aside.attributes = GetFileAttributesA(file.c_str());
    if (aside.attributes == INVALID_FILE_ATTRIBUTES) {
        report(kGroupItemDeleteFailed, request.item, request.group);
        return std::nullopt;
    }
    // Every file of a group's folder is a menu entry: the backup is hidden.
    aside.hidden = (aside.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_HIDDEN;
    const SetAside moved = SetAsideLogged(*writer_, [this] { logFailed(); }, file);
    if (moved.outcome == SetAside::kLogFailed) return std::nullopt;
    if (moved.outcome != SetAside::kDone) {
        report(kGroupItemDeleteFailed, request.item, request.group);
        return std::nullopt;
    }
    aside.backup = moved.backup;
    if (!writer_->logAttributesChanged(aside.backup, static_cast<std::int32_t>(aside.attributes),
                                       static_cast<std::int32_t>(aside.hidden))) {
        MoveFileA(aside.backup.c_str(), file.c_str());
        logFailed();
        return std::nullopt;
    }
    SetFileAttributesA(aside.backup.c_str(), aside.hidden);
    return aside;
}

void GroupOperations::putBack(const SetAsideItem& aside) {
    // Logged as well, so that the records cancel: undone newest first they
    // find the file where each says it is.
    if (!writer_->logAttributesChanged(aside.backup, static_cast<std::int32_t>(aside.hidden),
                                       static_cast<std::int32_t>(aside.attributes))) {
        logFailed();
        return;
    }
    SetFileAttributesA(aside.backup.c_str(), aside.attributes);
    if (!writer_->logFileMoved(aside.backup, aside.file)) {
        logFailed();
        return;
    }
    MoveFileA(aside.backup.c_str(), aside.file.c_str());
}

bool GroupOperations::deleteGroupItem(const std::string& group, const std::string& item) {
    GroupServiceUse use;
    ProgramGroupService* service = connected(use);
    if (!service) return false;
    // The link is looked for only after the first deletion succeeded; a failure there ends the
    // operation.
    return deleteItemOf(*service, group, item) && deleteLeftLink(group, item);
}

bool GroupOperations::deleteItemOf(ProgramGroupService& service, const std::string& group, const std::string& item) {
    if (!service.GroupExists(group)) return true;
    ItemRecord record;
    bool described = service.ReadItem(group, item, record);
    if (!described) {
        // Listed and not there: nothing to delete. An item that is there
        // but cannot be read (a ".pif" file) is deleted without a record.
        std::vector<ItemRecord> items;
        if (service.ListItems(group, items) && !service.ItemExists(group, item)) return true;
    }
    if (!service.ShowGroup(group, kShowGroupCreate)) {
        report(kGroupShowFailed, group);
        return false;
    }
    if (!service.DeleteItem(item)) {
        // Unlisted items may simply not exist: Program Manager refuses to
        // delete what it does not have.
        if (!described) return true;
        report(kGroupItemDeleteFailed, item, group);
        return false;
    }
    if (described && !writer_->logGroupItemDeleted(group, ToGroupItemBlock(record))) {
        service.AddItemRecord(record);
        return logFailed();
    }
    return true;
}

bool GroupOperations::deleteLeftLink(const std::string& group, const std::string& item) {
    // An item the installer made a link when the Program Manager fell
    // silent is not the Program Manager's to delete.
    const auto links = OpenShellLinksBeside();
    // No link service, or no such link, means nothing is left to do, which is a success.
    if (!links || !links->ItemExists(group, item)) return true;
    return deleteItemOf(*links, group, item);
}

bool GroupOperations::groupHasItems(const std::string& group) {
    GroupServiceUse use;
    // Asked without connected(), so a missing service answers false and no error is reported.
    ProgramGroupService* service = use.service();
    if (!service) return false;
    std::vector<ItemRecord> items;
    if (service->GroupExists(group) && service->ListItems(group, items) && !items.empty()) return true;
    const auto links = OpenShellLinksBeside();
    // The list may still hold entries from the first service, which must not count for the second.
    items.clear();
    return links && links->GroupExists(group) && links->ListItems(group, items) && !items.empty();
}

bool GroupOperations::deleteGroup(const std::string& group) {
    GroupServiceUse use;
    ProgramGroupService* service = connected(use);
    if (!service) return false;
    bool deleted = false;
    if (!deleteGroupOf(*service, group, true, deleted)) return false;
    // The folder the installer gave the group's items when the Program
    // Manager fell silent goes with the group.
    const auto links = OpenShellLinksBeside();
    bool folderDeleted = false;
    // The group is logged once. If the first service deleted it, deleted is true and the folder's
    // removal adds item entries but no second group entry; if the group existed only as a folder,
    // this call logs it.
    return !links || deleteGroupOf(*links, group, !deleted, folderDeleted);
}

bool GroupOperations::deleteGroupOf(ProgramGroupService& service, const std::string& group, bool logGroup,
                                    bool& deleted) {
    deleted = false;
    if (!service.GroupExists(group)) return true;
    std::vector<ItemRecord> items;
    if (!service.ListItems(group, items)) items.clear();
    if (!service.DeleteGroup(group)) {
        report(kGroupDeleteFailed, group);
        return false;
    }
    for (const ItemRecord& item : items) {
        // A file of the group that is no link has no name to restore it by.
        if (item.name[0] != '\0' && !writer_->logGroupItemDeleted(group, ToGroupItemBlock(item))) {
            recreateGroup(service, group, items);
            return logFailed();
        }
    }
    if (logGroup && !writer_->logGroupDeleted(group)) {
        recreateGroup(service, group, items);
        return logFailed();
    }
    deleted = true;
    return true;
}

std::optional<std::string> GroupOperations::listGroups() {
    GroupServiceUse use;
    ProgramGroupService* service = connected(use);
    if (!service) return std::nullopt;
    return service->ListGroups();
}

bool GroupOperations::restoreGroupItem(const std::string& group, const GroupItemBlock& block) {
    GroupServiceUse use;
    ProgramGroupService* service = connected(use);
    if (!service) return false;
    // The group may have been deleted along with the item, so it is made again if needed. That
    // creation is logged by createGroup; the restored item gets no entry here.
    if (!createGroup(group)) return false;
    if (!service->ShowGroup(group, kShowGroupCreate)) {
        report(kGroupShowFailed, group);
        return false;
    }
    ItemRecord item = FromGroupItemBlock(block);
    // Whatever holds the name now gives way; there may be nothing.
    service->DeleteItem(ItemText(item.name));
    if (!service->AddItemRecord(item)) {
        report(kGroupItemAddFailed, ItemText(item.name), group);
        return false;
    }
    return true;
}

}  // namespace pellam::installer
