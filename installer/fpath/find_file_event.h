#pragma once
// The FindFile script event: expands its texts, shows the search note when
// asked, searches, and gives the result to its variables.

#include "core/installer/expressions/expression_services.h"
#include "installer/fpath/find_file.h"

#include <cstdint>

namespace pellam::installer {

// The note window shown during a search (language text 73 with the pattern);
// between entries it dispatches window messages and answers the cancel
// request.
class SearchNote : public SearchProgress {
public:
    virtual void show(const char* pattern) = 0;
    virtual void hide() = 0;
};

struct FindFileFields {
    std::int32_t searchWindow = 0;  // 1 or 2: the note is shown
    std::int32_t searchWhere = 0;
    std::int32_t searchCdRom = 0;
    std::int32_t searchFixed = 0;
    std::int32_t searchRemote = 0;
    std::int32_t searchSubdirs = 0;
    const char* foundVariable = nullptr;  // integer; may be empty
    const char* pathVariable = nullptr;   // string; may be empty
    const char* startDir = nullptr;
    const char* pattern = nullptr;
};

// The found variable gets 1 or 0, the path variable the found file's full
// path (unchanged when nothing was found). Succeeds whether or not a file
// was found; fails on an unknown variable, a failed expansion, and a found
// path longer than a string variable holds (reported).
bool FindFileEvent(ExpressionServices& services, const FindFileFields& fields, SearchNote& note);

}  // namespace pellam::installer
