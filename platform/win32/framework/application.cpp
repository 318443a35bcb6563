#include "platform/win32/framework/application.h"

namespace pellam::win32 {

namespace {
Application* g_application = nullptr;
}

Application::Application() { g_application = this; }

Application::~Application() {
    if (g_application == this) g_application = nullptr;
}

Application* Application::Current() { return g_application; }

int Application::Main(HINSTANCE instance) {
    instance_ = instance ? instance : GetModuleHandleA(nullptr);
    commandLine_ = CommandLineRecord::Current();
    if (InitInstance()) Run();
    return ExitInstance();
}

void Application::Run() {
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            exitCode_ = static_cast<int>(msg.wParam);
            return;
        }
        if (got == -1) return;
        if (PreTranslateMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace pellam::win32
