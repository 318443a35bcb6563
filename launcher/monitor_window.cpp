#include "launcher/monitor_window.h"

#include "core/launch/open_request.h"
#include "launcher/control_shell_app.h"
#include "launcher/resource.h"

#include <cstring>
#include <vector>

namespace pellam::launcher {

namespace {

const char kInfoText[] =
    "This window is a monitor for Pellam, and should pop up only if there is a problem starting Pellam. "
    "You can also use it to shut down Pellam if it appears to be locked up. On some systems, this window will "
    "always pop up at start-up. If that happens, you should iconify it.";
const char kButtonText[] = "Shut Down Pellam, Forcibly if Necessary";

// The 1 by 1 size is a placeholder until Layout runs. For a child window the menu parameter
// carries the control's id, which WM_COMMAND reports back.
HWND Child(HWND parent, DWORD exStyle, const char* cls, const char* text, DWORD style, int id) {
    return CreateWindowExA(exStyle, cls, text, style, 0, 0, 1, 1, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

// Equal positions insert, an empty text deletes the range. EM_REPLACESEL also works on read-only
// panes, but any selection the user had made is lost.
void Replace(HWND pane, int from, int to, const char* text) {
    SendMessageA(pane, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
    SendMessageA(pane, EM_SCROLLCARET, 0, 0);
    SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

}  // namespace

void AppendToPane(HWND pane, const char* text, size_t length) {
    const int n = GetWindowTextLengthA(pane);
    // The control takes NUL-terminated text: give it the pieces between NULs.
    std::string piece;
    size_t start = 0;
    // For "ab\0cd" the pieces are [0,2) and [3,5), and start = 6 then ends the loop. Running up to
    // start == length lets an empty text through once, harmlessly.
    while (start <= length) {
        const char* nul = static_cast<const char*>(memchr(text + start, '\0', length - start));
        const size_t end = nul ? static_cast<size_t>(nul - text) : length;
        if (end > start || start == 0) {
            piece.assign(text + start, end - start);
            // `n` is the end only for the first piece; after that each insertion has moved it.
            const int at = start == 0 ? n : GetWindowTextLengthA(pane);
            Replace(pane, at, at, piece.c_str());
        }
        start = end + 1;
    }
    // `n` is the length before the append, so new text is not cut. With n = 9000 the cut is at the
    // start of the line after the one holding character 5000. The gap between 8000 and 4000 keeps
    // trimming from happening at every append.
    if (n > 8000) {
        const LRESULT line = SendMessageA(pane, EM_LINEFROMCHAR, static_cast<WPARAM>(n - 4000), 0);
        LRESULT next = SendMessageA(pane, EM_LINEINDEX, static_cast<WPARAM>(line + 1), 0);
        // A last line with no line after it (one very long line): cut inside
        // it rather than selecting everything.
        if (next < 0) next = n - 4000;
        Replace(pane, 0, static_cast<int>(next), "");
    }
}

void AppendToPaneEnd(HWND pane, const std::string& text) {
    const int n = GetWindowTextLengthA(pane);
    Replace(pane, n, n, text.c_str());
    // The scroll inside Replace comes before the insertion, so a second one is needed to show the
    // new end.
    SendMessageA(pane, EM_SCROLLCARET, 0, 0);
}

bool MonitorWindow::RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = FrameWindow::Procedure();
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_PELLAM));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc) != 0;
}

bool MonitorWindow::CreateMonitor() {
    if (!Create(kWindowClass, kWindowTitle, 0x200E0000)) return false;
    ShowWindow(handle(), SW_SHOWMINIMIZED);
    return true;
}

// Runs while the window is still being created, so handle() must already be valid inside
// WM_CREATE.
void MonitorWindow::CreateControls() {
    HWND self = handle();
    info_ = Child(self, 0, "STATIC", kInfoText, 0x50000000, IDC_LABEL);
    upperLabel_ = Child(self, 0, "STATIC", "stdout from Pellam and from this shell.", 0x5000000C, IDC_LABEL);
    lowerLabel_ = Child(self, 0, "STATIC", "stderr from Pellam.", 0x5000000C, IDC_LABEL);
    upperPane_ = Child(self, WS_EX_CLIENTEDGE, "EDIT", "", 0x50B100C4, IDC_UPPER_PANE);
    SendMessageA(upperPane_, EM_SETREADONLY, TRUE, 0);
    lowerPane_ = Child(self, WS_EX_CLIENTEDGE, "EDIT", "", 0x50B100C4, IDC_LOWER_PANE);
    SendMessageA(lowerPane_, EM_SETREADONLY, TRUE, 0);
    button_ = Child(self, 0, "BUTTON", kButtonText, 0x50010000, IDC_SHUTDOWN);
}

// All distances derive from h, the height of the button's caption. For h = 16, cy = 600 and an
// info text 48 high, the button is at 72 to 96, the upper pane at 128 to 352, and the lower pane
// at 376 to 600.
void MonitorWindow::Layout(int cx, int cy) {
    // A WM_SIZE can arrive before the panes exist.
    if (!upperPane_ || !lowerPane_) return;
    SIZE caption = {0, 0};
    if (HDC dc = GetDC(handle())) {
        GetTextExtentPoint32A(dc, kButtonText, static_cast<int>(strlen(kButtonText)), &caption);
        ReleaseDC(handle(), dc);
    }
    const int w = caption.cx;
    const int h = caption.cy;
    const int left = h / 2 + 2;
    int right = cx - h / 2 + 2;
    if (right <= left) right = left;

    const int y0 = h / 2;
    // The label first gets its final width, because the wrapped height measured below depends on
    // it; the second move applies that height.
    MoveWindow(info_, left, y0, right - left, h, TRUE);
    int needed = 0;
    if (HDC dc = GetDC(info_)) {
        RECT client;
        GetClientRect(info_, &client);
        RECT measure = {0, 0, client.right - client.left, 0};
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(info_, WM_GETFONT, 0, 0));
        // A new device context holds the system font, so the label's own font must be selected or
        // the wrapping would be measured wrongly. A null font means the label draws with the
        // system font anyway.
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        DrawTextA(dc, kInfoText, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOCLIP);
        if (old) SelectObject(dc, old);
        ReleaseDC(info_, dc);
        needed = measure.bottom;
    }
    MoveWindow(info_, left, y0, right - left, needed, TRUE);

    const int y1 = y0 + needed + h;
    const int y2 = y1 + (3 * h) / 2;
    MoveWindow(button_, left, y1, w + h / 2, y2 - y1, TRUE);
    MoveWindow(upperLabel_, left, y2 + h, right - left, h, TRUE);
    int paneHeight = (cy - (y2 + 2 * h) - (3 * h) / 2) / 2;
    // In a low window the panes keep three caption heights, and the lower one then runs past the
    // window's edge.
    if (paneHeight < 3 * h) paneHeight = 3 * h;
    MoveWindow(upperPane_, 0, y2 + 2 * h, cx, paneHeight, TRUE);
    const int t = y2 + 2 * h + paneHeight + h / 2;
    MoveWindow(lowerLabel_, left, t, right - left, h, TRUE);
    int bottom = t + h + paneHeight;
    if (cy > bottom) bottom = cy;
    MoveWindow(lowerPane_, 0, t + h, cx, bottom - (t + h), TRUE);
}

void MonitorWindow::QueueOutput(int which, const char* text, size_t length) {
    // Beyond this the reader waits for the window instead of posting, so a
    // JVM that writes faster than the panes take it cannot fill the memory.
    constexpr size_t kBacklogLimit = 64 * 1024;
    const size_t waiting = output_.Push(which, text, length);
    // One posted message is enough for a whole backlog, since ShowQueuedOutput takes everything.
    // SendMessageA blocks the reader until the main thread handles it, so the main thread must not
    // wait for a reader without handling sent messages, or both would hang.
    if (waiting == 0)
        PostMessageA(handle(), kOutputWaitingMessage, 0, 0);
    else if (waiting > kBacklogLimit)
        SendMessageA(handle(), kOutputWaitingMessage, 0, 0);
}

void MonitorWindow::ShowQueuedOutput() {
    for (const OutputQueue::Piece& piece : output_.TakeAll()) {
        HWND pane = piece.which == 0 ? upperPane_ : lowerPane_;
        // Text for a pane that does not exist is dropped, as it has already left the queue.
        if (pane) AppendToPane(pane, piece.text.data(), piece.text.size());
    }
}

LRESULT MonitorWindow::OnCopyData(const COPYDATASTRUCT* block) {
    if (!block || !block->lpData || block->cbData == 0) return 0;
    const char* data = static_cast<const char*>(block->lpData);
    const void* nul = memchr(data, '\0', block->cbData);
    // The text ends at the first NUL or at cbData, so the sender need not terminate it. `line`
    // points into the sender's block, which is valid only during this message; it must be written
    // before returning.
    const DWORD length = nul ? static_cast<DWORD>(static_cast<const char*>(nul) - data) : block->cbData;
    // Any program can send this message: only a block that is one open
    // request, as a later launcher sends it, reaches the IDE.
    const std::string_view line(data, length);
    if (launch::IsHandOffLine(line)) WriteToIde(line);
    return 0;
}

// WriteFile may take only part of the text, so the loop sends the rest. False can therefore follow
// a partly written text. Empty text succeeds without a write once the pipe exists.
bool MonitorWindow::WriteToIde(std::string_view text) {
    if (!stdinWrite) return false;
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(stdinWrite.get(), text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       nullptr))
            return false;
        done += written;
    }
    return true;
}

LRESULT MonitorWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        CreateControls();
        return 0;
    case WM_SIZE:
        Layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    // Returning here keeps the default handling from destroying the window.
    case WM_CLOSE:
        app_.OnCloseRequest();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SHUTDOWN && HIWORD(wParam) == BN_CLICKED) {
            app_.RequestShutdown();
            return 0;
        }
        break;
    case WM_COPYDATA:
        return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case kOutputWaitingMessage:
        ShowQueuedOutput();
        return 0;
    default:
        break;
    }
    return FrameWindow::WindowProc(message, wParam, lParam);
}

}  // namespace pellam::launcher
