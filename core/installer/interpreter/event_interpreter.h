#pragma once
// Runs the event list of an install script. Each event runs under its undo
// phase; an optional event runs only while its enabled flag is set; its
// condition must evaluate to non-zero (a condition that does not parse
// fails the run, one that is 0 skips the event). With the current build's
// eventMode non-zero the custom kinds go to the product's hook; with it 0
// they fail the run, except CustomNote, which is skipped with a warning.
// The first event that fails stops the run: what it and the events before
// it did stays.

#include <cstddef>
#include <cstdint>

#include "core/installer/expressions/expression_services.h"
#include "core/installer/interpreter/event_services.h"
#include "core/installer/script/script_document.h"

namespace pellam::installer {

// Buffers the expanded fields are limited to.
constexpr std::size_t kEventTextSize = 256;      // paths, names
constexpr std::size_t kEventCommandSize = 512;   // command lines
constexpr std::size_t kEventMessageSize = 1024;  // messages, questions, prompts, notes

// Result code of a completion event's mode before its message.
std::int32_t CompletionResult(std::int32_t completionMode, bool restartPending);

class EventInterpreter {
public:
    EventInterpreter(const ScriptDocument& document, ExpressionServices& expressions, EventServices& services)
        : document_(document), expressions_(expressions), services_(services) {}

    // Runs every event in list order. Answers the run result of the event
    // that failed (1 unless it set another), else the completion events'
    // final result (0 when there was none).
    std::int32_t runEvents();

    // One event with its phase, optional flag, condition and custom handling.
    bool runEvent(std::size_t index, std::int32_t& runResult);

    // The event's action alone, without condition or custom handling (the
    // product's hook repeats an event this way).
    bool executeEvent(std::size_t index, std::int32_t& runResult);

    std::int32_t finalResult() const { return finalResult_; }
    // Event `index` of the list, or nullptr.
    const ScriptEvent* event(std::size_t index) const {
        return index < document_.events.size() ? document_.events[index].get() : nullptr;
    }

private:
    bool execute(const ScriptEvent& event, std::int32_t& runResult);
    bool executeVariableKind(const ScriptEvent& event, bool& handled);
    bool executeFactKind(const ScriptEvent& event, bool& handled);
    bool executeDialogKind(const ScriptEvent& event, bool& handled);
    bool executeSystemKind(const ScriptEvent& event, bool& handled);

    bool expand(const std::string& text, std::string& out, std::size_t size = kEventTextSize);
    // A destination expanded as `expanded` stays below the directory its
    // text builds on (and a name below it, `name`, is a plain relative
    // path); otherwise reported.
    bool destinationStays(const std::string& text, const std::string& expanded, const std::string* name = nullptr);
    // An unnamed (empty) variable is nullptr and succeeds when `mayBeEmpty`.
    bool intVariable(const std::string& name, bool mayBeEmpty, std::int32_t*& variable);
    bool stringVariable(const std::string& name, bool mayBeEmpty, char*& variable);
    bool store(char* variable, const std::string& value);
    // The named string (integer) variable receives a fact.
    bool storeFact(const std::string& variableName, const std::string& value);
    bool setFact(const std::string& variableName, std::int32_t value);
    std::int32_t selectedSize();

    const ScriptDocument& document_;
    ExpressionServices& expressions_;
    EventServices& services_;
    std::int32_t finalResult_ = 0;
};

}  // namespace pellam::installer
