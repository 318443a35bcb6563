#pragma once
// A fresh directory under the system's temporary directory that belongs to
// one run: made new (never one that existed), and removed with the files in
// it when the owner goes away.

#include <optional>
#include <string>

namespace pellam::bootstrap {

class TemporaryDirectory {
public:
    // Nothing (and the reason) when no fresh directory can be made.
    static std::optional<TemporaryDirectory> Create(std::string& problem);

    TemporaryDirectory(TemporaryDirectory&& other) noexcept;
    TemporaryDirectory& operator=(TemporaryDirectory&&) = delete;
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }
    // Removes the files and the directory now; a program that has just
    // ended may hold its file a moment longer, so busy files are retried.
    bool remove();

private:
    explicit TemporaryDirectory(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace pellam::bootstrap
