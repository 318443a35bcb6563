#pragma once
// Where the installation keeps what identifies each of its placed logs: the
// product's Uninstall key under HKEY_LOCAL_MACHINE (which only an
// administrator, that is the installation, can write), one value per log,
// named by the log's file name ("cvlog3.000") and holding its identity.

#include <optional>
#include <string>

#include "core/installer/oplog/oplog_identity.h"

namespace pellam::installer {

// "Software\Microsoft\Windows\CurrentVersion\Uninstall\" + product.
std::string UninstallKeyPath(const std::string& productName);

// Keeps (or replaces) the identity of the log `logName`; false when the key
// cannot be written.
bool KeepFileIdentity(const std::string& productName, const std::string& logName, const FileIdentity& identity);
// The identity kept for `logName`, under the product's name as the installer
// writes it or without its spaces (as older installations wrote it).
std::optional<FileIdentity> KeptFileIdentity(const std::string& productName, const std::string& logName);
// Removes the value of `logName` (under both names); a missing value is success.
bool ForgetFileIdentity(const std::string& productName, const std::string& logName);

}  // namespace pellam::installer
