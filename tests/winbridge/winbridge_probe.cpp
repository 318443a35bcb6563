// Calls one method of a winbridge.dll with a JNI environment of its own and
// prints the result (or "null"):
//   winbridge_probe DLL env NAME
//   winbridge_probe DLL reg ROOT KEY VALUE     (ROOT as a number, 0x... allowed)
// Exit status 0; 1 when a string obtained from JNI was not released; 2 on bad
// arguments or a DLL that does not load.

#include "tests/winbridge/fake_jni.h"
#include "tests/winbridge/winbridge_module.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    using namespace pellam::test;
    bool env = argc == 4 && std::strcmp(argv[2], "env") == 0;
    bool reg = argc == 6 && std::strcmp(argv[2], "reg") == 0;
    if (!env && !reg) {
        std::fputs("usage: winbridge_probe DLL env NAME | winbridge_probe DLL reg ROOT KEY VALUE\n", stderr);
        return 2;
    }
    WinbridgeModule module(argv[1]);
    if (!module.error.empty()) {
        std::fprintf(stderr, "winbridge_probe: %s\n", module.error.c_str());
        return 2;
    }
    // The result's bytes exactly, its line feed unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
    FakeJni jni;
    jstring result = env ? module.getEnv(jni.env(), nullptr, jni.string(argv[3]))
                         : module.getRegStringValue(jni.env(), nullptr,
                                                    static_cast<jint>(std::strtoul(argv[3], nullptr, 0)),
                                                    jni.string(argv[4]), jni.string(argv[5]));
    std::string text = result ? FakeJni::bytes(result) : "null";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fprintf(stderr, "strings obtained %d, released %d\n", jni.acquired(), jni.released());
    return jni.outstanding() == 0 && jni.misuses().empty() ? 0 : 1;
}
