#include "installer/groups/progman_groups.h"

#include "core/installer/groups/group_names.h"
#include "core/installer/groups/group_reply.h"
#include "core/installer/groups/progman_commands.h"
#include "installer/groups/item_program.h"
#include "installer/groups/short_path.h"
#include "platform/win32/owned_handle.h"

namespace pellam::installer {

namespace {

// An empty path means that none was given and has to stay empty in the command.
std::string ShortFormIfGiven(const std::string& path) {
    return path.empty() ? path : ShortFormOfPath(path);
}

// The command line as AddItem takes it: a program with blanks in its short
// form, so that it can stand as the unquoted first word.
std::optional<std::string> CommandArgument(const std::string& commandLine) {
    LinkCommand command = ItemProgramAndArguments(commandLine);
    if (command.target.find_first_of(" \t,()[]") != std::string::npos) command.target = ShortFormOfPath(command.target);
    return ItemCommandArgument(command);
}

}  // namespace

ProgmanGroups::ProgmanGroups(const GroupServiceSettings& settings)
    : settings_(settings), client_(settings.ddeTimeoutMs) {}

bool ProgmanGroups::startProgman() {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a writable buffer, so it gets a copy and the setting stays intact.
    std::string commandLine = settings_.progmanCommand;
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    // The owners close both handles on return; the started process runs on without them.
    win32::OwnedHandle processHandle(process.hProcess);
    win32::OwnedHandle threadHandle(process.hThread);
    // It answers only once its window is up.
    WaitForInputIdle(processHandle.get(), settings_.ddeTimeoutMs);
    return true;
}

bool ProgmanGroups::Open(bool mayStartProgman) {
    bool connected = client_.Connect(settings_.ddeService, settings_.ddeService);
    if (!connected && mayStartProgman && startProgman()) {
        connected = client_.Connect(settings_.ddeService, settings_.ddeService);
    }
    // Only a window on screen is minimised (and later restored): the
    // shell's hidden window of the same class must stay hidden.
    HWND window = FindWindowA(settings_.progmanWindowClass.c_str(), nullptr);
    if (window && IsWindowVisible(window)) {
        ShowWindow(window, SW_SHOWMINNOACTIVE);
        minimised_ = window;
    }
    return connected;
}

void ProgmanGroups::Close(bool closeProgman) {
    client_.Terminate();
    if (HWND window = FindWindowA(settings_.progmanWindowClass.c_str(), nullptr)) {
        if (closeProgman) PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (window == minimised_) ShowWindow(window, SW_RESTORE);
    }
    minimised_ = nullptr;
}

// When a builder gave no command, the operation fails here before anything is sent.
bool ProgmanGroups::execute(const std::optional<std::string>& command) {
    return command && client_.Execute(*command);
}

bool ProgmanGroups::CreateGroup(const std::string& group) {
    return execute(CreateGroupCommand(group));
}

bool ProgmanGroups::DeleteGroup(const std::string& group) {
    return execute(DeleteGroupCommand(group));
}

bool ProgmanGroups::ShowGroup(const std::string& group, int showCommand) {
    return execute(ShowGroupCommand(group, showCommand));
}

bool ProgmanGroups::AddItem(const std::string& name, const std::string& commandLine, const std::string& iconPath,
                            int iconIndex, const std::string& workingDirectory) {
    std::optional<std::string> argument = CommandArgument(commandLine);
    if (!argument) return false;
    return execute(AddItemCommand(*argument, name, ShortFormIfGiven(iconPath), iconIndex,
                                  ShortFormIfGiven(workingDirectory)));
}

bool ProgmanGroups::AddItemRecord(const ItemRecord& item) {
    std::optional<std::string> argument = CommandArgument(ItemText(item.commandLine));
    if (!argument) return false;
    ItemRecord shortened = item;
    SetItemText(shortened.commandLine, *argument);
    SetItemText(shortened.iconPath, ShortFormIfGiven(ItemText(item.iconPath)));
    SetItemText(shortened.workingDirectory, ShortFormIfGiven(ItemText(item.workingDirectory)));
    return execute(AddItemRecordCommand(shortened));
}

bool ProgmanGroups::DeleteItem(const std::string& name) {
    return execute(DeleteItemCommand(name));
}

std::optional<std::string> ProgmanGroups::ListGroups() {
    return client_.Request("GROUPS", CF_TEXT);
}

bool ProgmanGroups::GroupExists(const std::string& group) {
    std::optional<std::string> groups = ListGroups();
    // A list that could not be had counts as the group not being there.
    return groups && GroupListContains(*groups, group);
}

bool ProgmanGroups::ListItems(const std::string& group, std::vector<ItemRecord>& items) {
    // The group's name is the item requested; one that could not stand in a
    // command is no group's name.
    if (!IsSafeQuotedArgument(group)) return false;
    std::optional<std::string> reply = client_.Request(group, CF_TEXT);
    if (!reply) return false;
    // The caller's list is replaced only once a reply has come; a failure leaves it as it was.
    items = ParseGroupReply(*reply);
    return true;
}

// Fetches the whole group and takes the first item whose name matches without regard to case.
// False means that the list could not be read or that the item is not in it, and `record` is then
// unchanged.
bool ProgmanGroups::ReadItem(const std::string& group, const std::string& item, ItemRecord& record) {
    std::vector<ItemRecord> items;
    if (!ListItems(group, items)) return false;
    for (const ItemRecord& candidate : items) {
        if (SameNameIgnoringCase(ItemText(candidate.name), item)) {
            record = candidate;
            return true;
        }
    }
    return false;
}

bool ProgmanGroups::ItemExists(const std::string& group, const std::string& item) {
    ItemRecord scratch;
    return ReadItem(group, item, scratch);
}

}  // namespace pellam::installer
