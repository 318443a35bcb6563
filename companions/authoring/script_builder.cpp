#include "companions/authoring/script_builder.h"

#include "companions/authoring/field_reference.h"
#include "companions/authoring/lower_case.h"
#include "companions/authoring/script_dry_run.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <utility>

#include "core/installer/porttype/porttype.h"
#include "core/installer/script/script_names.h"
#include "core/installer/script/script_writer.h"

namespace pellam::authoring {

namespace {

using installer::ScriptDocument;

// Decimal or 0x hexadecimal, with a sign; yes and no are 1 and 0.
bool ParseInt(const std::string& text, std::int32_t& value) {
    if (text == "yes" || text == "no") {
        value = text == "yes" ? 1 : 0;
        return true;
    }
    // strtoll would skip leading blanks by itself, so they are refused beforehand, as is empty
    // text.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    // "0x" alone does not count as hexadecimal; it is read as decimal, stops at the "x" and is
    // refused.
    const bool hex = text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0);
    // strtoll sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    // The base is stated, so "010" is ten and not octal eight. The end pointer must reach the end
    // of the text, which refuses "12kb".
    const long long parsed = hex ? std::strtoll(text.c_str() + 2, &end, 16) : std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    // Colours are written in hexadecimal up to 0xFFFFFFFF: kept as their 32 bits.
    if (hex && parsed >= 0 && parsed <= static_cast<long long>(std::numeric_limits<std::uint32_t>::max())) {
        // 0xFFFFFFFF becomes -1 this way, while the same number written in decimal, 4294967295,
        // fails the range check below.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(parsed));
        return true;
    }
    if (parsed < std::numeric_limits<std::int32_t>::min() || parsed > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    value = static_cast<std::int32_t>(parsed);
    return true;
}

// Hands the project's lines to the fields of one record by their path, and
// refuses a value that does not fit the field or a line that names no field.
class LineAssigner : public installer::ScriptFieldAssigner {
public:
    // `eventKind`: the lines are an event's, whose values the field
    // reference bounds (nullptr for the other records).
    LineAssigner(const Project& project, const std::vector<ScriptFieldLine>& lines, std::string owner,
                 std::string& error, const char* eventKind = nullptr)
        // Every field is visited whatever the width and version; the writer
        // refuses what the script's own cannot hold.
        : ScriptFieldAssigner(false, installer::kScriptNewestVersion),
          project_(project),
          lines_(lines),
          used_(lines.size(), false),
          owner_(std::move(owner)),
          eventKind_(eventKind),
          error_(error) {}

    bool assignInt(const char* name, std::int32_t& value) override {
        const ScriptFieldLine* line = nullptr;
        if (!single(name, line)) return false;
        if (line == nullptr) return true;
        if (!ParseInt(line->value, value)) {
            return fail(*line, line->name + " must be a whole number, not \"" + line->value + "\"");
        }
        if (eventKind_ != nullptr) {
            const FieldReference* field = FindFieldReference(eventKind_, line->name);
            if (field != nullptr) {
                if (const auto problem = FieldValueProblem(*field, value)) return fail(*line, *problem);
            }
        }
        return true;
    }
    bool assignText(const char* name, std::string& value) override {
        const ScriptFieldLine* line = nullptr;
        if (!single(name, line)) return false;
        if (line != nullptr) value = line->value;
        return true;
    }
    bool assignIndexes(const char* name, std::vector<std::int32_t>& values) override {
        const std::string field = name;
        const bool files = field == "files" || field == "uninstallerFiles";
        return eachLineOf(name, values, [&](const ScriptFieldLine& line) {
            return files ? fileReferences(line, values) : numbers(line, values);
        });
    }
    bool assignTexts(const char* name, std::vector<std::string>& values) override {
        return eachLineOf(name, values, [&](const ScriptFieldLine& line) {
            values.push_back(line.value);
            return true;
        });
    }

    // After the walk: a line that no field took is refused.
    bool allUsed() {
        // Meaningful only once every field walk over these lines is done; before that, lines meant
        // for later fields would be refused.
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (!used_[i]) return fail(lines_[i], ownerOf(lines_[i].path) + " has no field \"" + lines_[i].name + "\"");
        }
        return true;
    }

private:
    // A list field takes every line of its path, in order; the lines given
    // replace what it held.
    template <typename List, typename Take>
    bool eachLineOf(const char* name, List& values, Take take) {
        bool given = false;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].path != fieldPath(name)) continue;
            if (!given) values.clear();
            given = true;
            used_[i] = true;
            if (!take(lines_[i])) return false;
        }
        return true;
    }
    bool fail(const ScriptFieldLine& line, const std::string& reason) {
        error_ = project_.path + ":" + std::to_string(line.line) + ": " + reason;
        return false;
    }
    std::string ownerOf(const std::string& path) const {
        if (path.find("controls[") != std::string::npos) return "a dialog control";
        if (path.rfind("dialogs[", 0) == 0) return "a user dialog";
        if (path.rfind("titles[", 0) == 0) return "a screen title";
        return owner_;
    }
    // The one line of a field that takes one value (nullptr: not given).
    bool single(const char* name, const ScriptFieldLine*& found) {
        const std::string path = fieldPath(name);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].path != path) continue;
            if (found != nullptr) {
                return fail(lines_[i], lines_[i].name + " is already set on line " + std::to_string(found->line));
            }
            found = &lines_[i];
            used_[i] = true;
        }
        return true;
    }
    bool numbers(const ScriptFieldLine& line, std::vector<std::int32_t>& values) {
        std::istringstream words(line.value);
        for (std::string word; words >> word;) {
            std::int32_t value = 0;
            if (!ParseInt(word, value)) {
                return fail(line, line.name + " takes whole numbers separated by blanks, not \"" + word + "\"");
            }
            values.push_back(value);
        }
        return true;
    }
    // One file of [files] per line, by its path as written there, its
    // project path or (when no other file has it) its name; "*" is all of them.
    bool fileReferences(const ScriptFieldLine& line, std::vector<std::int32_t>& values) {
        const auto& files = project_.files;
        if (line.value == "*") {
            for (std::size_t i = 0; i < files.size(); ++i) values.push_back(static_cast<std::int32_t>(i));
            return true;
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i].source == line.written || files[i].projectPath == line.value) {
                values.push_back(static_cast<std::int32_t>(i));
                return true;
            }
        }
        int found = -1;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (Lower(files[i].fileName) != Lower(line.value)) continue;
            if (found >= 0) {
                return fail(line, "\"" + line.value + "\" names more than one file of [files]; give its path");
            }
            found = static_cast<int>(i);
        }
        if (found < 0) return fail(line, "no file \"" + line.value + "\" in [files]");
        values.push_back(found);
        return true;
    }

    const Project& project_;
    const std::vector<ScriptFieldLine>& lines_;
    std::vector<bool> used_;
    std::string owner_;
    const char* eventKind_;
    std::string& error_;
};

// Fills a document from the project and remembers which line each part of
// it came from, so that the writer's refusal names the line.
class ScriptBuilder {
public:
    ScriptBuilder(const Project& project, const Distribution& distribution, std::string& error)
        : project_(project), distribution_(distribution), error_(error) {}

    bool build(ScriptDocument& document);
    bool encode(const ScriptDocument& document, std::vector<std::uint8_t>& bytes);

private:
    void origin(std::string path, int line) { origins_.emplace_back(std::move(path), line); }
    void origins(const std::string& prefix, const std::vector<ScriptFieldLine>& lines) {
        for (const ScriptFieldLine& line : lines) origin(prefix + line.path, line.line);
    }
    int lineOf(const std::string& where) const;
    void fillBuild(ScriptDocument& document) const;
    bool fillEvents(ScriptDocument& document);
    bool fillRecords(ScriptDocument& document);
    void fillLanguages(ScriptDocument& document) const;
    bool dryRun(const ScriptDocument& document);
    bool checkNames(const ScriptDocument& document);

    const Project& project_;
    const Distribution& distribution_;
    std::string& error_;
    std::vector<std::pair<std::string, int>> origins_;
};

void ScriptBuilder::fillBuild(ScriptDocument& document) const {
    auto& buildSet = document.buildSet;
    // The document gets a single build, pushed at the end of this method, so index 0 is the
    // current one.
    buildSet.currentBuild = 0;
    installer::Build build;
    for (std::size_t i = 0; i < distribution_.projectFiles.size(); ++i) {
        const installer::MediaProjectFile& packaged = distribution_.projectFiles[i];
        installer::ProjectFile file;
        file.auxiliary = packaged.auxiliary ? 1 : 0;
        file.compressed = packaged.compressed ? 1 : 0;
        file.unpackedSize = packaged.unpackedSize;
        file.storedSize = packaged.storedSize;
        file.projectPath = i < distribution_.projectPaths.size() ? distribution_.projectPaths[i] : std::string();
        file.fileName = packaged.fileName;
        buildSet.projectFiles.push_back(file);
        // The build refers to each project file by its own position, which ties this list to the
        // order of projectFiles.
        build.buildFileRefs.push_back(static_cast<std::int32_t>(i));
    }
    build.eventMode = project_.script.eventMode;
    build.packagingMode = distribution_.build.packagingMode;
    // Disk, part count and offset are copied as the packager recorded them; they must describe the
    // data as it was really written.
    for (const installer::MediaPackagedFile& packaged : distribution_.build.packagedFiles) {
        installer::PackagedFileEntry entry;
        entry.diskIndex = packaged.diskIndex;
        entry.partCount = packaged.partCount;
        entry.file = packaged.file;
        entry.dataOffset = packaged.dataOffset;
        entry.fileTime = packaged.fileTime;
        build.packagedFiles.push_back(entry);
    }
    for (const std::string& label : distribution_.build.diskLabels) build.disks.push_back({label, ""});
    // An empty product leaves the build's default name in place.
    if (!project_.settings.product.empty()) build.buildName = project_.settings.product;
    buildSet.builds.push_back(std::move(build));
}

bool ScriptBuilder::fillEvents(ScriptDocument& document) {
    const auto& blocks = project_.script.events;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const EventBlock& block = blocks[i];
        auto event = installer::CreateScriptEvent(block.code);
        LineAssigner assigner(project_, block.fields, block.kind, error_, block.kind.c_str());
        if (!installer::ScriptEvent::BaseFields(assigner, *event) || !event->assignFields(assigner) ||
            !assigner.allUsed()) {
            return false;
        }
        const std::string where = "events[" + std::to_string(i) + "]";
        origin(where, block.line);
        origins(where + ".", block.fields);
        document.events.push_back(std::move(event));
    }
    return true;
}

bool ScriptBuilder::fillRecords(ScriptDocument& document) {
    const ScriptSections& script = project_.script;
    // The lists are sized from the project's counts before the walk, because the walk assigns
    // fields of elements that already exist.
    document.installScreen.titles.resize(script.titleCount);
    LineAssigner screen(project_, script.screen, "the install screen", error_);
    if (!installer::InstallScreen::Fields(screen, document.installScreen) || !screen.allUsed()) return false;
    origins("installScreen.", script.screen);

    auto& dialogs = document.userDialogs.dialogs;
    dialogs.resize(script.controlCounts.size());
    // Controls are sized per dialog for the same reason, after the dialogs themselves exist.
    for (std::size_t i = 0; i < dialogs.size(); ++i) dialogs[i].controls.resize(script.controlCounts[i]);
    LineAssigner dialogLines(project_, script.dialogs, "the user-dialog list", error_);
    if (!installer::UserDialogList::Fields(dialogLines, document.userDialogs) || !dialogLines.allUsed()) return false;
    origins("userDialogs.", script.dialogs);

    document.components.resize(script.componentCount);
    LineAssigner components(project_, script.components, "a component", error_);
    // One assigner serves the whole list, so allUsed() can be asked only after the last component.
    if (!installer::WalkList(components, "components", document.components,
                             [&](auto& component) { return installer::Component::Fields(components, component); }) ||
        !components.allUsed()) {
        return false;
    }
    // These paths already start at the document's top level, so they need no prefix.
    origins("", script.components);
    // Version 300 has no place for either.
    if (!script.components.empty()) origin("components", script.components.front().line);
    else if (!script.dialogs.empty()) origin("components", script.dialogs.front().line);
    return true;
}

void ScriptBuilder::fillLanguages(ScriptDocument& document) const {
    const ScriptSections& script = project_.script;
    auto& set = document.languageSet;
    // Without a [languages] section the installation speaks US English.
    if (script.offers.empty()) {
        set = installer::LanguageSet::Only(installer::kUsEnglishIndex);
        return;
    }
    // Availability is a set of flags by language index, so offering a language twice changes
    // nothing.
    for (const LanguageOffer& offer : script.offers) set.available[offer.index] = 1;
    set.defaultIndex = script.defaultLanguage.line != 0 ? script.defaultLanguage.index : script.offers.front().index;
}

bool ScriptBuilder::build(ScriptDocument& document) {
    document = ScriptDocument();
    origins_.clear();
    const ScriptSections& script = project_.script;
    document.version = script.version;
    document.narrow = script.narrow;
    document.settings.copyPacingMillis = script.copyPacingMillis;
    document.settings.groupsFlag = script.groupsFlag;
    document.settings.use3DControls = script.use3DControls ? 1 : 0;
    document.settings.productName = project_.settings.product;
    document.uninstallOptions.uninstallMode = script.uninstallMode;
    document.uninstallOptions.uninstallValue = 100;
    fillBuild(document);
    for (std::size_t i = 0; i < project_.files.size(); ++i) {
        origin("buildSet.projectFiles[" + std::to_string(i) + "]", project_.files[i].line);
    }
    const auto product = project_.settingLines.find("product");
    if (product != project_.settingLines.end()) origin("settings.productName", product->second);
    if (script.languagesLine != 0) origin("languageSet", script.languagesLine);
    fillLanguages(document);
    return fillEvents(document) && fillRecords(document) && checkNames(document) && dryRun(document);
}

// The names the installer checks when it loads the script, refused here
// with the line that gave them.
bool ScriptBuilder::checkNames(const ScriptDocument& document) {
    const installer::ScriptFault fault = installer::CheckScriptNames(document);
    if (fault.ok()) return true;
    if (fault.where == "settings.productName" && project_.settingLines.count("product") == 0) {
        error_ = project_.path + ": the project has no product name (product = ... in [settings]); " + fault.reason;
        return false;
    }
    const int line = lineOf(fault.where);
    error_ = project_.path + (line != 0 ? ":" + std::to_string(line) : std::string()) + ": " + fault.reason;
    return false;
}

bool ScriptBuilder::dryRun(const ScriptDocument& document) {
    if (!project_.script.dryRun) return true;
    std::size_t failed = 0;
    std::string reason;
    if (DryRunScript(document, failed, reason)) return true;
    // failed is an index into the document's events and serves for the project's blocks too, since
    // fillEvents() pairs them one to one.
    const EventBlock& block = project_.script.events[failed];
    int line = block.line;
    for (const ScriptFieldLine& field : block.fields) {
        // A reason that begins with "the condition" is reported on the block's condition line, if
        // it has one; other reasons point at the line of the block itself.
        if (field.path == "condition" && reason.rfind("the condition", 0) == 0) line = field.line;
    }
    error_ = project_.path + ":" + std::to_string(line) + ": " + block.kind + " cannot run: " + reason;
    return false;
}

// An exact path wins; otherwise the longest noted path that encloses the place does. For
// "events[2].files[3]", a note for "events[2].files" beats one for "events[2]".
int ScriptBuilder::lineOf(const std::string& where) const {
    int line = 0;
    std::size_t longest = 0;
    for (const auto& [path, number] : origins_) {
        if (path == where) return number;
        // The next character must open a deeper level, so "events[2].file" does not claim
        // "events[2].files". The size test comes first and keeps that character within the text.
        const bool prefix = path.size() < where.size() && where.compare(0, path.size(), path) == 0 &&
                            (where[path.size()] == '.' || where[path.size()] == '[');
        if (prefix && path.size() > longest) {
            longest = path.size();
            line = number;
        }
    }
    return line;
}

bool ScriptBuilder::encode(const ScriptDocument& document, std::vector<std::uint8_t>& bytes) {
    installer::MemoryOutputStream out;
    const installer::ScriptFault fault = installer::WriteScript(out, document);
    if (fault.ok()) {
        // The caller's bytes are replaced only after the writer has accepted the whole document.
        bytes = out.bytes();
        return true;
    }
    const int line = lineOf(fault.where);
    if (line != 0) {
        error_ = project_.path + ":" + std::to_string(line) + ": " + fault.reason;
    } else {
        // With no project line to blame, the message names the script file and lets the fault
        // describe its own place.
        error_ = project_.path + ": " + kScriptFileName + ": " + fault.describe();
    }
    return false;
}

}  // namespace

bool BuildScript(const Project& project, const Distribution& distribution, ScriptDocument& document,
                 std::string& error) {
    ScriptBuilder builder(project, distribution, error);
    return builder.build(document);
}

bool EncodeScript(const Project& project, const Distribution& distribution, std::vector<std::uint8_t>& bytes,
                  std::string& error) {
    ScriptBuilder builder(project, distribution, error);
    ScriptDocument document;
    // One builder does both steps, because encode() needs the origins that build() has just
    // collected.
    return builder.build(document) && builder.encode(document, bytes);
}

bool MakeInstallation(const Project& project, const std::string& outputDirectory, Distribution& distribution,
                      std::string& error) {
    // Script faults come out here, before MakeDistribution is asked to write anything.
    if (!CheckScript(project, error)) return false;
    return MakeDistribution(project, outputDirectory, distribution, error,
                            [&project](const Distribution& made, std::vector<std::uint8_t>& bytes, std::string& why) {
                                // The script is encoded anew from the distribution handed to this
                                // callback, because the check above worked without real sizes,
                                // offsets or disks.
                                return EncodeScript(project, made, bytes, why);
                            });
}

bool CheckScript(const Project& project, std::string& error) {
    Distribution placeholder;
    placeholder.build.packagingMode = project.settings.packages ? 1 : 0;
    for (std::size_t i = 0; i < project.files.size(); ++i) {
        installer::MediaProjectFile file;
        file.fileName = project.files[i].fileName;
        placeholder.projectFiles.push_back(file);
        placeholder.projectPaths.push_back(project.files[i].projectPath);
        installer::MediaPackagedFile entry;
        // Entry i refers to file i, the same pairing that the packager produces.
        entry.file = static_cast<std::int32_t>(i);
        placeholder.build.packagedFiles.push_back(entry);
    }
    // One disk is assumed, since the real number is known only after packing.
    placeholder.build.diskLabels.push_back("Disk 1");
    std::vector<std::uint8_t> bytes;
    return EncodeScript(project, placeholder, bytes, error);
}

}  // namespace pellam::authoring
