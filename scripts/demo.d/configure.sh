# configure: the JVM settings dialog of the installed tree, operated from a
# test process, stores settings that change the command line with which the
# installed pellam starts the test IDE; and its dialog template is the one
# the launcher's users see.
configure_tests="$root/win32/tests/settings/configure_win32_tests.exe"
configure_win_path() { echo "Z:$1" | tr / '\\'; }
configure_run_tests() {
    [ -f "$configure_tests" ] || { echo "demo: $configure_tests not built" >&2; return 1; }
    PELLAM_BUILD_DIR="$root/win32" \
        PELLAM_TEST_CONFIGURE_EXE="$(configure_win_path "$win/bin/configure.exe")" \
        PELLAM_TEST_PELLAM_EXE="$(configure_win_path "$win/bin/pellam.exe")" \
        wine_run "$configure_tests" --gtest_color=no --gtest_filter="$1" >"$scratch/configure-$2.txt" 2>&1 &&
        grep -q '^\[  PASSED  \]' "$scratch/configure-$2.txt"
}
configure_to_pellam() { configure_run_tests 'ConfigureWithPellam.*' pellam; }
step "configure's settings reach pellam's IDE command line" configure_to_pellam

configure_dialog() {
    configure_run_tests 'ConfigureResource.*:ConfigureDialog.StoredArguments*:ConfigureDialog.MemoryFieldRules' dialog
}
step "configure shows and stores the settings, refuses bad memory sizes" configure_dialog
