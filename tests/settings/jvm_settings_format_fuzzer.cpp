// Any stored Arguments value reads back to choices that, written again and
// read once more, are the same choices; and the launcher's parser takes what
// the settings program writes without an error.

#include "core/launch/jvm_settings_format.h"
#include "core/launch/launch_options.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pellam::launch;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    JvmSwitches read = ReadStoredSwitches(text);
    std::string written = ComposeStoredArguments(read);
    if (!(ReadStoredSwitches(written) == read)) std::abort();
    LaunchOptions options;
    ParseStoredArguments(options, written);
    if (!options.errorMessage.empty() || !options.pendingFlag.empty()) std::abort();
    if (options.openConsole != read.openConsole || options.noFontCheck != read.skipFontCheck) std::abort();
    CheckMemoryField(text);
    (void)JavaPathFromSetting(text);
    return 0;
}
