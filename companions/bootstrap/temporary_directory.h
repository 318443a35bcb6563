#pragma once
// A fresh directory under the system's temporary directory that belongs to
// one run: made new (never one that existed), and removed with the files in
// it when the owner goes away. While its owner lives, the directory's lock
// file "cvsetup.lck" is held open without sharing: another setup.exe can tell
// a directory whose run is alive (the lock cannot be opened) from one whose
// run was killed or died with the machine (it can).

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"

namespace pellam::bootstrap {

constexpr const char* kLockFileName = "cvsetup.lck";

class TemporaryDirectory {
public:
    // Nothing (and the reason) when no fresh directory can be made.
    static std::optional<TemporaryDirectory> Create(std::string& problem);
    // An earlier run's directory whose lock nobody holds, now held by this
    // run; nothing when its run is alive (or it has no lock file: not one of
    // ours, or one being made this moment).
    static std::optional<TemporaryDirectory> Claim(const std::string& path);
    // The directories "cvsNNNNN.tmp" in the system's temporary directory.
    static std::vector<std::string> Candidates();

    TemporaryDirectory(TemporaryDirectory&& other) noexcept;
    TemporaryDirectory& operator=(TemporaryDirectory&&) = delete;
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }
    // Removes the files and the directory now; a program that has just
    // ended may hold its file a moment longer, so busy files are retried.
    // False, and what stayed with the system's reason in `problem`, when
    // the directory stays.
    bool remove(std::string& problem);
    // Lets the directory stay as it is (unlocked), for a later run.
    void keep() {
        path_.clear();
        lock_.reset();
    }

private:
    TemporaryDirectory(std::string path, win32::OwnedHandle lock) : path_(std::move(path)), lock_(std::move(lock)) {}
    std::string path_;
    win32::OwnedHandle lock_;
};

}  // namespace pellam::bootstrap
