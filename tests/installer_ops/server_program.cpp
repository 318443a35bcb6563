// A program server as registerServer starts one: it writes its command line
// into "<its own path>.ran", so a test sees which program was started and
// with which arguments.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (std::FILE* out = std::fopen((std::string(self) + ".ran").c_str(), "wb")) {
        std::fputs(GetCommandLineA(), out);
        std::fclose(out);
    }
    return 0;
}
