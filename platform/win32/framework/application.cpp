#include "platform/win32/framework/application.h"

#include "platform/win32/message_loop.h"

namespace pellam::win32 {

namespace {
Application* g_application = nullptr;
}

Application::Application() { g_application = this; }

Application::~Application() {
    // Another object constructed later may have taken the pointer over; it is then left alone.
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
    const auto quit = RunMessageLoop([this](MSG& message) { return PreTranslateMessage(message); });
    if (quit) exitCode_ = *quit;
}

}  // namespace pellam::win32
