#pragma once
// The replacements the system holds for the next restart, as the tests of
// deferred copies look at them and take their own back out, so that a later
// restart in the same Wine session does not act on them.

#include <string>

namespace pellam::installer::test {

// PendingFileRenameOperations with '|' between its strings.
std::string PendingRenames();
// Drops every scheduled pair whose source path contains `marker`.
void ForgetPendingRenames(const std::string& marker);

}  // namespace pellam::installer::test
