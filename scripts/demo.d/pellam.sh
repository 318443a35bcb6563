# pellam: the installed launcher under Wine, driven from a test process with
# the test IDE as its java.exe: it starts the IDE with the command its report
# shows, hands later requests (and simultaneous starts) to the one running
# IDE, and shows a dead JVM's output with its exit value.
pellam_tests="$root/win32/tests/launcher/pellam_tests.exe"
pellam_run_tests() {
    [ -f "$pellam_tests" ] || { echo "demo: $pellam_tests not built" >&2; return 1; }
    PELLAM_BUILD_DIR="$root/win32" \
        PELLAM_TEST_PELLAM_EXE="$(echo "Z:$win/bin/pellam.exe" | tr / '\\')" \
        wine_run "$pellam_tests" --gtest_color=no --gtest_filter="$1" >"$scratch/pellam-$2.txt" 2>&1 &&
        grep -q '^\[  PASSED  \]' "$scratch/pellam-$2.txt"
}
pellam_starts_ide() { pellam_run_tests 'Pellam.StartsTheIde*:Pellam.AnIdeThatEndsWithZero*' start; }
step "pellam starts the test IDE with the command its report shows, and ends with it" pellam_starts_ide

pellam_hand_off() { pellam_run_tests 'Pellam.LaterLaunchers*:Pellam.LaunchersStartedAtOnce*' handoff; }
step "pellam hands later and simultaneous starts to the one running IDE" pellam_hand_off

pellam_monitor() { pellam_run_tests 'Pellam.AJavaThatDies*:Pellam.TheCloseDialog*' monitor; }
step "pellam shows a dead JVM's output and exit value; the close dialog asks first" pellam_monitor
