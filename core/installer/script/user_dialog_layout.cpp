#include "core/installer/script/user_dialog_layout.h"

#include <cctype>

namespace pellam::installer {

const UserDialog* FindUserDialog(const UserDialogList& list, const std::string& name) {
    for (const UserDialog& dialog : list.dialogs) {
        const std::string& candidate = dialog.dialogName;
        if (candidate.size() != name.size()) continue;
        std::size_t i = 0;
        // tolower is undefined for negative char values, hence the casts.
        while (i < name.size() && std::tolower(static_cast<unsigned char>(candidate[i])) ==
                                      std::tolower(static_cast<unsigned char>(name[i]))) {
            ++i;
        }
        if (i == name.size()) return &dialog;
    }
    return nullptr;
}

}  // namespace pellam::installer
