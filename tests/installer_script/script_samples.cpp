/*
 * Builds install scripts for tests in two independent ways: as a filled ScriptDocument and as raw
 * bytes. SampleScript fills the document section by section and has FillEventFields fill one event
 * of each kind, where a SampleFiller answers the event's requests for field values.
 * SmallScript::encode instead appends a small script value by value through ScriptBytes, without
 * going through a document. In both, the version decides which sections are present, and narrow
 * decides whether the adaptive integers take two bytes or four.
 */
#include "tests/installer_script/script_samples.h"

#include <cstring>

namespace pellam::installer::testing {

namespace {

// Distinct small values: they fit a 16-bit script; the ranged fields get
// values inside their ranges.
class SampleFiller : public ScriptFieldAssigner {
public:
    // Seed 1 starts at 103 and seed 2 at 203, so the numbers of two events stay apart as long as
    // one event takes no more than 100 of them.
    SampleFiller(bool narrow, int version, int seed) : ScriptFieldAssigner(narrow, version), next_(seed * 100 + 3) {}

    bool assignInt(const char* name, std::int32_t& value) override {
        // The counter moves on for ranged fields as well, so the value of a later field does not
        // depend on which branch was taken.
        const std::int32_t n = next_++;
        if (std::strcmp(name, "completionMode") == 0) {
            value = n % 5;
        } else if (std::strcmp(name, "waitMode") == 0) {
            // Mixes the special value in with the ordinary modes 0 to 2: 103 leaves 3 when divided
            // by 4 and gives kBadWaitMode, while 104 gives 104 % 3 = 2.
            value = n % 4 == 3 ? kBadWaitMode : n % 3;
        } else if (std::strcmp(name, "rootKey") == 0) {
            value = 1 + n % 4;
        } else {
            value = n;
        }
        return true;
    }
    bool assignText(const char* name, std::string& value) override {
        // The text carries the field's own name, as in "name#104", so two fields swapped in
        // writing or reading show up in a comparison.
        value = std::string(name) + "#" + std::to_string(next_++);
        return true;
    }
    bool assignIndexes(const char*, std::vector<std::int32_t>& values) override {
        // Descending, so that a list which gets sorted on the way is noticed. Both indexes exist
        // in SampleScript, which has two project files and two packaged files.
        values = {1, 0};
        return true;
    }
    bool assignTexts(const char* name, std::vector<std::string>& values) override {
        // The empty text in the middle shows whether a list keeps its empty entries and their
        // places.
        values = {std::string(name) + "-a", "", std::string(name) + "-c"};
        return true;
    }

private:
    std::int32_t next_;
};

// Files 0 and 1 get opposite auxiliary and compressed marks. The unpacked sizes, 100000 and
// 105000, do not fit in 16 bits, so they survive only if sizes are kept at full width in a narrow
// script too.
ProjectFile SampleFile(int n) {
    ProjectFile file;
    file.auxiliary = n % 2;
    file.compressed = 1 - n % 2;
    file.fileFlags = 7 + n;
    file.unpackedSize = 100000 + n * 5000;
    file.storedSize = 40000 + n * 100;
    file.projectPath = "c:\\project\\bin\\file" + std::to_string(n) + ".dll";
    file.fileName = "file" + std::to_string(n) + ".dll";
    return file;
}

}  // namespace

// The event hands its own fields to the filler through assignFields; the fields common to events
// are then set directly. Seed 5, for example, gives undoPhase 2 and optional 1.
void FillEventFields(ScriptEvent& event, bool narrow, int version, int seed) {
    SampleFiller filler(narrow, version, seed);
    event.assignFields(filler);
    event.undoPhase = seed % 3;
    event.optional = seed % 2;
    event.condition = "found && !admin";
    event.comment = "step " + std::to_string(seed);
}

ScriptDocument SampleScript(int version, bool narrow) {
    ScriptDocument d;
    d.version = version;
    d.narrow = narrow;
    d.documentMarker = -1;
    // Values close to both ends of the signed 32-bit range. The stamp is stored at full width even
    // in a narrow script, as encode also does.
    d.documentStamp = {1, -2, 3, 0x7FFFFFFF, -0x7FFFFFFF};
    d.settings = {250, 1, 1, 123456, -654321, "Pellam 2.0"};

    d.buildSet.currentBuild = 0;
    d.buildSet.projectFiles = {SampleFile(0), SampleFile(1)};
    Build build;
    build.targetDrive = 3;
    build.buildFlagA = 1;
    build.buildFlagB = 2;
    build.eventMode = 2;
    build.packagingMode = 1;
    build.buildFileRefs = {0, 1};
    PackagedFileEntry first;
    first.diskIndex = 0;
    first.partCount = 1;
    // Entry 0 refers to file 1 and entry 1 to file 0, so code that mistakes an entry's index for a
    // file's index gets the wrong file.
    first.file = 1;
    first.dataOffset = 70000;
    first.fileTime = {1998, 5, 4, 10, 20, 30};
    PackagedFileEntry second = first;
    second.diskIndex = 1;
    second.partCount = 2;
    second.file = 0;
    second.entryValueA = -1;
    second.entryValueC = 9;
    build.packagedFiles = {first, second};
    build.disks = {{"Disk 1", "one"}, {"Disk 2", ""}};
    build.buildPathA = "c:\\out";
    build.buildDate = {1999, 12, 31, 23, 59, 58};
    d.buildSet.builds = {build, Build()};

    // A new seed for each kind gives every event its own numbers and its own comment.
    int seed = 1;
    for (EventKind kind : AllEventKinds()) {
        auto event = CreateScriptEvent(static_cast<std::int32_t>(kind));
        FillEventFields(*event, narrow, version, seed++);
        d.events.push_back(std::move(event));
    }

    d.associatedFiles = {{4, "c:\\a.txt", "first"}, {-5, "", ""}};
    // Versions below 301 have no components or dialogs, so these stay empty there; encode uses the
    // same limit.
    if (version >= 301) {
        Component parent;
        parent.componentValue = 1;
        parent.componentText = "Program ${i}";
        parent.sizeExpression = "100";
        parent.defaultExpression = "1";
        parent.componentRefs = {1};
        Component child;
        child.selectsEvents = 1;
        child.componentFlags = 3;
        // Out of order on purpose, with the last event included. It needs the finished event list,
        // so this block has to come after the loop above.
        child.eventRefs = {2, 0, static_cast<std::int32_t>(d.events.size() - 1)};
        child.componentRefs = {0};
        d.components = {parent, child};

        UserDialog dialog;
        dialog.dialogX = 10;
        dialog.dialogY = 20;
        dialog.dialogWidth = 200;
        dialog.dialogHeight = 120;
        dialog.dialogFlags = 1;
        dialog.dialogListing = 1;
        dialog.dialogName = "Options";
        dialog.dialogTitle = "Choose ${group}";
        UserDialogControl label;
        label.controlVariable = "Directory:";
        UserDialogControl edit;
        edit.x = 5;
        edit.controlType = kControlEdit;
        edit.controlVariable = "i";
        edit.image.colourVariants = 2;
        edit.image.path = "c:\\img.bmp";
        dialog.controls = {label, edit};
        d.userDialogs.dialogs = {dialog, UserDialog()};
        if (version >= 302) d.userDialogs.references = {0, 3, 99};
    }
    for (std::size_t i = 0; i < d.textBlock.texts.size(); ++i) d.textBlock.texts[i] = "text " + std::to_string(i);
    d.textBlock.textDate = {1997, 1, 2, 3, 4, 5};
    d.languageSet.defaultIndex = 3;
    const int flags = LanguageSet::FlagCount(version);
    // Sets every second flag and stops at the count for this version; flags past that are left as
    // they were.
    for (int i = 0; i < flags; i += 2) d.languageSet.available[i] = 1;
    d.pathA = "c:\\pathA";
    d.pathB = "";
    ScreenTitle title;
    title.text = "Pellam";
    title.shadowMode = 1;
    d.installScreen.titles = {title, ScreenTitle()};
    d.installScreen.scriptRefs = {2, 4};
    d.installScreen.windowMode = 3;
    d.installScreen.backgroundKind = 2;
    d.installScreen.picture.transparent = 1;
    d.installScreen.picture.keyColor = 255;
    d.installScreen.metafile.element.shown = 1;
    d.installScreen.bitmapFile.colourVariants = 1;
    // The first value is the largest that its width can hold. It is an adaptive field, so
    // 0xFFFFFFFF would be cut to 0xFFFF in a narrow script and would not compare equal after
    // reading back.
    d.optionBlock = {narrow ? 0xFFFFu : 0xFFFFFFFFu, 5, -6, "c:\\opt", "option"};
    d.uninstallOptions = {1, 100};
    return d;
}

// ---- bytes ------------------------------------------------------------------

ScriptBytes& ScriptBytes::byte(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

// Low byte first. A narrow script drops the upper half, so 450 becomes C2 01 and -1 becomes FF FF;
// the caller has to pass values that fit.
ScriptBytes& ScriptBytes::adaptive(std::int32_t value) {
    // Shifting the unsigned form gives the same bytes for negative numbers on every compiler.
    const auto u = static_cast<std::uint32_t>(value);
    const int width = narrow_ ? 2 : 4;
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

ScriptBytes& ScriptBytes::int32(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

// Lengths up to 254 take one byte. From 255 on, a byte of 255 announces a 16-bit length, low byte
// first, so 300 characters begin with FF 2C 01. A text may hold at most 65535 bytes.
ScriptBytes& ScriptBytes::text(const std::string& value) {
    if (value.size() < 255) {
        byte(static_cast<std::uint8_t>(value.size()));
    } else {
        byte(255).byte(static_cast<std::uint8_t>(value.size())).byte(static_cast<std::uint8_t>(value.size() >> 8));
    }
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
}

ScriptBytes& ScriptBytes::date(int year, int month, int day, int hour, int minute, int second) {
    return adaptive(year).adaptive(month).adaptive(day).adaptive(hour).adaptive(minute).adaptive(second);
}

// The bytes carry no field names or offsets, so the order of these calls is the format itself: one
// value too many or too few shifts everything after it.
std::vector<std::uint8_t> SmallScript::encode() const {
    ScriptBytes b(narrow);
    // The leading byte tells the two widths apart and has to agree with the width given to b,
    // because the version right after it is already adaptive.
    b.byte(narrow ? 0x10 : 0x20).adaptive(version);
    b.adaptive(-1);                                         // documentMarker
    for (int i = 0; i < 5; ++i) b.int32(i);                 // documentStamp
    b.adaptive(250).adaptive(1).adaptive(0).int32(7).int32(8).text("Pellam");  // settings
    b.adaptive(0);                                          // currentBuild
    // List counts take four bytes in both widths.
    b.int32(1);                                             // one project file
    b.adaptive(1).adaptive(1).adaptive(0).int32(1000).int32(400).text("c:\\p\\" + fileName).text(fileName);
    b.int32(1);  // one build
    for (std::int32_t value : buildInts) b.adaptive(value);
    b.int32(1).int32(0);                                    // buildFileRefs
    b.int32(1);                                             // one packaged file
    // With a single project file, 0 is the only packagedFileRef that points at one; a test can set
    // another value to get a dangling reference.
    b.adaptive(0).adaptive(1).int32(packagedFileRef).adaptive(0).int32(64).adaptive(0).date(1998, 5, 4, 10, 20, 30);
    b.int32(1).text("Disk 1").text("");                     // disks
    b.text("New Build Style").text("").text("").text("").date(1999, 1, 2, 3, 4, 5);
    // The callback writes the whole event list, its count included, since no count is written
    // here.
    events(b);
    b.int32(0);                                             // associatedFiles
    if (version >= 301) componentsAndDialogs(b, version);
    for (int i = 0; i < 8; ++i) b.text("");
    b.date(0, 0, 0, 0, 0, 0);
    b.adaptive(-1);                                         // selectedLanguage
    // The number of flags depends on the version, 20 from 302 on and 11 before, and only the flag
    // at index 3 is set.
    for (int i = 0; i < (version >= 302 ? 20 : 11); ++i) b.adaptive(i == 3 ? 1 : 0);
    b.text("").text("");                                    // pathA, pathB
    // Install screen.
    b.adaptive(windowMode).adaptive(800).adaptive(800).adaptive(backgroundKind).int32(static_cast<std::int32_t>(0x80000000u));
    // As with the events, the callback supplies both lists together with their counts.
    screenLists(b);                                         // titles, scriptRefs
    b.int32(0xA00000).int32(0x200000).int32(0x200000).int32(0x200000);
    b.adaptive(450).adaptive(450).adaptive(100).adaptive(100).adaptive(0);  // picture
    b.adaptive(picturePlacement).adaptive(0).adaptive(0).adaptive(0);
    b.adaptive(450).adaptive(450).adaptive(100).adaptive(100).adaptive(0).text("c:\\picture.wmf");
    b.adaptive(100).adaptive(750).adaptive(1).int32(0x00FF00).int32(0x0000FF);
    // Three elements of five values each, differing only in their second value.
    for (int y : {920, 840, 760}) b.adaptive(900).adaptive(y).adaptive(90).adaptive(65).adaptive(1);
    b.adaptive(colourVariants).text("c:\\pict.bmp");
    b.adaptive(0).adaptive(0).adaptive(0).text("").text("");  // optionBlock
    b.adaptive(1).int32(100);                                // uninstallOptions
    return b.bytes();
}

}  // namespace pellam::installer::testing
