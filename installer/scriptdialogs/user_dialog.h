#pragma once
// A user dialog of the script ("DLGUSRDLG", or "DLGUSRDLGNOTITLE" when it
// has no title), its controls created at their places from the script,
// bound to the variables they change.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/installer/userdialogs/user_dialog_binding.h"
#include "installer/dialogs/dialog_base.h"
#include "installer/scriptdialogs/dialog_context.h"
#include "platform/win32/owned_handle.h"

namespace pellam::installer {

class UserDialogWindow : public DialogBase {
public:
    // A button ends the dialog with its first control value; Escape and the
    // close box end it with this.
    static constexpr int kCancelled = -1;
    static constexpr int kFirstControlId = 1000;

    UserDialogWindow(const DialogContext& context, BoundUserDialog& bound);

    // Runs the dialog modally and writes what it holds back into the
    // variables; answers the value it ended with, nothing when it could not
    // be shown.
    std::optional<int> run();

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void createControls();
    void collect();
    void drawImage(const DRAWITEMSTRUCT& item);

    DialogContext context_;
    BoundUserDialog& bound_;
    std::vector<win32::OwnedGdiObject> images_;
    std::vector<std::string> editTexts_;
    std::vector<std::int32_t> selections_;
};

// The whole event: binds the named dialog, runs it, stores its end value in
// `result` (when given). False when the dialog is missing, cannot be bound
// or cannot be shown; the services have reported why.
bool RunUserDialog(const DialogContext& context, const UserDialogList& dialogs, const std::string& name,
                   ExpressionServices& services, std::int32_t* result);

}  // namespace pellam::installer
