#pragma once
// Install scripts for the tests: a sample document with every event kind,
// every list and every block filled with distinct values that the given
// version and width can hold, and a byte builder that encodes a small
// script field by field, independently of the writer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/installer/script/script_document.h"

namespace pellam::installer::testing {

// Every kind once, in code order, after two project files and one build.
ScriptDocument SampleScript(int version, bool narrow);

// Fills an event's kind fields with distinct values that its layout holds.
void FillEventFields(ScriptEvent& event, bool narrow, int version, int seed);

// Little-endian encoding of the script primitives.
class ScriptBytes {
public:
    explicit ScriptBytes(bool narrow) : narrow_(narrow) {}
    ScriptBytes& byte(std::uint8_t value);
    ScriptBytes& adaptive(std::int32_t value);  // 2 or 4 bytes
    ScriptBytes& int32(std::int32_t value);
    ScriptBytes& text(const std::string& value);
    ScriptBytes& date(int year, int month, int day, int hour, int minute, int second);
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    bool narrow() const { return narrow_; }

private:
    bool narrow_;
    std::vector<std::uint8_t> bytes_;
};

// A small script encoded by hand: one project file, one build with one
// packaged entry and one disk, the events written by `events` (count
// included), empty components and dialogs, default screen.
struct SmallScript {
    int version = 302;
    bool narrow = false;
    // targetDrive, buildFlagA, buildFlagB, sectorSize, diskParamA..C, eventMode (stored), packagingMode.
    std::int32_t buildInts[9] = {2, 1, 2, 512, 9, 223, 2847, 0, 1};
    std::int32_t packagedFileRef = 0;
    std::string fileName = "readme.txt";
    std::int32_t windowMode = 0;
    std::int32_t backgroundKind = 0;
    std::int32_t colourVariants = 0;
    std::int32_t picturePlacement = 0;
    std::function<void(ScriptBytes&)> events = [](ScriptBytes& b) { b.int32(0); };
    // The install screen's titles and references.
    std::function<void(ScriptBytes&)> screenLists = [](ScriptBytes& b) { b.int32(0).int32(0); };
    // Versions 301 and 302: the components and the user-dialog list.
    std::function<void(ScriptBytes&, int version)> componentsAndDialogs = [](ScriptBytes& b, int version) {
        b.int32(0);                       // components
        if (version >= 302) b.int32(0);   // user-dialog references
        b.int32(0);                       // user dialogs
    };

    std::vector<std::uint8_t> encode() const;
};

}  // namespace pellam::installer::testing
