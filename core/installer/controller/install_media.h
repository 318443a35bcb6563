#pragma once
// How an installation reaches its distribution disks, decided from where
// the bootstrap was started, and the result codes the installer reports.

#include <string>
#include <vector>

namespace pellam::installer {

enum class MediaMode : int {
    SingleDirectory = 0,  // every file in the source directory, no further disks
    PromptForDisks = 1,   // removable disks in one drive, asked for one by one
    DiskDirectories = 2,  // "disk001", "disk002", ... side by side on one medium
};

enum InstallResult : int {
    kInstallCompleted = 0,
    kInstallFailed = 1,
    kInstallRestartWindows = 2,
    kInstallRestartDos = 4,
    kInstallRestartWindowsForced = 5,
    kInstallRollbackScheduled = 6,
};

// "a:\setup\disk001" of "a:\setup\disk001\setup.exe": drive and directory,
// without a trailing backslash (a root keeps "c:").
std::string SourceDirectoryOf(const std::string& path);
// The last component of a path ("setup.exe", "disk001").
std::string LastPathName(const std::string& path);

// The media mode for a source directory on a drive of `driveClass` (0 a
// floppy or unknown drive, 1 to 4 fixed, large removable, network, CD-ROM);
// false for the combination that cannot work: disk directories on a floppy.
bool ChooseMediaMode(int driveClass, const std::string& sourceDirectory, MediaMode& mode);

// The directory of disk `diskIndex` (0-based) beside the current one:
// "...\disk003" for index 2.
std::string SiblingDiskDirectory(const std::string& sourceDirectory, int diskIndex);

// A numbered language text and its English default, used when the language
// module lacks the number.
struct NumberedText {
    int number;
    const char* english;
};

// The text of `text` from the language module, else its English default.
std::string MediaText(const NumberedText& text);

// The disk prompt of removable disks.
inline constexpr NumberedText kTextInsertDisk = {74, "Please insert disk: %s"};
inline constexpr NumberedText kTextInsertDiskCaption = {75, "Insert Disk"};
// A disk directory that is not there, with the label and the directory.
inline constexpr NumberedText kTextDiskMissing = {224, "Disk \"%s\" is missing: the directory %s was not found."};
inline constexpr NumberedText kTextDiskMissingChoice = {
    225, "Put the disk's directory in place and choose Retry, or choose Cancel to stop the installation."};
inline constexpr NumberedText kTextDiskMissingCaption = {226, "Missing Disk"};

// The label of disk `diskIndex` (0-based) as the author gave it, or
// "Disk n" when the build has none for it.
std::string DiskLabel(const std::vector<std::string>& labels, int diskIndex);

// "Disk "<label>" is missing: the directory <directory> was not found."
std::string MissingDiskText(const std::string& label, const std::string& directory);
// The same with the choice of Retry and Cancel, for the prompt.
std::string MissingDiskPrompt(const std::string& label, const std::string& directory);

}  // namespace pellam::installer
