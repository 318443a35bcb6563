#pragma once
// The message boxes of script events: a message, a yes/no question with its
// third button for leaving the installation, the abort query, and the
// message page of the product's welcome step.

#include <functional>
#include <string>

#include "installer/scriptdialogs/dialog_context.h"

namespace pellam::installer {

// The installer's "are you sure" question; true when the user confirms.
using AbortQuery = std::function<bool()>;

// "Installation is incomplete ..." with Yes/No; true for Yes.
bool AskAbortInstallation(const DialogContext& context);

// The end of a run that failed or that the user left: the product was not
// installed and what the run changed is being undone.
void ShowInstallationFailed(const DialogContext& context, bool userLeft);

// A message with the icon kind, captioned with the product's name.
void ShowScriptMessage(const DialogContext& context, const std::string& text, int iconKind);

enum class YesNoAnswer { Yes, No, Aborted };

// Asks until the user answers yes or no, or confirms leaving through the
// third button.
YesNoAnswer AskYesNo(const DialogContext& context, const std::string& question, int iconKind,
                     const AbortQuery& abortQuery);

// The welcome step's page: 0 for the first button, 2 for the second; with
// `threeButtons` the third asks whether to leave and gives 1 when confirmed,
// else the page is shown again.
int ShowMessagePage(const DialogContext& context, const std::string& text, bool threeButtons);

}  // namespace pellam::installer
