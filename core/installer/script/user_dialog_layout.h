#pragma once
// User dialogs as the script stores them: the dialog's six values, its
// controls (position, size, type, two values, an image and three texts),
// its name and its title. Version 302 puts a list of indexes before the
// dialogs; they are kept as stored.

#include <cstdint>
#include <string>
#include <vector>

#include "core/installer/script/field_io.h"
#include "core/installer/script/install_screen_layout.h"

namespace pellam::installer {

// Most controls a user dialog shows.
constexpr std::size_t kUserDialogMaxControls = 30;

enum UserDialogControlType : std::int32_t {
    kControlLabel = 0,
    kControlPicture = 1,
    kControlEdit = 2,
    kControlComboBox = 3,
    kControlButton = 4,
    kControlCaptionButton = 5,
    kControlTextView = 6,
};

struct UserDialogControl {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t controlType = kControlLabel;
    std::int32_t controlValueA = 0;
    std::int32_t controlValueB = 0;
    BitmapSource image;
    std::string controlText;
    std::string controlVariable;
    std::string controlExtra;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("x", r.x) && io.integer("y", r.y) && io.integer("width", r.width) &&
               io.integer("height", r.height) && io.integer("controlType", r.controlType) &&
               io.integer("controlValueA", r.controlValueA) && io.integer("controlValueB", r.controlValueB) &&
               BitmapSource::Fields(io, r.image) && io.text("controlText", r.controlText) &&
               io.text("controlVariable", r.controlVariable) && io.text("controlExtra", r.controlExtra);
    }
};

struct UserDialog {
    std::int32_t dialogX = 0;
    std::int32_t dialogY = 0;
    std::int32_t dialogWidth = 0;
    std::int32_t dialogHeight = 0;
    std::int32_t dialogFlags = 0;
    std::int32_t dialogListing = 0;  // selects the listing in the install screen
    std::vector<UserDialogControl> controls;
    std::string dialogName;  // found case-insensitively
    std::string dialogTitle;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        return io.integer("dialogX", r.dialogX) && io.integer("dialogY", r.dialogY) &&
               io.integer("dialogWidth", r.dialogWidth) && io.integer("dialogHeight", r.dialogHeight) &&
               io.integer("dialogFlags", r.dialogFlags) && io.integer("dialogListing", r.dialogListing) &&
               WalkList(io, "controls", r.controls,
                        [&](auto& control) { return UserDialogControl::Fields(io, control); }) &&
               io.text("dialogName", r.dialogName) && io.text("dialogTitle", r.dialogTitle);
    }
};

struct UserDialogList {
    std::vector<std::int32_t> references;  // version 302 only
    std::vector<UserDialog> dialogs;

    template <class IO, class R>
    static bool Fields(IO& io, R& r) {
        const bool hasReferences = io.version() >= 302;
        return (hasReferences ? io.indexes("references", r.references)
                              : io.require(r.references.empty(), ScriptError::CannotStore, "references",
                                           "user-dialog references need version 302")) &&
               WalkList(io, "dialogs", r.dialogs, [&](auto& dialog) { return UserDialog::Fields(io, dialog); });
    }
};

// The dialog of that name, compared without regard to case (as
// RunUserDialog finds it); nullptr when the list has none.
const UserDialog* FindUserDialog(const UserDialogList& list, const std::string& name);

}  // namespace pellam::installer
