#pragma once
// File names and language codes compare without regard to case, as Windows
// compares them.

#include <cctype>
#include <string>

namespace pellam::authoring {

inline std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace pellam::authoring
