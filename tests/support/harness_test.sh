#!/bin/bash
# How a Windows test program that ends badly shows in a test run: each case
# runs harness_probe through wine-run as ctest does and looks for the line
# that names what happened.
set -u
probe="$1"
wine_run="$PELLAM_SOURCE_DIR/scripts/wine-run"
failures=0

# case name, PELLAM_PROBE, the line expected on standard error
cases=(
    "ExitProcessInsideATest|exit|[  DIED    ] Probe.EndsBadly: harness_probe.exe ended with status 7 during this test"
    "CrashInsideATest|crash|[  DIED    ] Probe.EndsBadly: unhandled exception 0xc0000005"
    "HeldAtExit|hold|[  HELD    ] the tests are done, but the program did not exit within 500 ms; ended with status 0"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name mode expected <<<"$entry"
    err="$(PELLAM_PROBE="$mode" PELLAM_TEST_EXIT_GRACE_MS=500 PELLAM_WINE_STREAMS=relay \
        timeout 60 "$wine_run" "$probe" 2>&1 >/dev/null)"
    if grep -qF -- "$expected" <<<"$err"; then
        echo "ok: $name"
    else
        echo "FAILED: $name: expected \"$expected\" in:"
        sed 's/^/    /' <<<"$err"
        failures=$((failures + 1))
    fi
done
# A session whose display goes away under a running program: the program's
# failure is put down to it, and the next program gets a new session. In a
# tree of its own, so that the run's shared session is not the one broken.
scratch="$(mktemp -d)"
trap 'PELLAM_BUILD_DIR= "$wine_run" --build-dir "$scratch" --session-stop >/dev/null 2>&1; rm -rf "$scratch"' EXIT
touch "$scratch/CMakeCache.txt"
export -n PELLAM_BUILD_DIR
if ! "$wine_run" --build-dir "$scratch" --session-start; then
    echo "FAILED: BrokenSession: no session in $scratch"
    exit 1
fi
# shellcheck disable=SC1091
. "$scratch/wine/session.env"
(PELLAM_PROBE=window PELLAM_WINE_STREAMS=relay timeout 60 "$wine_run" --build-dir "$scratch" "$probe" \
    >/dev/null 2>"$scratch/broken.err") &
running=$!
sleep 3
kill "$XVFB_PID"
wait "$running"
"$wine_run" --build-dir "$scratch" "$probe" --gtest_filter=Probe.Passes >/dev/null 2>"$scratch/next.err"
next=$?
if grep -qF "ended with status" "$scratch/broken.err" && grep -qF "while its Wine session broke" "$scratch/broken.err" &&
    grep -qF "broke (" "$scratch/next.err" && grep -qF "starting a new one" "$scratch/next.err" && [ "$next" -eq 0 ]; then
    echo "ok: BrokenSession"
else
    echo "FAILED: BrokenSession (next program's status $next):"
    sed 's/^/    running: /' "$scratch/broken.err"
    sed 's/^/    next: /' "$scratch/next.err"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
