#include "installer/scriptdialogs/string_prompt.h"

#include <shlobj.h>

#include <cstdio>

#include "core/installer/prompts/directory_entry.h"
#include "installer/dialogs/window_placement.h"
#include "installer/msgbox/error_box.h"
#include "installer/msgbox/message_box.h"
#include "installer/resources/template_ids.h"

namespace pellam::installer {

namespace {

constexpr int kTextDriveUnusable = 127, kTextConfirmDirectory = 138, kTextConfirmCaption = 139;

// The result is cut at 1023 characters. A format with a single %s ignores the second argument.
std::string Format(const std::string& format, const std::string& first, const std::string& second = {}) {
    char text[1024];
    std::snprintf(text, sizeof text, format.c_str(), first.c_str(), second.c_str());
    return text;
}

std::string FullPath(const std::string& typed) {
    char full[MAX_PATH + 1] = {};
    // When the buffer is too small the call returns the size it needs, and 0 on failure; in both
    // cases the typed text is used unchanged.
    const DWORD length = GetFullPathNameA(typed.c_str(), sizeof full, full, nullptr);
    return length > 0 && length < sizeof full ? std::string(full, length) : typed;
}

}  // namespace

StringPrompt::StringPrompt(const DialogContext& context, const StringPromptRequest& request, PromptServices& services)
    : context_(context), request_(request), services_(services) {}

std::optional<std::string> StringPrompt::run() {
    for (;;) {
        const INT_PTR ended = runModal("DLGPROMPTSTR", context_.owner);
        if (ended == IDOK) return result_;
        // A negative end means the dialog did not run, so asking again would loop without a
        // window.
        if (ended < 0) return std::nullopt;
        if (services_.abortQuery()) return std::nullopt;
        // Not confirmed: the prompt comes back with what was typed.
        request_.initial = result_;
    }
}

void StringPrompt::initialise() {
    HWND dialog = window();
    SetWindowTextA(dialog, request_.title.c_str());
    SetDlgItemTextA(dialog, IDC_PROMPT_TEXT, request_.text.c_str());
    if (context_.setupIcon != nullptr) {
        SendDlgItemMessageA(dialog, IDC_PROMPT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(context_.setupIcon), 0);
        SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(context_.setupIcon));
    }
    HWND entry = item(IDC_PROMPT_ENTRY);
    SendMessageA(entry, EM_LIMITTEXT, kEntryLength, 0);
    SetWindowTextA(entry, request_.initial.c_str());
    if (request_.type == StringPromptRequest::kDirectory) ShowWindow(item(IDC_PROMPT_BROWSE), SW_SHOW);
    if (request_.type == StringPromptRequest::kProgramGroup) {
        // The combo box takes the entry's place and font.
        RECT place;
        GetWindowRect(entry, &place);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN |
                                     CBS_AUTOHSCROLL, place.left, place.top, place.right - place.left, 160, dialog,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PROMPT_GROUPS)),
                                     GetModuleHandleA(nullptr), nullptr);
        SendMessageA(combo, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
        SendMessageA(combo, CB_LIMITTEXT, kEntryLength, 0);
        for (const std::string& group : services_.programGroups()) {
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group.c_str()));
        }
        SetWindowTextA(combo, request_.initial.c_str());
        SetWindowPos(combo, entry, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(entry, SW_HIDE);
        EnableWindow(entry, FALSE);
    }
    CentreWindow(dialog, GetWindow(dialog, GW_OWNER));
}

std::string StringPrompt::entryText() const {
    const int id = request_.type == StringPromptRequest::kProgramGroup ? IDC_PROMPT_GROUPS : IDC_PROMPT_ENTRY;
    char text[kEntryLength + 1] = {};
    GetDlgItemTextA(window(), id, text, sizeof text);
    return text;
}

void StringPrompt::showError(const std::string& text) { ShowErrorBox(window(), "%s", text.c_str()); }

bool StringPrompt::accept() {
    std::string text = entryText();
    result_ = text;
    if (request_.type != StringPromptRequest::kDirectory) return true;

    const std::string full = FullPath(text);
    if (NeedsDirectoryConfirmation(full, text)) {
        MessageBox question;
        question.setMessageText(Format(TextOr(kTextConfirmDirectory, "The directory\n%s\nis what you typed as\n%s\nUse it?"),
                                       full, text));
        question.setCaption(TextOr(kTextConfirmCaption, "Confirm Directory"));
        question.setIcon(MessageBox::kQuestion);
        question.setWindowIcon(context_.setupIcon);
        question.setButtons(MessageBox::kYesNo);
        if (question.run(window()) != 0) return false;
    }
    text = full;
    // Refused before anything is made or changed: the dialog stays.
    if (const auto refusal = DestinationRefusal(text)) {
        showError(*refusal);
        return false;
    }
    if (request_.checkSpace) {
        if (!services_.driveUsable(text)) {
            showError(Format(TextOr(kTextDriveUnusable, "The drive of %s cannot be used."), text));
            return false;
        }
        const int space = services_.checkFreeSpace(text, request_.requiredSpace);
        if (space == 2) showError(Format(TextOr(kTextDriveUnusable, "The drive of %s cannot be used."), text));
        if (space != 0) return false;
    }
    if (request_.createDirectory && !services_.createDirectory(text)) return false;
    result_ = text;
    return true;
}

void StringPrompt::browse() {
    char chosen[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = window();
    info.pszDisplayName = chosen;
    info.lpszTitle = request_.text.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST list = SHBrowseForFolderA(&info);
    if (list == nullptr) return;
    // A choice without a file system path leaves the entry as it was. The item list belongs to the
    // caller and is freed either way.
    if (SHGetPathFromIDListA(list, chosen)) SetDlgItemTextA(window(), IDC_PROMPT_ENTRY, chosen);
    CoTaskMemFree(list);
}

INT_PTR StringPrompt::dialogProcedure(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        initialise();
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
        case IDOK:
            if (accept()) {
                EndDialog(window(), IDOK);
            } else {
                SetFocus(item(request_.type == StringPromptRequest::kProgramGroup ? IDC_PROMPT_GROUPS : IDC_PROMPT_ENTRY));
            }
            return TRUE;
        case IDCANCEL:
            result_ = entryText();
            EndDialog(window(), IDCANCEL);
            return TRUE;
        case IDC_PROMPT_BROWSE:
            browse();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace pellam::installer
