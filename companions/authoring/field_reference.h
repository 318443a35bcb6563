#pragma once
// What every field of every event kind means and which values it takes:
// one table that the tool checks a project's values against and that the
// reference in README.md is generated from (a test fails when the two
// differ). The fields themselves, their order and storage, come from the
// events' own layouts (script_events.h); the table adds their meaning.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace pellam::authoring {

// How the installer uses a field's value.
enum class FieldSort {
    Number,           // a whole number
    YesNo,            // 0 or 1, written yes or no
    Text,             // expanded with the script's variables (${i}) before use
    Expression,       // an integer expression, evaluated when the event runs
    IntegerVariable,  // the name of an integer variable that receives a result
    StringVariable,   // the name of a string variable that receives a result
    Literal,          // used as written
    Files,            // files of [files], one line each
    Texts,            // texts, one line each
};
const char* FieldSortName(FieldSort sort);

struct FieldValue {
    std::int32_t value;
    const char* meaning;
};

struct FieldReference {
    const char* kind;   // the event kind; nullptr: a field every event has
    const char* field;  // as the project file names it
    FieldSort sort;
    const char* meaning;
    std::vector<FieldValue> values = {};  // the values it takes; empty: any from low to high
    std::int32_t low = std::numeric_limits<std::int32_t>::min();
    std::int32_t high = std::numeric_limits<std::int32_t>::max();
};

struct KindReference {
    const char* kind;
    const char* action;
};

const std::vector<FieldReference>& EventFieldReferences();
// One per event kind, in code order.
const std::vector<KindReference>& EventKindReferences();
// The entry of a kind's field, or of a field every event has; nullptr when none.
const FieldReference* FindFieldReference(const std::string& kind, const std::string& field);

// Why a number does not fit the field ("valueType is 7, outside 0 to 6"), or nothing.
std::optional<std::string> FieldValueProblem(const FieldReference& field, std::int32_t value);

// The fields of a kind as its layout walks them (every version, 32-bit),
// the base fields first, by the names the project file gives them.
struct LayoutField {
    std::string name;
    bool number = false;  // an integer field, else a text or a list
};
std::vector<LayoutField> EventLayoutFields(std::int32_t code);

// The variables an author may use in texts and expressions, with what the
// installer puts into them.
struct VariableReference {
    std::string name;
    bool integer = false;
    std::string meaning;
};
std::vector<VariableReference> ScriptVariableReferences();

// The reference of README.md: every kind with every field, and the variables.
std::string EventReferenceMarkdown();

}  // namespace pellam::authoring
