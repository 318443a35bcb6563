/*
 * Runs one search for a script and writes the outcome into the script's variables. Variables and
 * texts are resolved first, so an unknown name or a failed expansion ends the event before the
 * note appears or a directory is read. The variables are written last, after every check that can
 * fail.
 */
#include "installer/fpath/find_file_event.h"

#include <cstring>

namespace pellam::installer {

bool FindFileEvent(ExpressionServices& services, const FindFileFields& fields, SearchNote& note) {
    auto named = [](const char* name) { return name != nullptr && *name != '\0'; };
    std::int32_t* found = nullptr;
    char* path = nullptr;
    // A pointer left null means the script named no variable and does not want that part of the
    // result.
    if (named(fields.foundVariable) && (found = services.intVariable(fields.foundVariable)) == nullptr) return false;
    if (named(fields.pathVariable) && (path = services.stringVariable(fields.pathVariable)) == nullptr) return false;
    char startDir[PathName::kMaxLength + 1];
    char pattern[PathName::kMaxLength + 1];
    if (!services.expand(fields.startDir, startDir, sizeof startDir) ||
        !services.expand(fields.pattern, pattern, sizeof pattern))
        return false;

    FileSearch search;
    search.searchWhere = fields.searchWhere;
    search.searchCdRom = fields.searchCdRom != 0;
    search.searchFixed = fields.searchFixed != 0;
    search.searchRemote = fields.searchRemote != 0;
    search.searchSubdirs = fields.searchSubdirs != 0;
    search.startDir = startDir;
    search.pattern = pattern;
    const bool withNote = fields.searchWindow == 1 || fields.searchWindow == 2;
    if (withNote) note.show(pattern);
    const std::optional<PathName> result = FindFile(search, note);
    if (withNote) note.hide();

    // The size excludes the terminator, so a path of exactly kStringVariableSize is already too
    // long. Testing here leaves both variables unchanged on failure.
    if (result && path && result->text().size() >= kStringVariableSize) {
        // A cut path would name another file.
        services.report("Path of the found file too long for variable %s", fields.pathVariable);
        return false;
    }
    if (found) *found = result ? 1 : 0;
    if (result && path) std::memcpy(path, result->c_str(), result->text().size() + 1);
    return true;
}

}  // namespace pellam::installer
