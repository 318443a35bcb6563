/*
 * Drives the windows of other processes from outside, by polling and window messages. The waiting
 * functions scan the top-level windows, test the deadline, sleep 20 ms and scan again, so even a
 * zero timeout gets one full scan. Enumeration callbacks carry their query and result through the
 * LPARAM, either as a `Search` or as a container to fill. `WindowDriver` puts the started program
 * in a job object before it runs; the job's process ids then decide which windows belong to it,
 * and each lookup asks for them afresh. Texts and states are read with sent messages, while clicks
 * are posted.
 */
#include "tests/support/window_driver.h"

#include <tlhelp32.h>

#include "tests/support/test_files.h"

namespace pellam::test {

namespace {

using Clock = std::chrono::steady_clock;

// The buffer holds 63 characters and a terminator, so a longer class name comes back cut. If the
// call fails, the zeroed buffer yields an empty string.
std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// A visible top-level window of process `pid` with `text`: its caption
// (a dialog) or one of its controls' texts.
struct Search {
    // `pid` and `text` are the query, and `found` is the answer, null until a callback hits.
    // `text` points at the caller's string, which must outlive the enumeration.
    DWORD pid;
    const std::string* text;
    HWND found;
};

// `owner` starts at 0 so that a window destroyed since it was enumerated does not match a real
// process id.
bool VisibleOfProcess(HWND window, DWORD pid) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner == pid && IsWindowVisible(window);
}

// Returning FALSE ends EnumWindows at the first hit. The owner and class are checked before the
// caption, because WindowText sends messages and waits for the other process to answer; windows of
// unrelated processes are thus never asked.
BOOL CALLBACK FindDialogOfProcess(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    if (!VisibleOfProcess(window, search->pid)) return TRUE;
    if (ClassOf(window) != "#32770") return TRUE;
    if (WindowText(window) != *search->text) return TRUE;
    search->found = window;
    return FALSE;
}

// Appends to the string behind `parameter`. Empty texts are skipped and the newline goes in only
// between texts, so the result has no blank first or last line from this joining.
BOOL CALLBACK CollectStaticText(HWND window, LPARAM parameter) {
    auto* text = reinterpret_cast<std::string*>(parameter);
    if (lstrcmpiA(ClassOf(window).c_str(), "Static") == 0) {
        std::string t = WindowText(window);
        if (!t.empty()) {
            if (!text->empty()) *text += "\n";
            *text += t;
        }
    }
    return TRUE;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// EnumChildWindows also visits nested controls, so the direct parent may be just a container.
// GA_ROOT climbs from the control to the top-level window that the caller wants.
BOOL CALLBACK HasChildText(HWND child, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    char text[512] = {};
    GetWindowTextA(child, text, sizeof text);
    if (*search->text == text) {
        search->found = GetAncestor(child, GA_ROOT);
        return FALSE;
    }
    return TRUE;
}

// The inner enumeration shares the same `Search`, and its own result is not used: `found` tells
// whether a control matched, and so whether the outer enumeration goes on.
BOOL CALLBACK FindWindowWithText(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    if (!VisibleOfProcess(window, search->pid)) return TRUE;
    EnumChildWindows(window, &HasChildText, parameter);
    return search->found == nullptr;
}

// Returns descendants at every depth, not just direct children. The list is a snapshot, so a
// control in it may be gone by the time it is used.
std::vector<HWND> Controls(HWND window) {
    std::vector<HWND> controls;
    EnumChildWindows(window, &CollectWindow, reinterpret_cast<LPARAM>(&controls));
    return controls;
}

// Drops each '&' that has a character after it and keeps that character: "&Next" becomes "Next",
// and "Save && Exit" becomes "Save & Exit", because the second '&' is copied without being
// examined. A lone '&' at the end stays.
std::string WithoutMnemonics(const std::string& label) {
    std::string plain;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size()) ++i;
        plain += label[i];
    }
    return plain;
}

// Every field that is set must match. `className` defaults to the dialog class, so a caller who
// wants any class has to empty it. The control id is looked for among direct children only,
// whereas `containsText` is searched for in controls at every depth.
bool Matches(HWND window, const WindowMatch& match) {
    if (!match.className.empty() && ClassOf(window) != match.className) return false;
    if (!match.title.empty() && WindowText(window) != match.title) return false;
    if (match.controlId != 0 && GetDlgItem(window, match.controlId) == nullptr) return false;
    if (!match.containsText.empty()) {
        bool found = false;
        for (HWND control : Controls(window)) {
            if (WindowText(control).find(match.containsText) != std::string::npos) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

}  // namespace

HWND WaitForDialog(DWORD pid, const std::string& title, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        // Each round starts with a fresh `Search`, with `found` null again.
        Search search{pid, &title, nullptr};
        EnumWindows(&FindDialogOfProcess, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (Clock::now() > end) return nullptr;
        SleepMilliseconds(20);
    }
}

HWND WaitForWindowWithControlText(DWORD pid, const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        Search search{pid, &text, nullptr};
        EnumWindows(&FindWindowWithText, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        if (Clock::now() > end) return nullptr;
        SleepMilliseconds(20);
    }
}

std::vector<HWND> TopLevelWindows(DWORD pid, const std::string& className) {
    std::vector<HWND> all, found;
    EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&all));
    // Filtering happens after the enumeration, in its order. Visibility is not tested, and the
    // class name must match in case too.
    for (HWND window : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == pid && ClassOf(window) == className) found.push_back(window);
    }
    return found;
}

// A window that is merely hidden counts as gone, as does a handle that is no longer valid. A null
// handle gives true at once.
bool WindowGone(HWND window, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (Clock::now() > end) return false;
        SleepMilliseconds(20);
    }
    return true;
}

// Sends WM_GETTEXT itself because GetWindowText does not fetch the text of a control in another
// process. The buffer size includes the terminator and the returned count does not: for "OK" the
// length is 2, the buffer 3 and `got` 2, so the resize drops the terminator. The reported length
// may exceed the real one, which is why `got` decides the final size.
std::string WindowText(HWND window) {
    LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(got));
    return text;
}

std::string ControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

// A three-state box in its indeterminate state counts as not checked.
bool IsChecked(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::vector<std::string> ComboItems(HWND dialog, int id) {
    // Wine hands list texts to another process as UTF-16 whatever the
    // message's character set: ask in UTF-16, with room to spare, and convert.
    std::vector<std::string> items;
    HWND combo = GetDlgItem(dialog, id);
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    // An error from CB_GETCOUNT is negative, so the loop does not run and the list stays empty.
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
        if (length < 0) length = 0;
        std::vector<wchar_t> wide(static_cast<size_t>(length) * 2 + 16, L'\0');
        LRESULT got = SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide.data()));
        if (got < 0) got = 0;
        // The first call only measures and the second converts. The length is passed explicitly,
        // so no terminator is counted; with `got` at 0 both calls produce nothing and the item
        // becomes an empty string.
        int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(got), nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<size_t>(bytes), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(got), text.data(), bytes, nullptr, nullptr);
        items.push_back(text);
    }
    return items;
}

// The index counts from 0, as in the list from ComboItems; with nothing selected it is CB_ERR,
// which is -1.
int ComboSelection(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

void SetControlText(HWND dialog, int id, const std::string& text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// BM_SETCHECK does not send the dialog a BN_CLICKED, so code that reacts to a click does not run.
// Use PressButton where that reaction matters.
void SetChecked(HWND dialog, int id, bool checked) {
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// As with SetChecked, the dialog gets no notification: CB_SETCURSEL does not raise CBN_SELCHANGE.
// An index of -1 clears the selection.
void SelectComboItem(HWND dialog, int id, int index) { SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0); }

// Returns before the click is handled, so the caller has to wait for its effect.
void PressButton(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

std::string MessageBoxText(HWND box) {
    std::string text;
    EnumChildWindows(box, &CollectStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
}

// ------------------------------------------------------------- WindowDriver

WindowDriver::WindowDriver(const std::string& commandLine, const std::string& directory, Streams streams) {
    // Without a job nothing is started, `process_` stays empty and started() is false.
    job_.reset(CreateJobObjectA(nullptr, nullptr));
    if (!job_) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the last handle to the job ends the processes still in it, which is why the
    // destructor can be defaulted.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (streams == Streams::None) startup.dwFlags = STARTF_USESTDHANDLES;  // all three null
    PROCESS_INFORMATION info{};
    // CreateProcessA takes a writable command line, hence the copy.
    std::string command = commandLine;
    // Suspended until it is in the job: nothing it starts escapes.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &info))
        return;
    win32::OwnedHandle thread(info.hThread);
    process_.reset(info.hProcess);
    // A process outside the job could not be followed or ended with it. It is still suspended
    // here, so it is terminated before running any of its own code, and the reset makes started()
    // false.
    if (!AssignProcessToJobObject(job_.get(), process_.get())) {
        TerminateProcess(process_.get(), 1);
        process_.reset();
        return;
    }
    ResumeThread(thread.get());
}

// Empty when nothing was started, when the time ran out and when the wait failed. The code is read
// only after the process has ended, so a 259, which GetExitCodeProcess also reports for a running
// process, is a real exit code here.
std::optional<DWORD> WindowDriver::exitCode(std::chrono::milliseconds timeout) {
    if (!process_ || WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

std::vector<DWORD> WindowDriver::runningProcesses() {
    std::vector<DWORD> pids;
    if (!job_) return pids;
    // The structure already has room for one id, so up to 257 fit. With more processes than that
    // the query fails and the result is empty.
    std::vector<char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 256 * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    if (!QueryInformationJobObject(job_.get(), JobObjectBasicProcessIdList, list, static_cast<DWORD>(buffer.size()),
                                   nullptr))
        return pids;
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) pids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
    return pids;
}

std::vector<HWND> WindowDriver::visibleWindows() {
    std::vector<HWND> all, windows;
    EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&all));
    // A window whose process has left the job by now is dropped. The ids are distinct, so a window
    // is added at most once.
    const std::vector<DWORD> pids = runningProcesses();
    for (HWND window : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        for (DWORD pid : pids)
            if (pid == owner && IsWindowVisible(window)) windows.push_back(window);
    }
    return windows;
}

// visibleWindows() asks the job again in each round, so a process started during the wait is
// included. If several windows match, the first in enumeration order is returned.
HWND WindowDriver::waitFor(const WindowMatch& match, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        for (HWND window : visibleWindows())
            if (Matches(window, match)) return window;
        if (Clock::now() > end) return nullptr;
        SleepMilliseconds(20);
    }
}

std::string WindowDriver::texts(HWND window) {
    std::string all = WindowText(window);
    for (HWND control : Controls(window)) {
        const std::string text = WindowText(control);
        if (!text.empty()) all += "\n" + text;
    }
    return all;
}

void WindowDriver::setText(HWND window, int controlId, const std::string& text) {
    SetControlText(window, controlId, text);
}

void WindowDriver::press(HWND window, int controlId) { PressButton(window, controlId); }

// Both labels are stripped, so "Next >" finds "&Next >". Check boxes, radio buttons and group
// boxes have the class Button as well; the first control with the label is taken.
bool WindowDriver::press(HWND window, const std::string& label) {
    for (HWND control : Controls(window)) {
        if (lstrcmpiA(ClassOf(control).c_str(), "Button") != 0) continue;
        if (WithoutMnemonics(WindowText(control)) != WithoutMnemonics(label)) continue;
        PostMessageA(control, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

bool WindowDriver::allEnded() {
    // Without a job nothing was started, so the answer is true; a failed query gives the same
    // answer.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!job_ || !QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &accounting,
                                            sizeof accounting, nullptr))
        return true;
    return accounting.ActiveProcesses == 0;
}

std::string WindowDriver::describe() {
    std::string description = "processes:";
    const std::vector<DWORD> pids = runningProcesses();
    win32::OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry{};
    // Process32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot && Process32First(snapshot.get(), &entry); more;
         more = Process32Next(snapshot.get(), &entry)) {
        for (DWORD pid : pids)
            if (pid == entry.th32ProcessID) description += " " + std::string(entry.szExeFile);
    }
    // "none" depends on the job's ids, not on the names found: a process that ended before the
    // snapshot leaves no name, yet the list is not called empty.
    description += pids.empty() ? " none\n" : "\n";
    for (HWND window : visibleWindows()) {
        std::string line = "[" + ClassOf(window) + "] " + texts(window);
        // Keeps each window on one line, for example "[#32770] Setup|OK|Cancel". A CR LF inside a
        // text becomes "||".
        for (char& c : line)
            if (c == '\n' || c == '\r') c = '|';
        description += line + "\n";
    }
    return description;
}

}  // namespace pellam::test
