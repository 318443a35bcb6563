#pragma once
// The Java vendors' registry keys under HKEY_LOCAL_MACHINE and the file
// search, as the Java list reads them.

#include "core/launch/jvm_settings_format.h"

namespace pellam::settings {

class Win32JavaRegistryView : public launch::JavaRegistryView {
public:
    std::optional<std::vector<std::string>> subkeys(const std::string& vendorKey) override;
    std::optional<std::string> javaHome(const std::string& vendorKey, const std::string& subkey) override;
    std::optional<std::string> searchForFile(const std::string& directory, const std::string& fileName) override;
};

// The path as it should appear in a `Java` label: unchanged when the label
// gives it back, else its short form when that does (a "(" in the path, as
// in "Program Files (x86)", would otherwise cut it), else unchanged.
std::string PathForJavaLabel(const std::string& path);

}  // namespace pellam::settings
