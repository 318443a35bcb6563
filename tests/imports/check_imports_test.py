#!/usr/bin/env python3
"""The import check on fixture programs that each import one chosen function.

    check_imports_test.py FIXTURE_DIR CHECK_COMMAND...
"""

import os
import subprocess
import sys
import unittest

FIXTURES = ""
CHECK = []

# What the check says of each fixture when it checks them all together: the
# line it prints, or nothing when the fixture passes.
EXPECTED = {
    "import_fixture_old.exe": None,
    "import_fixture_tick64.exe":
        "KERNEL32.dll GetTickCount64: declared only for Windows newer than Windows 2000",
    "import_fixture_console_window.exe":
        "KERNEL32.dll GetConsoleWindow: missing on the Windows 98 family",
    "import_fixture_unlisted.exe":
        "KERNEL32.dll AttachConsole: not known to exist on Windows 2000",
    # its DLL is checked beside it, and that DLL imports only old functions
    "import_fixture_library_user.exe": None,
    "import_fixture_library.dll": None,
}


def check(*paths):
    return subprocess.run(CHECK + list(paths), capture_output=True, text=True)


class CheckImports(unittest.TestCase):
    def test_each_fixture_gets_its_finding_naming_binary_dll_and_function(self):
        result = check(FIXTURES)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        printed = {}
        for line in result.stdout.splitlines():
            binary, _, finding = line.partition(": ")
            printed.setdefault(binary, []).append(finding)
        for binary, finding in EXPECTED.items():
            with self.subTest(binary):
                if finding is None:
                    self.assertNotIn(binary, printed)
                else:
                    self.assertEqual(len(printed.get(binary, [])), 1, result.stdout)
                    self.assertTrue(printed[binary][0].startswith(finding), printed[binary][0])
        self.assertEqual(set(printed) - set(EXPECTED), set(), result.stdout)

    def test_a_dll_not_checked_beside_its_user_is_not_known(self):
        result = check(os.path.join(FIXTURES, "import_fixture_library_user.exe"))
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stdout.startswith(
            "import_fixture_library_user.exe: import_fixture_library.dll fixture_library_value: not known"),
            result.stdout)

    def test_old_functions_alone_pass(self):
        result = check(os.path.join(FIXTURES, "import_fixture_old.exe"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.count("\n"), 1)  # the summary line only


if __name__ == "__main__":
    FIXTURES = sys.argv[1]
    CHECK = sys.argv[2:]
    unittest.main(argv=[sys.argv[0], "-v"])
