// scriptdump SCRIPTFILE
//
// Prints an install script ("install.inf", "setup.inf") as readable text:
// a header line with the width and version, then one line per record and
// list item with its fields, every event on a line of its own with its
// kind and fields. A damaged script prints the reason on standard error
// and exits with status 1.

#include <cstdio>
#include <string>

#include "core/installer/porttype/porttype.h"
#include "core/installer/script/script_reader.h"
#include "core/installer/script/script_writer.h"

using namespace pellam::installer;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: scriptdump SCRIPTFILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("usage: scriptdump SCRIPTFILE\n");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0' || (argv[1][0] == '-' && argv[1][1] != '\0')) return Usage();
    const std::string path = argv[1];
    if (PathIsADirectory(path)) {
        std::fprintf(stderr, "scriptdump: %s: this is a directory, not a script file\n", path.c_str());
        return 1;
    }

    EventFactoryRegistry factories;
    factories.addStandardKinds();
    ScriptDocument document;
    const ScriptFault fault = LoadScriptFile(path, factories, document);
    if (!fault.ok()) {
        std::fprintf(stderr, "scriptdump: %s: %s\n", path.c_str(), fault.describe().c_str());
        return 1;
    }
    for (const std::string& line : PrintScript(document)) std::printf("%s\n", line.c_str());
    std::printf("%lu events\n", static_cast<unsigned long>(document.events.size()));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
