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

# The monitor window as the user sees it after a start in which java died:
# the start-up report and the JVM's output above, its error output below.
# The installed pellam, with the test IDE as the java.exe of its home.
pellam_monitor_screenshot() {
    local home="$scratch/pellam-home" shot="$shown/pellam-monitor.png" window="" i
    mkdir -p "$home/jdk/bin" && cp "$win/testjdk/bin/java.exe" "$home/jdk/bin/" || return 1
    wine_run --session-start >/dev/null 2>&1 || return 1
    local display
    display="$(sed -n 's/^DISPLAY=//p' "$root/win32/wine/session.env")"
    PELLAM_HOME="$(echo "Z:$home" | tr / '\\')" TESTIDE_BEHAVIOUR=exit=1 \
        TESTIDE_STDOUT='Pellam 4.2 starting\nLoading project settings\n' \
        TESTIDE_STDERR='Exception in thread "main" java.lang.NoClassDefFoundError: Vantor\n' \
        wine_run "$win/bin/pellam.exe" >/dev/null 2>&1 &
    local launcher=$!
    for i in $(seq 1 100); do
        window="$(DISPLAY="$display" xdotool search --onlyvisible --name '^Pellam Control Shell$' 2>/dev/null | head -n1)"
        [ -n "$window" ] && break
        sleep 0.1
    done
    # The exit report comes with the monitor's next timer tick.
    [ -n "$window" ] && sleep 1.5 && import -display "$display" -window "$window" "$shot"
    local taken=$?
    # After java has died, closing the monitor ends pellam at once; Wine's
    # taskkill closes a program's windows, and with /f ends it.
    local taskkill="$root/win32/wine/prefix/drive_c/windows/system32/taskkill.exe"
    wine_run "$taskkill" /im pellam.exe >/dev/null 2>&1
    for i in $(seq 1 50); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$launcher" 2>/dev/null && wine_run "$taskkill" /f /im pellam.exe >/dev/null 2>&1
    wait "$launcher" 2>/dev/null
    shows "$shot"
    [ -n "$window" ] && [ $taken -eq 0 ]
}
step "pellam: the monitor window after java died" pellam_monitor_screenshot
