#include "installer/groups/shell_link_groups.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/installer/groups/group_names.h"
#include "installer/groups/item_program.h"
#include "installer/groups/short_path.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

const char kShellFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::size_t kPathSize = 260;
constexpr std::size_t kArgumentsSize = 1024;

// The file name in UTF-16 from the ANSI code page, at most 260 characters.
bool WidePath(const std::string& path, WCHAR (&wide)[kPathSize]) {
    // The length -1 has the terminating null converted as well, so 259 UTF-16 units of path fit; a
    // longer path gives 0 and fails instead of being cut.
    int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, kPathSize);
    return length > 0;
}

// The entries of a folder but "." and "..".
std::vector<WIN32_FIND_DATAA> FolderEntries(const std::string& folder) {
    std::vector<WIN32_FIND_DATAA> entries;
    WIN32_FIND_DATAA found;
    win32::OwnedFind search(FindFirstFileA((folder + "\\*").c_str(), &found));
    // A folder that cannot be searched gives an empty list, the same as one without entries.
    if (!search) return entries;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) {
            entries.push_back(found);
        }
    } while (FindNextFileA(search.get(), &found));
    return entries;
}

// Files read-only or otherwise protected are made normal first: the group
// is to go with everything in it. An entry that cannot be deleted keeps the
// folder from going, so the folder's own removal answers for all of them
// (and its failure is reported as the group's).
bool RemoveTree(const std::string& folder) {
    // The entries are collected before the first deletion, so the search handle is closed by then
    // and does not hold the folder open when it is to be removed.
    for (const WIN32_FIND_DATAA& entry : FolderEntries(folder)) {
        std::string path = folder + "\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveTree(path);
        } else {
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
    }
    // The deletions above are not checked one by one: whatever could not be deleted keeps the
    // folder from being empty, so this call fails and its result stands for the whole tree.
    return RemoveDirectoryA(folder.c_str()) != 0;
}

// A link or a program information file: the names an item's file has.
bool IsItemFileName(const std::string& name) {
    if (name.size() <= 4) return false;
    const std::string extension = name.substr(name.size() - 4);
    return _stricmp(extension.c_str(), ".lnk") == 0 || _stricmp(extension.c_str(), ".pif") == 0;
}

// The show command as the link file itself stores it (offset 60 of its
// 76-byte header). Wine's link object answers 1 after loading whatever the
// file holds, so the file is asked first.
std::optional<int> StoredShowCommand(const std::string& file) {
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream) return std::nullopt;
    unsigned char header[0x4C];
    bool complete = std::fread(header, 1, sizeof header, stream) == sizeof header;
    std::fclose(stream);
    static const unsigned char kLinkClass[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    // A link file begins with its header size, 76 or 0x4C, as four little-endian bytes, followed
    // by the class id of the link object. Any other file gives nothing here, and readLink then
    // uses what the link object says.
    if (!complete || header[0] != 0x4C || header[1] || header[2] || header[3] ||
        std::memcmp(header + 4, kLinkClass, sizeof kLinkClass) != 0) {
        return std::nullopt;
    }
    // The lowest byte comes first: 07 00 00 00 gives 7, which is SW_SHOWMINNOACTIVE.
    return header[60] | header[61] << 8 | header[62] << 16 | header[63] << 24;
}

}  // namespace

std::optional<std::string> ProgramsFolderValue(HKEY root, const std::string& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    win32::OwnedKey owned(key);
    // One byte more than the query is told of, so the text is followed by a null even when the
    // stored value has none.
    char buffer[kPathSize + 1] = {};
    DWORD size = kPathSize;
    DWORD type = 0;
    // A value longer than the 260 bytes offered makes the query fail, so a cut-off folder name is
    // not used.
    if (RegQueryValueExA(key, "Programs", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::nullopt;
    // Stops at the first null or at the returned size, so a value reads the same with or without
    // its stored terminator, and of a REG_MULTI_SZ only the first string is taken.
    std::string folder(buffer, strnlen(buffer, size));
    if (folder.empty()) return std::nullopt;
    return folder;
}

std::optional<std::string> ProgramsFolderFromRegistry() {
    return ProgramsFolderValue(HKEY_CURRENT_USER, kShellFoldersKey);
}

ShellLinkGroups::ShellLinkGroups(const GroupServiceSettings& settings) : settings_(settings) {}

// A folder from the settings goes before the registry's. Trailing backslashes are dropped because
// the paths built later add their own: "D:\Menu\" becomes "D:\Menu", while "C:\", at three
// characters, stays a root.
bool ShellLinkGroups::Open(bool) {
    if (!settings_.programsFolder.empty()) {
        programsFolder_ = settings_.programsFolder;
    } else if (auto folder = ProgramsFolderFromRegistry()) {
        programsFolder_ = *folder;
    } else {
        return false;
    }
    while (programsFolder_.size() > 3 && programsFolder_.back() == '\\') programsFolder_.pop_back();
    return ole_.load();
}

void ShellLinkGroups::Close(bool) {
    ole_.unload();
}

std::optional<std::string> ShellLinkGroups::groupFolder(const std::string& group) const {
    // DeleteGroup removes a whole tree at the path given here, so a refused name must not get past
    // this point.
    if (!IsPlainFileName(group)) return std::nullopt;
    return programsFolder_ + "\\" + group;
}

std::optional<std::string> ShellLinkGroups::itemFile(const std::string& group, const std::string& item,
                                                     const char* extension) const {
    auto folder = groupFolder(group);
    if (!folder || !IsPlainFileName(item)) return std::nullopt;
    // Group "Tools", item "Editor" and ".lnk" give "Tools\Editor.lnk" below the Programs folder.
    return *folder + "\\" + item + extension;
}

bool ShellLinkGroups::CreateGroup(const std::string& group) {
    auto folder = groupFolder(group);
    if (!folder) return false;
    return win32::IsDirectory(*folder) || CreateDirectoryA(folder->c_str(), nullptr) != 0;
}

bool ShellLinkGroups::DeleteGroup(const std::string& group) {
    auto folder = groupFolder(group);
    return folder && win32::IsDirectory(*folder) && RemoveTree(*folder);
}

// Neither creates the folder nor checks the name; an unusable one shows only when the next item
// operation builds a path from it. The show command has no meaning for folders.
bool ShellLinkGroups::ShowGroup(const std::string& group, int) {
    currentGroup_ = group;
    return true;
}

bool ShellLinkGroups::AddItem(const std::string& name, const std::string& commandLine, const std::string& iconPath,
                              int iconIndex, const std::string& workingDirectory) {
    ItemRecord item;
    SetItemText(item.name, name);
    SetItemText(item.commandLine, commandLine);
    SetItemText(item.iconPath, iconPath);
    SetItemText(item.workingDirectory, workingDirectory);
    item.iconIndex = iconIndex;
    // Both ways of adding an item end in the same code, so a link is written alike with or without
    // a full record.
    return AddItemRecord(item);
}

bool ShellLinkGroups::AddItemRecord(const ItemRecord& item) {
    auto file = itemFile(currentGroup_, ItemText(item.name), ".lnk");
    WCHAR widePath[kPathSize];
    if (!file || !WidePath(*file, widePath)) return false;
    std::string iconPath = ItemText(item.iconPath);
    std::string workingDirectory = ItemText(item.workingDirectory);
    if (!iconPath.empty()) iconPath = ShortFormOfPath(iconPath);
    if (!workingDirectory.empty()) workingDirectory = ShortFormOfPath(workingDirectory);

    win32::ComPtr<IShellLinkA> link;
    if (FAILED(ole_.CreateInstance(CLSID_ShellLink, IID_IShellLinkA, link.receive()))) return false;
    LinkCommand command = ItemProgramAndArguments(ItemText(item.commandLine));
    // A record holds the program in its short form; the link is made with
    // the long one, as an item made from the script's own command is, so an
    // item put back from its record is the file it was.
    link->SetPath(LongFormOfPath(command.target).c_str());
    if (!command.arguments.empty()) link->SetArguments(command.arguments.c_str());
    link->SetWorkingDirectory(workingDirectory.c_str());
    link->SetIconLocation(iconPath.c_str(), item.iconIndex);
    link->SetHotkey(static_cast<WORD>(item.hotkey));
    link->SetShowCmd(item.minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);

    win32::ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, persist.receive()))) return false;
    // An item whose file could not be written is not there: the save decides.
    return SUCCEEDED(persist->Save(widePath, TRUE));
}

bool ShellLinkGroups::DeleteItem(const std::string& name) {
    for (const char* extension : {".lnk", ".pif"}) {
        auto file = itemFile(currentGroup_, name, extension);
        if (!file) return false;
        if (win32::IsFile(*file)) return DeleteFileA(file->c_str()) != 0;
    }
    return true;
}

std::optional<std::string> ShellLinkGroups::ItemFile(const std::string& group, const std::string& item) {
    for (const char* extension : {".lnk", ".pif"}) {
        auto file = itemFile(group, item, extension);
        if (file && win32::IsFile(*file)) return file;
    }
    return std::nullopt;
}

bool ShellLinkGroups::GroupExists(const std::string& group) {
    auto folder = groupFolder(group);
    return folder && win32::IsDirectory(*folder);
}

bool ShellLinkGroups::ItemExists(const std::string& group, const std::string& item) {
    return ItemFile(group, item).has_value();
}

// Fills a local record and hands it over only at the end, so a failure on the way leaves the
// caller's unchanged.
bool ShellLinkGroups::readLink(const std::string& file, ItemRecord& record) const {
    WCHAR widePath[kPathSize];
    if (!WidePath(file, widePath)) return false;
    win32::ComPtr<IShellLinkA> link;
    if (FAILED(ole_.CreateInstance(CLSID_ShellLink, IID_IShellLinkA, link.receive()))) return false;
    win32::ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, persist.receive()))) return false;
    // STGM_READ is zero, so this mode asks for read access as well as for exclusive use.
    if (FAILED(persist->Load(widePath, STGM_SHARE_EXCLUSIVE))) return false;

    ItemRecord item;
    WORD hotkey = 0;
    link->GetHotkey(&hotkey);
    item.hotkey = hotkey;
    int showCommand = SW_SHOWNORMAL;
    link->GetShowCmd(&showCommand);
    // The link object's answer counts only when the file's header could not be read. A value of 7
    // gives 1 and any other gives 0.
    item.minimized = StoredShowCommand(file).value_or(showCommand) == SW_SHOWMINNOACTIVE ? 1 : 0;
    std::size_t slash = file.find_last_of('\\');
    std::string fileName = slash == std::string::npos ? file : file.substr(slash + 1);
    // Takes off the dot and a three-letter extension: "Editor.lnk" has 10 characters and keeps the
    // first 6. A name shorter than four characters becomes empty.
    SetItemText(item.name, fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));

    char text[kPathSize] = {};
    int iconIndex = 0;
    if (SUCCEEDED(link->GetIconLocation(text, kPathSize, &iconIndex))) SetItemText(item.iconPath, text);
    item.iconIndex = iconIndex;
    // The buffer still holds the icon path, which must not pass for the working directory if the
    // call succeeds without writing.
    text[0] = '\0';
    if (SUCCEEDED(link->GetWorkingDirectory(text, kPathSize))) SetItemText(item.workingDirectory, text);
    char target[kPathSize] = {};
    // A link without a file path can succeed with an empty target, so the line that joins the
    // command tests the text and not this result.
    if (FAILED(link->GetPath(target, kPathSize, nullptr, SLGP_SHORTPATH))) target[0] = '\0';
    char arguments[kArgumentsSize] = {};
    if (FAILED(link->GetArguments(arguments, kArgumentsSize))) arguments[0] = '\0';
    // Not every link object gives the short form it is asked for (Wine's
    // gives the long one).
    SetItemText(item.commandLine, JoinLinkCommand(target[0] ? ShortFormOfPath(target) : std::string(), arguments));
    record = item;
    return true;
}

bool ShellLinkGroups::ReadItem(const std::string& group, const std::string& item, ItemRecord& record) {
    for (const char* extension : {".lnk", ".pif"}) {
        auto file = itemFile(group, item, extension);
        // A ".lnk" that is missing or cannot be read does not end the search; the ".pif" still
        // gets its turn.
        if (file && readLink(*file, record)) return true;
    }
    return false;
}

bool ShellLinkGroups::ListItems(const std::string& group, std::vector<ItemRecord>& items) {
    auto folder = groupFolder(group);
    if (!folder || !win32::IsDirectory(*folder)) return false;
    items.clear();
    for (const WIN32_FIND_DATAA& entry : FolderEntries(*folder)) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Every file counts (the folder holds it), but only a link is an
        // item with a name: a replaced link set aside under its backup name
        // is none.
        ItemRecord record;
        if (!IsItemFileName(entry.cFileName) || !readLink(*folder + "\\" + entry.cFileName, record)) record = ItemRecord();
        items.push_back(record);
    }
    return true;
}

std::optional<std::string> ShellLinkGroups::ListGroups() {
    if (!win32::IsDirectory(programsFolder_)) return std::nullopt;
    std::string names;
    for (const WIN32_FIND_DATAA& entry : FolderEntries(programsFolder_)) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!names.empty()) names += "\r\n";
        names += entry.cFileName;
    }
    return names;
}

}  // namespace pellam::installer
