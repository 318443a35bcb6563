// The INI engine's reader and walk on arbitrary text: queries and edits must
// agree with each other, and the file reader must see the lines the text
// reader sees.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/installer/txtfile/txtfile.h"

using namespace pellam::installer;

namespace {

// Checks the INI engine against itself on generated text: three leading bytes choose a section, a
// key and an index, and the rest is the text. The number of entries under the key, or -1 when the
// section is absent, is taken before and after an edit, and the two must fit the edit made. Any
// disagreement aborts, which the fuzzer records as a crash. At the end the text goes through a
// scratch file, so that both readers' line counts can be compared.
int Count(const std::string& text, const std::string& section, const std::string& key) {
    IniQueryRequest q;
    q.kind = IniQueryKind::CountEntries;
    q.section = section;
    q.key = key;
    IniQueryResult r = QueryIniText(text, q);
    return r.sectionFound ? r.count : -1;
}

// One scratch file per fuzzing process, removed when it ends.
struct ScratchFile {
    // The process id keeps fuzzing processes that run side by side out of each other's file.
    std::string path = "/tmp/ini_engine_fuzz." + std::to_string(::getpid()) + ".ini";
    ~ScratchFile() { std::remove(path.c_str()); }
};

// The static is built at the first call and destroyed at a normal exit. std::abort runs no
// destructors, so a failed input leaves its file behind.
const std::string& ScratchPath() {
    static const ScratchFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static const char* const kSections[] = {"s", "386Enh", "", "boot", "S", "a b", "x]", "[y"};
    std::string section = kSections[data[0] % 8];
    std::string key = std::string("k") + static_cast<char>('a' + data[1] % 4);
    // Gives -1 to 6: a byte of 10 gives 1, and a byte of 8 gives -1, which queries any key and
    // becomes index 1000 in the edit.
    int index = data[2] % 8 - 1;
    std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

    // Every query over the text.
    for (IniQueryKind kind : {IniQueryKind::CountEntries, IniQueryKind::CountLines, IniQueryKind::EntryValue,
                              IniQueryKind::EntryByPosition, IniQueryKind::LineByPosition}) {
        IniQueryRequest q;
        q.kind = kind;
        q.section = section;
        q.key = key;
        q.anyKey = index < 0;
        q.index = index;
        IniQueryResult r = QueryIniText(text, q);
        if (r.line.size() > kIniLineLimit) std::abort();
    }

    int before = Count(text, section, key);
    IniEditRequest edit;
    edit.section = section;
    edit.key = key;
    edit.value = "v1";
    edit.index = index < 0 ? 1000 : index;

    edit.kind = IniEditKind::InsertEntry;
    std::string inserted = EditIniText(text, edit);
    int after = Count(inserted, section, key);
    // Only "s", "386Enh", "boot" and "S" pass; the empty name and those with a space or bracket
    // are run without a prediction.
    bool simpleSection = section.find(']') == std::string::npos && !section.empty() &&
                         section.find_first_of(" [") == std::string::npos;
    if (simpleSection) {
        // An absent section must be created with the one entry, so -1 becomes 1, while 2 becomes
        // 3.
        if (after != (before < 0 ? 1 : before + 1)) std::abort();
        IniQueryRequest value;
        value.kind = IniQueryKind::EntryValue;
        value.section = section;
        value.key = key;
        // An index past the end appends: with 2 entries, index 5 lands at 2 and index 1 stays at
        // 1.
        value.index = before < 0 ? 0 : (edit.index < before ? edit.index : before);
        IniQueryResult r = QueryIniText(inserted, value);
        if (!r.found || r.value != "v1") std::abort();
    }

    edit.kind = IniEditKind::DeleteKey;
    // Deleting the key must leave its section in place, so the count is 0 and not -1.
    if (before >= 0 && Count(EditIniText(text, edit), section, key) != 0) std::abort();

    // A pure copy: adding an existing section and deleting an entry that is not there.
    edit.kind = IniEditKind::AddSection;
    std::string copy = EditIniText(text, edit);
    if (before >= 0) {
        IniEditRequest none = edit;
        none.kind = IniEditKind::DeleteEntry;
        none.index = 1 << 20;
        if (EditIniText(text, none) != copy) std::abort();
        // A normalized file is its own copy.
        if (EditIniText(copy, edit) != copy) std::abort();
    }
    for (IniEditKind kind : {IniEditKind::DeleteSection, IniEditKind::DeleteEntry, IniEditKind::SetEntry}) {
        edit.kind = kind;
        (void)EditIniText(text, edit);
    }

    // The file reader sees the same lines.
    if (std::FILE* f = std::fopen(ScratchPath().c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        IniQueryRequest lines;
        lines.kind = IniQueryKind::CountLines;
        lines.section = section;
        IniQueryResult fromFile;
        if (QueryIniFile(ScratchPath(), lines, fromFile)) {
            IniQueryResult fromText = QueryIniText(text, lines);
            if (fromFile.count != fromText.count || fromFile.sectionFound != fromText.sectionFound) std::abort();
        }
    }
    return 0;
}
