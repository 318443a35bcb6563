#pragma once
// Where the language code reports a failed internal check ("Check failed at
// line %d in file %s"). Until the program installs its own handler the
// message is dropped; tests install one to see it.

#include <functional>
#include <string>

namespace pellam::installer {

using LanguageCheckHandler = std::function<void(const std::string& message)>;

// Installs the handler and answers the previous one.
LanguageCheckHandler SetLanguageCheckHandler(LanguageCheckHandler handler);

void LanguageCheckFailed(int line, const char* fileStem);

}  // namespace pellam::installer
