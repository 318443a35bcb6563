#pragma once
// The Windows ANSI code pages a distribution's names are written in (1250
// to 1258; 1252, Western European, unless the project says otherwise), and
// UTF-8, which a project file may be saved as.

#include <string>
#include <string_view>

namespace pellam::authoring {

constexpr int kDefaultCodePage = 1252;

bool KnownCodePage(int codePage);
// Whether the bytes are UTF-8 (plain ASCII is).
bool IsUtf8(std::string_view text);
// UTF-8 text in the code page; false with the first character the code page
// cannot hold in `missing` (as UTF-8), or with `missing` empty when the text
// is no UTF-8 or the code page unknown.
bool Utf8ToCodePage(std::string_view utf8, int codePage, std::string& out, std::string& missing);
// The way back: false for a byte the code page does not define.
bool CodePageToUtf8(std::string_view text, int codePage, std::string& out);

}  // namespace pellam::authoring
