#pragma once
// The system's file-open (or save) dialog. The filter is written as
// "Text|pattern|Text|pattern||": pairs separated by "|", ended by "||".

#include <windows.h>

#include <string>

namespace pellam::win32 {

class FileDialog {
public:
    FileDialog(bool open, const std::string& defaultExtension, const std::string& initialFile, DWORD flags,
               const std::string& filter, HWND owner = nullptr);

    // Shown in the dialog's title bar; the system's default when empty.
    std::string title;

    // True when the user chose a file (then path() is it).
    bool DoModal();
    const std::string& path() const { return path_; }

    // The filter in the system's form: each "|" becomes a NUL, the whole
    // ends in two NULs.
    static std::string SystemFilter(const std::string& filter);

private:
    bool open_;
    std::string defaultExtension_;
    std::string initialFile_;
    DWORD flags_;
    std::string filter_;
    HWND owner_;
    std::string path_;
};

}  // namespace pellam::win32
