#pragma once
// The uninstaller's three dialogs: simple (start/stop, the record being
// undone, a gauge), advanced (the record list with states, state buttons and
// the detail pane) and automatic (modeless, no buttons). Each is the
// observer of the passes it starts.

#include <windows.h>

#include <string>

#include "core/installer/uninstall/undo_session.h"
#include "installer/dialogs/dialog_base.h"
#include "installer/gauge/gauge.h"
#include "platform/win32/owned_handle.h"

namespace pellam::installer {

// The message an attended uninstallation ends with: the product uninstalled,
// or, when `directory` still holds an older log than `logPath` (an earlier
// installation into the same directory), its latest installation, with where
// the earlier one remains and how to remove that one too. An empty
// directory: the uninstallation was the directory's last.
void ShowUninstallFinished(const std::string& productName, const std::string& directory, const std::string& logPath);

// The dialog loop's outcomes of one dialog.
enum class UndoDialogResult : INT_PTR { Complete = 0, Incomplete = 1, SwitchMode = 2 };

class UndoDialog : public DialogBase, public UninstallObserver {
public:
    UndoDialog(UndoSession& session, UndoPassServices& services, std::string productName)
        : session_(session), services_(services), productName_(std::move(productName)) {}

    AskQuitAnswer askQuit() override;

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void initialise();
    virtual void updateEnabling();
    void setStartText();
    void showGauge(std::size_t n);
    // Ends the dialog as complete when the pass left nothing to undo.
    void endWhenDone();

    UndoSession& session_;
    UndoPassServices& services_;
    std::string productName_;
    Gauge gauge_;
};

class SimpleUndoDialog : public UndoDialog {
public:
    using UndoDialog::UndoDialog;
    UndoDialogResult run();

    bool wantsConfirmation() override { return true; }
    void passBegins() override;
    void passEnds() override;
    void beforeRecord(std::size_t n) override;
    void afterRecord(std::size_t n) override { showGauge(n); }

protected:
    void initialise() override;
};

class AdvancedUndoDialog : public UndoDialog {
public:
    using UndoDialog::UndoDialog;
    UndoDialogResult run();

    bool wantsConfirmation() override { return true; }
    void passBegins() override;
    void passEnds() override;
    void beforeRecord(std::size_t n) override;
    void afterRecord(std::size_t n) override;

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    void initialise() override;
    void updateEnabling() override;

private:
    int selectedRow() const;
    void refreshSelection();
    void measureColumns();
    void drawRow(const DRAWITEMSTRUCT& item);
    void chooseState(OpLogState state);

    win32::OwnedGdiObject detailFont_;
    int shortColumn_ = 0;  // widest short text, in pixels
    int stateColumn_ = 0;  // widest state text
    int gap_ = 0;          // 6 horizontal dialog units
};

class AutomaticUndoDialog : public UndoDialog {
public:
    using UndoDialog::UndoDialog;
    // Creates the dialog, runs one pass and the quit check, destroys it.
    UndoDialogResult run();

    bool wantsConfirmation() override { return false; }
    AskQuitAnswer askQuit() override { return AskQuitAnswer::QuitIncomplete; }
    void passBegins() override {}
    void passEnds() override;
    void beforeRecord(std::size_t n) override;
    void afterRecord(std::size_t n) override { showGauge(n); }

protected:
    INT_PTR dialogProcedure(UINT message, WPARAM wParam, LPARAM lParam) override;
    void initialise() override;
    void updateEnabling() override {}
};

}  // namespace pellam::installer
