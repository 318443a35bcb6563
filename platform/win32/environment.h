#pragma once
// The process environment, as the system keeps it (not the C runtime's copy).

#include <optional>
#include <string>

namespace pellam::win32 {

// The variable's value, or nothing when it is not set. A variable that is set
// but empty gives an empty string. The first query uses a buffer of
// firstBufferSize bytes; a longer value takes more queries, of the size the
// system reports.
std::optional<std::string> GetEnvironmentValue(const std::string& name, unsigned long firstBufferSize = 256);

// Sets (or with no value, removes) a variable; false when the system refuses.
bool SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value);

}  // namespace pellam::win32
