#pragma once
// A user dialog made ready to run: found by name, its texts expanded and its
// edit and combo-box controls bound to the script variables they change.
// What the dialog's window does with it is the Windows side's.

#include <cstdint>
#include <string>
#include <vector>

#include "core/installer/expressions/expression_services.h"
#include "core/installer/script/user_dialog_layout.h"

namespace pellam::installer {

struct BoundControl {
    const UserDialogControl* layout = nullptr;
    std::string caption;              // labels and caption buttons, expanded
    std::string text;                 // text views expanded; edits: the variable's value
    std::vector<std::string> items;   // combo boxes: the expanded lines of controlExtra
    char* stringVariable = nullptr;   // edits
    std::int32_t* intVariable = nullptr;  // combo boxes
};

struct BoundUserDialog {
    const UserDialog* layout = nullptr;
    std::string title;
    std::vector<BoundControl> controls;
};

enum class BindResult { Ok, NotFound, Failed };

// The dialog of that name (case-insensitive) in the list, or nullptr.
const UserDialog* FindUserDialog(const UserDialogList& dialogs, const std::string& name);

// Finds and prepares the dialog; reports "User dialog %s not found" or
// "Error evaluting user dialog %s" through the services on failure.
BindResult BindUserDialog(const UserDialogList& dialogs, const std::string& name, ExpressionServices& services,
                          BoundUserDialog& bound);

// What the dialog holds when it ends, written back: edit texts into their
// string variables (cut to 255 characters), combo selections into their
// integer variables. `editTexts` and `selections` are by control position.
void StoreUserDialogResults(BoundUserDialog& bound, const std::vector<std::string>& editTexts,
                            const std::vector<std::int32_t>& selections);

}  // namespace pellam::installer
