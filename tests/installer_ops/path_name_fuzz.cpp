// Fuzzes the path operations and the hexadecimal list: no result is longer
// than a path may be, normalizing twice changes nothing, and a parsed list
// has as many bytes as the text has commas plus one.

#include "core/installer/fpath/path_name.h"
#include "core/installer/regini/registry_data.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pellam::installer;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckFits(const std::optional<PathName>& path) { Check(!path || path->text().size() <= PathName::kMaxLength); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto bytes = HexListValueData(text);
    if (bytes) Check(bytes->size() == static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1);

    // A colon anywhere but after a drive letter is no path; it may read as a
    // drive once the components before it are resolved.
    if (text.find(':', 2) == std::string::npos) {
        const std::string normalized = NormalizedPathText(text);
        Check(NormalizedPathText(normalized) == normalized);
    }

    const auto path = PathName::From(text);
    if (!path) return 0;
    const PathName directory = directoryOf(*path);
    const PathName name = fileNameOf(*path);
    Check(directory.text().size() <= text.size() && name.text().size() <= text.size());
    CheckFits(join(directory, name.text()));
    CheckFits(rootOf(*path, true));
    CheckFits(withExtension(*path, "ext"));
    CheckFits(withLastExtensionChar(*path, '_'));
    Check(withoutExtension(*path).text().size() <= text.size());
    isRoot(*path);
    isInside(*path, directory);
    return 0;
}
