/*
 * Looks up numbered texts, asking the installed source first and the built-in table second. The
 * two LanguageText forms end in a placeholder when both lack the number, while FindLanguageText
 * answers false so that the caller can use its own wording. The lookups share one source pointer,
 * set through SetLanguageTextSource.
 */
#include "core/installer/langset/language_texts.h"

#include <cstring>

namespace pellam::installer {

const char kNoSuchString[] = "NO SUCH STRING!!!";

namespace {

// Not owned and not locked; a source destroyed while still set here would be called through a
// dangling pointer.
TextSource* g_source = nullptr;

// The program's own string table: the standard buttons and the error caption.
constexpr int kFirstBuiltInText = 76;
// Position plus 76 is the text number, so "Error" is 81; new texts can only be appended.
const char* const kBuiltInTexts[] = {
    "&OK", "&Cancel", "&Yes", "&No", "&Retry", "Error", "&Help",
};
constexpr int kBuiltInTextCount = static_cast<int>(sizeof kBuiltInTexts / sizeof kBuiltInTexts[0]);

std::size_t CopyCut(const char* text, char* buffer, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // "&Cancel" has 7 characters; a buffer of 5 takes "&Can" and the answer is 4.
    std::size_t length = std::strlen(text);
    if (length > size - 1) {
        length = size - 1;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return length;
}

}  // namespace

void SetLanguageTextSource(TextSource* source) { g_source = source; }

TextSource* CurrentLanguageTextSource() { return g_source; }

const char* BuiltInText(int number) {
    if (number < kFirstBuiltInText || number >= kFirstBuiltInText + kBuiltInTextCount) {
        return nullptr;
    }
    return kBuiltInTexts[number - kFirstBuiltInText];
}

std::size_t LanguageText(int number, char* buffer, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // Loading into a local buffer first holds the 255-character limit even when the caller's
    // buffer is larger.
    char text[kLanguageTextMaxLength + 1];
    if (g_source != nullptr && g_source->loadText(number, text, sizeof text)) {
        text[kLanguageTextMaxLength] = '\0';
        return CopyCut(text, buffer, size);
    }
    if (const char* own = BuiltInText(number)) {
        return CopyCut(own, buffer, size);
    }
    return CopyCut(kNoSuchString, buffer, size);
}

bool FindLanguageText(int number, std::string& text) {
    char buffer[kLanguageTextMaxLength + 1];
    if (g_source != nullptr && g_source->loadText(number, buffer, sizeof buffer)) {
        buffer[kLanguageTextMaxLength] = '\0';
        text = buffer;
        return true;
    }
    if (const char* own = BuiltInText(number)) {
        text = own;
        return true;
    }
    return false;
}

std::string LanguageText(int number) {
    char text[kLanguageTextMaxLength + 1];
    std::size_t length = LanguageText(number, text, sizeof text);
    return std::string(text, length);
}

}  // namespace pellam::installer
