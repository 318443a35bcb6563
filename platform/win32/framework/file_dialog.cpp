#include "platform/win32/framework/file_dialog.h"

#include <commdlg.h>

#include <cstring>
#include <vector>

namespace pellam::win32 {

FileDialog::FileDialog(bool open, const std::string& defaultExtension, const std::string& initialFile,
                       DWORD flags, const std::string& filter, HWND owner)
    : open_(open),
      defaultExtension_(defaultExtension),
      initialFile_(initialFile),
      flags_(flags),
      filter_(filter),
      owner_(owner) {}

std::string FileDialog::SystemFilter(const std::string& filter) {
    std::string result = filter;
    for (char& c : result)
        if (c == '|') c = '\0';
    // Two NULs end the list whether or not the text ended in "||".
    result.push_back('\0');
    result.push_back('\0');
    return result;
}

bool FileDialog::DoModal() {
    std::vector<char> file(MAX_PATH * 4, '\0');
    strncpy(file.data(), initialFile_.c_str(), file.size() - 1);
    const std::string filter = SystemFilter(filter_);

    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof ofn);
    // The size Windows 98 and NT 4.0 accept (they refuse the larger one of
    // Windows 2000); the fields it leaves out are not used here.
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = owner_;
    ofn.lpstrFilter = filter_.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defaultExtension_.empty() ? nullptr : defaultExtension_.c_str();
    ofn.Flags = flags_ | OFN_EXPLORER | OFN_ENABLESIZING;

    BOOL chosen = open_ ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    if (!chosen) return false;
    path_ = file.data();
    return true;
}

}  // namespace pellam::win32
