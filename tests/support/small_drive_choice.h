#pragma once
// The tests that need a small drive of their own (tests/installer_ops/
// small_drive.sh mounts a tmpfs for it) fail where it cannot be made, unless
// the run says it does without: PELLAM_WITHOUT_SMALL_DRIVE=1 in the
// environment (tests/README.md).

#include <windows.h>

namespace pellam::test {

inline bool RunsWithoutSmallDrive() {
    char value[8] = {};
    const DWORD length = GetEnvironmentVariableA("PELLAM_WITHOUT_SMALL_DRIVE", value, sizeof value);
    return length == 1 && value[0] == '1';
}

}  // namespace pellam::test
