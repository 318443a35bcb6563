// progmanpeer.exe: plays Program Manager over DDE, for the tests of the
// installer's program groups. It keeps groups and items in memory and
// answers the DDE messages as Program Manager does: group and item commands
// acknowledged positively or negatively, "GROUPS" and each group's item list
// answered as text data that asks for an acknowledgement.
//
// Options:
//   --service NAME   application and topic it answers (default "PROGMAN")
//   --class NAME     class of its top-level window (default "PellamProgmanPeer")
//   --journal FILE   appends one line per event: "execute <command> -> ok|refused",
//                    "request <item> -> data|refused", "data acknowledged <status hex>",
//                    "initiate", "terminate", "closed"
//   --extra-ack      after each data message, posts one more positive
//                    acknowledgement for the item, as Wine's shell does
//   --refuse-items   refuses requests for a group's items, as Wine's shell does
//   --ignore-executes  never acknowledges a command (for time-outs)
//   --silent-after-additem  never acknowledges AddItem and answers no
//                    command after it, as Wine's own Program Manager does
//   --hidden         does not show its window
// It ends when its window is closed (the system command "close" included).

#include <windows.h>
#include <dde.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/installer/groups/group_names.h"
#include "core/installer/groups/group_reply.h"
#include "platform/win32/message_loop.h"

namespace {

struct Item {
    std::vector<std::string> fields;  // as given to AddItem, 9 fields
};

struct Group {
    std::string name;
    std::vector<Item> items;
};

struct Options {
    std::string service = "PROGMAN";
    std::string windowClass = "PellamProgmanPeer";
    std::string journal;
    bool extraAck = false;
    bool refuseItems = false;
    bool ignoreExecutes = false;
    bool silentAfterAddItem = false;
    bool hidden = false;
};

Options options;
std::vector<Group> groups;
int current = -1;  // index of the current group
HWND peerWindow = nullptr;

void Journal(const std::string& line) {
    if (options.journal.empty()) return;
    if (FILE* file = std::fopen(options.journal.c_str(), "ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

int FindGroup(const std::string& name) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (pellam::installer::SameNameIgnoringCase(groups[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

// One command "Name(arg, arg, ...)": arguments split as Program Manager does,
// commas outside double quotes, quotes dropped, blanks around trimmed.
bool RunCommand(const std::string& name, std::vector<std::string> args) {
    for (std::string& arg : args) {
        std::size_t start = arg.find_first_not_of(' ');
        std::size_t end = arg.find_last_not_of(' ');
        arg = start == std::string::npos ? std::string() : arg.substr(start, end - start + 1);
    }
    if (args.empty()) return false;
    const std::string& first = args[0];
    if (name == "CreateGroup") {
        current = FindGroup(first);
        if (current < 0) {
            groups.push_back({first, {}});
            current = static_cast<int>(groups.size()) - 1;
        }
        return true;
    }
    if (name == "ShowGroup") {
        int index = FindGroup(first);
        if (index < 0) return false;
        current = index;
        return true;
    }
    if (name == "DeleteGroup") {
        int index = FindGroup(first);
        if (index < 0) return false;
        groups.erase(groups.begin() + index);
        current = -1;
        return true;
    }
    if (name == "AddItem") {
        if (current < 0 || args.size() < 2) return false;
        args.resize(9);
        groups[current].items.push_back({args});
        return true;
    }
    if (name == "DeleteItem") {
        if (current < 0) return false;
        auto& items = groups[current].items;
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (pellam::installer::SameNameIgnoringCase(it->fields[1], first)) {
                items.erase(it);
                return true;
            }
        }
        return false;
    }
    return false;
}

// "[A(...)][B(...)]": every command runs; the whole succeeds when each does.
bool RunCommands(const std::string& text) {
    std::size_t position = 0;
    bool any = false;
    while ((position = text.find('[', position)) != std::string::npos) {
        std::size_t open = text.find('(', position);
        if (open == std::string::npos) return false;
        // The closing ")]" outside double quotes.
        bool quoted = false;
        std::size_t close = std::string::npos;
        for (std::size_t i = open + 1; i + 1 < text.size(); ++i) {
            if (text[i] == '"') quoted = !quoted;
            if (!quoted && text[i] == ')' && text[i + 1] == ']') {
                close = i;
                break;
            }
        }
        if (close == std::string::npos) return false;
        std::string name = text.substr(position + 1, open - position - 1);
        std::string args = text.substr(open + 1, close - open - 1);
        if (!RunCommand(name, pellam::installer::SplitGroupReplyLine(args))) return false;
        any = true;
        position = close + 2;
    }
    return any;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool ItemsText(const std::string& item, std::string& text) {
    if (item == "GROUPS") {
        for (const Group& group : groups) text += group.name + "\r\n";
        return true;
    }
    if (options.refuseItems) return false;
    int index = FindGroup(item);
    if (index < 0) return false;
    const Group& group = groups[index];
    text = Quoted(group.name) + ",\"C:\\WINDOWS\\PEER.GRP\"," + std::to_string(group.items.size()) + ",1\r\n";
    for (const Item& entry : group.items) {
        const auto& f = entry.fields;
        // name, command line, working directory, icon path, x, y, icon index, hot key, minimized
        text += Quoted(f[1]) + "," + Quoted(f[0]) + "," + f[6] + "," + f[2] + "," + f[4] + "," + f[5] + "," + f[3] +
                "," + f[7] + "," + f[8] + "\r\n";
    }
    return true;
}

void Acknowledge(HWND client, WPARAM status, UINT_PTR value) {
    PostMessageA(client, WM_DDE_ACK, (WPARAM)peerWindow, PackDDElParam(WM_DDE_ACK, status, value));
}

void OnExecute(HWND client, HGLOBAL commands) {
    std::string text;
    if (const char* locked = static_cast<const char*>(GlobalLock(commands))) {
        text = locked;
        GlobalUnlock(commands);
    }
    if (options.silentAfterAddItem && text.find("[AddItem(") != std::string::npos) options.ignoreExecutes = true;
    if (options.ignoreExecutes) {
        Journal("execute " + text + " -> ignored");
        return;
    }
    bool ok = RunCommands(text);
    Journal("execute " + text + (ok ? " -> ok" : " -> refused"));
    Acknowledge(client, ok ? 0x8000 : 0, reinterpret_cast<UINT_PTR>(commands));
}

void OnRequest(HWND client, UINT format, ATOM itemAtom) {
    char item[256] = "";
    GlobalGetAtomNameA(itemAtom, item, sizeof item);
    std::string text;
    if (format != CF_TEXT || !ItemsText(item, text)) {
        Journal(std::string("request ") + item + " -> refused");
        Acknowledge(client, 0, itemAtom);
        return;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, sizeof(DDEDATA) + text.size() + 1);
    auto* data = static_cast<DDEDATA*>(GlobalLock(block));
    data->fResponse = 1;
    data->fRelease = 1;
    data->fAckReq = 1;
    data->cfFormat = CF_TEXT;
    std::memcpy(data->Value, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    Journal(std::string("request ") + item + " -> data");
    PostMessageA(client, WM_DDE_DATA, (WPARAM)peerWindow,
                 PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(block), itemAtom));
    if (options.extraAck) Acknowledge(client, 0x8000, itemAtom);
}

void OnAck(LPARAM lParam) {
    UINT_PTR status = 0;
    UINT_PTR value = 0;
    UnpackDDElParam(WM_DDE_ACK, lParam, &status, &value);
    FreeDDElParam(WM_DDE_ACK, lParam);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(status));
    Journal(std::string("data acknowledged ") + hex);
    // The atom came back with the acknowledgement.
    GlobalDeleteAtom(static_cast<ATOM>(value));
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND client = reinterpret_cast<HWND>(wParam);
    switch (message) {
    case WM_DDE_INITIATE: {
        char application[256] = "";
        char topic[256] = "";
        GlobalGetAtomNameA(LOWORD(lParam), application, sizeof application);
        GlobalGetAtomNameA(HIWORD(lParam), topic, sizeof topic);
        bool matches = (!LOWORD(lParam) || pellam::installer::SameNameIgnoringCase(application, options.service)) &&
                       (!HIWORD(lParam) || pellam::installer::SameNameIgnoringCase(topic, options.service));
        if (matches && client != window) {
            Journal("initiate");
            ATOM a = GlobalAddAtomA(options.service.c_str());
            ATOM t = GlobalAddAtomA(options.service.c_str());
            SendMessageA(client, WM_DDE_ACK, (WPARAM)window, MAKELPARAM(a, t));
        }
        return 0;
    }
    case WM_DDE_EXECUTE:
        OnExecute(client, reinterpret_cast<HGLOBAL>(lParam));
        return 0;
    case WM_DDE_REQUEST:
        OnRequest(client, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_DDE_ACK:
        OnAck(lParam);
        return 0;
    case WM_DDE_TERMINATE:
        Journal("terminate");
        PostMessageA(client, WM_DDE_TERMINATE, (WPARAM)window, 0);
        return 0;
    case WM_DESTROY:
        Journal("closed");
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

const char kUsage[] =
    "usage: progmanpeer [--service NAME] [--class NAME] [--journal FILE] [--extra-ack] [--refuse-items]\n"
    "                   [--ignore-executes] [--silent-after-additem] [--hidden]\n";

// Reads the command line into `options`; a wrong one is refused before any
// window or DDE service exists, so it cannot stand in for anything by mistake.
bool ReadOptions(int argc, char** argv, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* value = arg == "--service" ? &options.service
                             : arg == "--class"  ? &options.windowClass
                             : arg == "--journal" ? &options.journal
                                                  : nullptr;
        if (value) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                problem = arg + " needs a value";
                return false;
            }
            *value = argv[++i];
        } else if (arg == "--extra-ack") {
            options.extraAck = true;
        } else if (arg == "--refuse-items") {
            options.refuseItems = true;
        } else if (arg == "--ignore-executes") {
            options.ignoreExecutes = true;
        } else if (arg == "--silent-after-additem") {
            options.silentAfterAddItem = true;
        } else if (arg == "--hidden") {
            options.hidden = true;
        } else {
            problem = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    if (__argc == 2 && (std::strcmp(__argv[1], "--help") == 0 || std::strcmp(__argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string problem;
    if (!ReadOptions(__argc, __argv, problem)) {
        std::fprintf(stderr, "progmanpeer: %s\n%s", problem.c_str(), kUsage);
        return 2;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = options.windowClass.c_str();
    RegisterClassA(&windowClass);
    peerWindow = CreateWindowExA(0, options.windowClass.c_str(), "Program Manager", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                 200, nullptr, nullptr, instance, nullptr);
    if (!peerWindow) {
        std::fprintf(stderr, "progmanpeer: cannot create its window (error %lu)\n", GetLastError());
        return 1;
    }
    if (!options.hidden) ShowWindow(peerWindow, showCommand);
    Journal("ready");
    pellam::win32::RunMessageLoop();
    return 0;
}
