// Any text as the IDE's line to wedge and as ptywedge's block argument; and
// any not-found hint, which must travel on the second stage's command line
// as exactly one argument, leaving the fields after it untouched.

#include "core/cmdline/split_command_line.h"
#include "wedge/common/command_text.h"
#include "wedge/common/environment_block.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    pellam::wedge::ParseWedgeCommandLine(text);
    pellam::wedge::DecodeEnvironmentBlock(text, pellam::wedge::BlockVariant::Unix);

    // A command line holds no NUL.
    std::string hint;
    for (char c : text)
        if (c != '\0') hint.push_back(c);
    std::string line = pellam::wedge::SecondStageCommandLine(
        "C:\\w\\wedge2.exe", 12, 0, 0, pellam::wedge::QuoteNotFoundMessage(hint), "C:\\dir cmd");
    auto args = pellam::SplitCommandLine(line);
    if (args.size() != 7 || args[5] != "C:\\dir" || args[6] != "cmd") abort();
    return 0;
}
