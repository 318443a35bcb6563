#pragma once
// Numbered texts of the installer: every visible text is a string of the
// language module, found by number. Before a module is loaded (and for the
// numbers a module lacks) the program's own table answers, which holds only
// the button and caption texts 76 to 82.

#include <cstddef>
#include <string>

namespace pellam::installer {

// Longest text a lookup gives, without the terminating NUL.
constexpr std::size_t kLanguageTextMaxLength = 255;

// What a lookup gives for a number that no table holds.
extern const char kNoSuchString[];  // "NO SUCH STRING!!!"

// A source of numbered texts: the loaded language module (the Windows build
// reads its string table with LoadStringA; tests use a table of their own).
class TextSource {
public:
    virtual ~TextSource() = default;
    // Copies text `number` into `buffer` (always NUL-terminated, cut to
    // size - 1 characters) and answers true, or answers false when the
    // source has no such text.
    virtual bool loadText(int number, char* buffer, std::size_t size) = 0;
};

// Makes `source` the current source of texts (nullptr: none loaded). The
// source stays owned by the caller, who clears it before destroying it.
void SetLanguageTextSource(TextSource* source);
TextSource* CurrentLanguageTextSource();

// The text of `number`: the current source first, then the program's own
// table (76 to 82), else "NO SUCH STRING!!!". Never fails; at most 255
// characters.
std::string LanguageText(int number);

// The same into a caller's buffer, cut to size - 1 characters; answers the
// length written. A size of 0 writes nothing.
std::size_t LanguageText(int number, char* buffer, std::size_t size);

// For callers that have an English text of their own for a number: answers
// true with the text when the current source or the program's own table
// holds it, false (and `text` unchanged) otherwise.
bool FindLanguageText(int number, std::string& text);

// The program's own table alone: the text of 76 to 82, or nullptr.
const char* BuiltInText(int number);

}  // namespace pellam::installer
