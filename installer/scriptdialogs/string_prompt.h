#pragma once
// The string prompt of script events ("DLGPROMPTSTR"): plain text, a
// directory (normalised, confirmed, checked for space, created), or the name
// of a program group chosen from the existing ones.

#include <optional>
#include <string>
#include <vector>

#include "installer/dialogs/dialog_base.h"
#include "installer/scriptdialogs/dialog_context.h"

namespace pellam::installer {

// What the prompt asks of the installation it runs in.
class PromptServices {
public:
    virtual ~PromptServices() = default;
    // The abort query; true when the user confirms leaving.
    virtual bool abortQuery() = 0;
    // Whether the drive of `path` has a known type.
    virtual bool driveUsable(const std::string& path) = 0;
    // 0 when at least `required` units of 10 KB are free; 1 when not (the
    // free-space message has been shown); 2 when the space cannot be read.
    virtual int checkFreeSpace(const std::string& path, long required) = 0;
    // Creates the directory (and logs it); false after reporting a failure.
    virtual bool createDirectory(const std::string& path) = 0;
    // The names of the existing program groups.
    virtual std::vector<std::string> programGroups() = 0;
};

struct StringPromptRequest {
    enum Type { kText = 0, kDirectory = 1, kProgramGroup = 2 };
    int type = kText;
    std::string title;    // expanded
    std::string text;     // expanded
    std::string initial;  // expanded
    bool checkSpace = false;
    long requiredSpace = 0;  // units of 10 KB
    bool createDirectory = false;
};

class StringPrompt : public DialogBase {
public:
    static constexpr std::size_t kEntryLength = 255;

    StringPrompt(const DialogContext& context, const StringPromptRequest& request, PromptServices& services);

    // The entered text on OK; nothing when the user confirmed leaving after
    // Cancel (or the dialog could not be shown).
    std::optional<std::string> run();

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void initialise();
    bool accept();
    std::string entryText() const;
    void browse();
    void showError(const std::string& text);

    DialogContext context_;
    StringPromptRequest request_;
    PromptServices& services_;
    std::string result_;
};

}  // namespace pellam::installer
