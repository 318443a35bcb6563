#include "installer/uninstaller/undo_actions.h"

#include <windows.h>

#include "core/installer/txtfile/txtfile.h"
#include "installer/uninstaller/file_removal.h"
#include "installer/uninstaller/questions.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/path_exists.h"

namespace pellam::installer {

namespace {

RegistryKey KeyOf(const OpLogRegistryKey& key) { return RegistryKey{key.root, BoundedText(key.subkey)}; }

// A key that is missing or cannot be opened counts as having no subkeys, so the caller goes on to
// the deletion without asking.
bool KeyHasSubkeys(const OpLogRegistryKey& key) {
    HKEY root = RegistryRootKey(key.root), opened = nullptr;
    if (root == nullptr || RegOpenKeyExA(root, BoundedText(key.subkey).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    win32::OwnedKey open(opened);
    DWORD subkeys = 0;
    return RegQueryInfoKeyA(open.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys > 0;
}

bool InFontsFolder(const std::string& path) {
    char windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    const std::size_t slash = path.find_last_of('\\');
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // needed, which is why a length of sizeof or more is refused.
    if (length == 0 || length >= sizeof windows || slash == std::string::npos) return false;
    // The separator is added only if missing: C:\Windows gives C:\Windows\Fonts. The comparison
    // below ignores case and covers files directly in that folder, not in its subfolders.
    const std::string fonts = std::string(windows) + (windows[length - 1] == '\\' ? "Fonts" : "\\Fonts");
    return lstrcmpiA(path.substr(0, slash).c_str(), fonts.c_str()) == 0;
}

// Whether nothing added from the font file is left to remove. A restart
// since the installation ended what AddFontResource added: adding the file
// once more and taking that back again shows it. A missing file loads
// nothing. A file in the Fonts folder may be loaded by the system itself
// (Wine loads them all), which is no resource anyone added: it goes with
// the file, which the file's own record removes.
bool NoAddedFontLeft(const std::string& path) {
    if (!win32::PathExists(path)) return true;
    if (AddFontResourceA(path.c_str()) > 0 && RemoveFontResourceA(path.c_str())) return true;
    return InFontsFolder(path);
}

}  // namespace

UndoActions::UndoActions(UndoPrompts& prompts) : prompts_(prompts) {
    operations_.setErrorDisplay([this](const std::string& text) { prompts_.reportFailure(text); });
}

// Returns false so that a caller can report and fail in one expression, as in "done ||
// fail(text)".
bool UndoActions::fail(const std::string& message) {
    prompts_.reportFailure(message);
    return false;
}

bool UndoActions::failSharedCount() {
    return fail("Unable to set or create registration key SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");
}

bool UndoActions::visit(const DirCreatedRecord& record) {
    const std::string path = BoundedText(record.path);
    const auto report = [this](const std::string& text) { fail(text); };
    // Refused before the question: no answer makes it go.
    if (!MayRemoveDirectory(path, report)) return false;
    if (DirectoryHasEntries(path) && !prompts_.ask(UninstallQuestion::NonEmptyDirectory, path)) return false;
    // The operations' words first, then what stayed and why.
    std::string details;
    const auto collect = [&details](const std::string& text) { details += "\n" + text; };
    return DeleteDirectoryTree(path, collect) || fail("Unable to delete file " + path + details);
}

bool UndoActions::visit(const DirRemovedRecord& record) {
    const std::string path = BoundedText(record.path);
    // A directory that is already there is the wanted state, so it counts as undone. GetLastError
    // has to be read before another call can overwrite it.
    if (CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    return fail("Unable to create directory " + path);
}

bool UndoActions::visit(const FileMovedRecord& record) {
    return MoveFileBack(BoundedText(record.from), BoundedText(record.to), [this](const std::string& text) { fail(text); });
}

// A deleted file is not brought back: the undo fails, but nothing is reported to the prompts.
bool UndoActions::visit(const FileDeletedRecord&) { return false; }

bool UndoActions::visit(const FileCreatedRecord& record) {
    const std::string path = BoundedText(record.path);
    const auto remove = [&] { return DeleteFileWhatever(path) || fail("Unable to delete file " + path); };
    const SharedCount count = ReadSharedCount(path);
    switch (SharedFileStepFor(count.count)) {
        case SharedFileStep::DeleteFile:
            return remove();
        case SharedFileStep::AskThenDecrement:
            if (!prompts_.ask(UninstallQuestion::LastSharedFile, path)) return true;
            // The file goes only with its count: a count left behind would
            // speak for a file that is gone.
            if (!WriteDecrementedSharedCount(path, count)) return failSharedCount();
            return remove();
        case SharedFileStep::Decrement:
            // Other files' counts belong to whoever wrote them.
            if (InSharedFileDirectory(path) && !WriteDecrementedSharedCount(path, count)) return failSharedCount();
            return true;
    }
    return false;
}

bool UndoActions::visit(const FileSizeSavedRecord& record) {
    const std::string path = BoundedText(record.path);
    // Share mode 0 demands sole use, so a file someone else has open fails here. OPEN_EXISTING
    // keeps a missing file from being created.
    win32::OwnedHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return fail("Unable to open " + path);
    // Moves to the saved size and ends the file there: with a saved size of 1000, a file grown to
    // 1500 bytes loses its last 500. A file that has become shorter is extended instead.
    if (SetFilePointer(file.get(), record.size, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !SetEndOfFile(file.get()))
        return fail("Unable to set the size of " + path);
    return true;
}

bool UndoActions::visit(const AttributesChangedRecord& record) {
    const std::string path = BoundedText(record.path);
    if (!win32::PathExists(path))
        return fail("Unable to get the file attributes of " + path);
    if (!SetFileAttributesA(path.c_str(), static_cast<DWORD>(record.oldAttributes)))
        return fail("Unable to set the file attributes of " + path);
    return true;
}

// The three entry records mirror each other: an inserted entry is deleted, a deleted one is
// inserted with its old value, and a changed one gets its old value back.
bool UndoActions::visit(const IniEntryInsertedRecord& record) {
    return ini_.deleteEntry(BoundedText(record.file), record.section, record.key, record.index);
}

bool UndoActions::visit(const IniEntryDeletedRecord& record) {
    return ini_.insertEntry(BoundedText(record.file), record.section, record.key, record.oldValue, record.index);
}

bool UndoActions::visit(const IniEntryChangedRecord& record) {
    return ini_.setEntry(BoundedText(record.file), record.section, record.key, record.oldValue, record.index);
}

bool UndoActions::visit(const IniSectionAddedRecord& record) {
    const std::string file = BoundedText(record.file);
    // The question comes up only while the section still has entries; an empty one is deleted
    // silently.
    if (IniCountEntries(file, record.section, nullptr) > 0 && !prompts_.ask(UninstallQuestion::IniSection, record.section)) return false;
    return ini_.deleteSection(file, record.section);
}

bool UndoActions::visit(const IniSectionDeletedRecord& record) {
    // Only the section's name is passed on, so this call by itself brings back no entries.
    return ini_.addSection(BoundedText(record.file), record.section);
}

bool UndoActions::visit(const GroupCreatedRecord& record) {
    // As with sections, an empty group is deleted without asking.
    if (groups_.groupHasItems(record.group) && !prompts_.ask(UninstallQuestion::ProgramGroup, record.group)) return false;
    return groups_.deleteGroup(record.group);
}

bool UndoActions::visit(const GroupItemCreatedRecord& record) { return groups_.deleteGroupItem(record.group, record.item); }

bool UndoActions::visit(const GroupDeletedRecord& record) { return groups_.createGroup(record.group); }

bool UndoActions::visit(const GroupItemDeletedRecord& record) { return groups_.restoreGroupItem(record.group, record.item); }

bool UndoActions::visit(const RegKeyCreatedRecord& record) {
    // Only subkeys raise the question; a key that holds nothing but values is deleted without one.
    if (KeyHasSubkeys(record.key) && !prompts_.ask(UninstallQuestion::KeyWithSubkeys, BoundedText(record.key.subkey)))
        return false;
    return registry_.deleteKey(KeyOf(record.key));
}

// Creates the bare key; values come back through restoreValue, from the records that carry them.
bool UndoActions::visit(const RegKeyDeletedRecord& record) { return registry_.createKey(KeyOf(record.key)); }

bool UndoActions::visit(const RegValueCreatedRecord& record) {
    return registry_.deleteValue(KeyOf(record.key), record.valueName);
}

// Serves both changed and deleted values, since either way the old type and raw bytes are written
// back unchanged. Empty data is written with size 0.
bool UndoActions::restoreValue(const OpLogRegistryKey& key, const std::string& name, std::int32_t type,
                               const std::vector<std::uint8_t>& data) {
    return registry_.setValue(KeyOf(key), name, static_cast<DWORD>(type), data.data(), static_cast<DWORD>(data.size()));
}

bool UndoActions::visit(const RegValueChangedRecord& record) {
    return restoreValue(record.key, record.valueName, record.type, record.data);
}

bool UndoActions::visit(const RegValueDeletedRecord& record) {
    return restoreValue(record.key, record.valueName, record.type, record.data);
}

bool UndoActions::visit(const FontAddedRecord& record) {
    const std::string path = BoundedText(record.path);
    // The probe runs only when the plain removal fails, to tell a font that is already unloaded
    // from one that cannot be removed.
    if (!RemoveFontResourceA(path.c_str()) && !NoAddedFontLeft(path)) return fail("Unable to remove the font " + path);
    // Posted rather than sent, so a window that does not respond cannot hold up the undo.
    PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    return true;
}

// Opaque data has nothing to reverse and counts as undone.
bool UndoActions::visit(const OpaqueDataRecord&) { return true; }

bool UndoActions::visit(const OleServerRegisteredRecord& record) {
    const std::string path = BoundedText(record.path);
    // What the server imports lies beside it, in the product's directory.
    win32::OwnedModule server(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    using Unregister = HRESULT(WINAPI*)();
    const auto unregister =
        server ? reinterpret_cast<Unregister>(reinterpret_cast<void*>(GetProcAddress(server.get(), "DllUnregisterServer")))
               : nullptr;
    if (unregister == nullptr || FAILED(unregister())) return fail("Unable to unregister OLE2 server " + path);
    return true;
}

}  // namespace pellam::installer
