/*
 * Prepares a scripted dialog for showing and afterwards writes the user's input into the script's
 * variables. Binding keeps pointers to the layout and to the variables, and storing writes through
 * those same pointers. The dialog list and the variables must therefore outlive the bound dialog,
 * and the list must not be rearranged meanwhile.
 */
#include "core/installer/userdialogs/user_dialog_binding.h"

#include <cstring>
#include <algorithm>

namespace pellam::installer {

namespace {

constexpr std::size_t kExpandedTextSize = 1024;

// When the expansion fails, `out` keeps its former value.
bool Expand(ExpressionServices& services, const std::string& text, std::string& out) {
    char buffer[kExpandedTextSize];
    if (!services.expand(text.c_str(), buffer, sizeof buffer)) return false;
    out = buffer;
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final line break adds no item, but an empty line between others does: "a\r\n\r\nb\n" gives
    // "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only A to Z are folded, whatever the locale; other bytes must match exactly.
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

bool BindControl(const UserDialogControl& layout, ExpressionServices& services, BoundControl& bound) {
    bound.layout = &layout;
    switch (layout.controlType) {
        case kControlLabel:
        case kControlCaptionButton:
            // For these two types controlVariable holds the text to expand, not a variable's name.
            return Expand(services, layout.controlVariable, bound.caption);
        case kControlEdit:
            bound.stringVariable = services.stringVariable(layout.controlVariable.c_str());
            if (bound.stringVariable == nullptr) return false;
            // This is a copy, so the variable itself stays unchanged until StoreUserDialogResults.
            bound.text = bound.stringVariable;
            return true;
        case kControlComboBox: {
            bound.intVariable = services.intVariable(layout.controlVariable.c_str());
            if (bound.intVariable == nullptr) return false;
            std::string items;
            if (!Expand(services, layout.controlExtra, items)) return false;
            bound.items = Lines(items);
            return true;
        }
        case kControlTextView:
            return Expand(services, layout.controlText, bound.text);
        default:
            // Other types take their text unexpanded, so binding them cannot fail.
            bound.caption = layout.controlText;
            return true;
    }
}

}  // namespace

const UserDialog* FindUserDialog(const UserDialogList& dialogs, const std::string& name) {
    for (const UserDialog& dialog : dialogs.dialogs) {
        // Of several dialogs with the same name the first is taken.
        if (EqualIgnoringCase(dialog.dialogName, name)) return &dialog;
    }
    return nullptr;
}

BindResult BindUserDialog(const UserDialogList& dialogs, const std::string& name, ExpressionServices& services,
                          BoundUserDialog& bound) {
    const UserDialog* dialog = FindUserDialog(dialogs, name);
    if (dialog == nullptr) {
        services.report("User dialog %s not found", name.c_str());
        return BindResult::NotFound;
    }
    // Cleared only once the dialog is found: after NotFound, `bound` still holds what the caller
    // passed in.
    bound = BoundUserDialog{};
    bound.layout = dialog;
    bool ok = Expand(services, dialog->dialogTitle, bound.title);
    // Controls beyond the maximum are left out without a report.
    const std::size_t count = std::min(dialog->controls.size(), kUserDialogMaxControls);
    bound.controls.resize(count);
    // The first control that fails ends the loop, leaving those after it unbound.
    for (std::size_t i = 0; ok && i < count; ++i) ok = BindControl(dialog->controls[i], services, bound.controls[i]);
    if (!ok) {
        services.report("Error evaluting user dialog %s", dialog->dialogName.c_str());
        // Emptied so that a half-bound dialog leaves no variable pointers behind.
        bound = BoundUserDialog{};
        return BindResult::Failed;
    }
    return BindResult::Ok;
}

void StoreUserDialogResults(BoundUserDialog& bound, const std::vector<std::string>& editTexts,
                            const std::vector<std::int32_t>& selections) {
    for (std::size_t i = 0; i < bound.controls.size(); ++i) {
        BoundControl& control = bound.controls[i];
        // Positions count all controls, not just the edits, so both lists need an entry up to the
        // control's own index; a variable past the end of its list keeps its value.
        if (control.stringVariable != nullptr && i < editTexts.size()) {
            // strncpy fills the rest with zeros but adds no terminator to a text that is too long,
            // hence the next line. The variable must have room for kStringVariableSize bytes.
            std::strncpy(control.stringVariable, editTexts[i].c_str(), kStringVariableSize - 1);
            control.stringVariable[kStringVariableSize - 1] = '\0';
        }
        if (control.intVariable != nullptr && i < selections.size()) *control.intVariable = selections[i];
    }
}

}  // namespace pellam::installer
