#pragma once
// Names on the distribution disks: the disk directories, the package of each
// disk, the name a file has when it lies on the disk as a file of its own,
// and the names of the further parts of an entry that runs over several
// disks. Paths may use either separator; the installer's are Windows paths.

#include <cstdint>
#include <string>

namespace pellam::installer {

// "disk%03d" with the disk number counted from 1: disk index 0 is "disk001".
std::string DiskDirectoryName(int diskIndex);

// The bootstrap program's name without directory and extension:
// "C:\cd\disk001\SETUP.EXE" -> "SETUP".
std::string PackageBaseName(const std::string& sourcePath);

// The package of disk `diskIndex` when the files are packaged: "%s.exe" for
// disk 0 (the data follows the bootstrap program itself), "%s.%03d" after.
std::string PackageFileName(const std::string& baseName, int diskIndex);

// A file's name on the disk when every file lies there on its own: a
// compressed file's extension ends in "_" instead of its third character,
// or gains one when it is not three characters long ("a.txt" -> "a.tx_",
// "a.c" -> "a.c_", "a" -> "a._").
std::string StandAloneFileName(const std::string& fileName, bool compressed);

// The first disk's name of an entry: its package, or its own stand-alone name.
std::string EntryFirstPartName(std::int32_t packagingMode, const std::string& baseName,
                               const std::string& fileName, bool compressed, int diskIndex);

// The name of part k >= 1: `firstPartName` with its extension replaced by the
// three-digit number `number` (added when it has none).
std::string PartFileName(const std::string& firstPartName, int number);

// The disk number whose digits name part k of an entry starting on
// `diskIndex`: the disk itself when packaged, else the part's number.
int PartNumber(std::int32_t packagingMode, int diskIndex, int part);

// `directory` joined with `name` by one separator (the platform's, unless
// the directory already ends in one); an empty directory gives `name`.
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace pellam::installer
