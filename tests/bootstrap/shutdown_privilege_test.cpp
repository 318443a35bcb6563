// The privilege that the restart after an installation needs on the NT
// family, enabled through the run-time lookup of the token functions, in
// this test's own process (Wine reports the NT family).

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/win32/owned_handle.h"
#include "platform/win32/shutdown_privilege.h"

namespace pellam::test {
namespace {

LUID ShutdownLuid() {
    LUID luid{};
    LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &luid);
    return luid;
}

// Whether the process token holds the privilege enabled; nothing when the
// token does not hold it at all.
std::optional<bool> ShutdownPrivilegeEnabled() {
    win32::OwnedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return std::nullopt;
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenPrivileges, buffer.data(), size, &size)) {
        return std::nullopt;
    }
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    const LUID shutdown = ShutdownLuid();
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
        if (entry.Luid.LowPart == shutdown.LowPart && entry.Luid.HighPart == shutdown.HighPart) {
            return (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        }
    }
    return std::nullopt;
}

bool DisableShutdownPrivilege() {
    win32::OwnedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.receive())) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = ShutdownLuid();
    privileges.Privileges[0].Attributes = 0;
    return AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) != 0;
}

TEST(ShutdownPrivilege, IsEnabledInTheProcessToken) {
    ASSERT_TRUE(DisableShutdownPrivilege());
    ASSERT_EQ(ShutdownPrivilegeEnabled(), std::optional<bool>(false)) << "the token holds it, disabled";
    win32::EnableShutdownPrivilege();
    EXPECT_EQ(ShutdownPrivilegeEnabled(), std::optional<bool>(true));
    DisableShutdownPrivilege();
}

}  // namespace
}  // namespace pellam::test
