#!/bin/bash
# The main job: run what is installed, end to end, and say what happened.
# Each step prints one line; the script fails when a step fails.
set -u
root="${1:?build root}"
win="$root/install/win32"
unix="$root/install/unix"
wine_run() { "$(dirname "$0")/wine-run" --build-dir "$root/win32" "$@"; }
failures=0
step() {
    local name="$1"; shift
    if "$@"; then echo "demo: $name: ok"; else echo "demo: $name: FAILED"; failures=$((failures + 1)); fi
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The test IDE on the JVM: start it, hand it a request, end it with "exit".
ide_on_jvm() {
    TESTIDE_RECORD="$scratch/jvm.txt" java -cp "$unix/lib/pellam.jar" Vantor -i <<<$'open2:j12:/tmp/Foo.java\nexit' >/dev/null &&
        grep -q '^request open2:j12:/tmp/Foo.java$' "$scratch/jvm.txt"
}
step "test IDE on the JVM" ide_on_jvm

# The same under Wine.
ide_under_wine() {
    TESTIDE_RECORD="Z:$scratch/wine.txt" WINEDEBUG=-all \
        wine_run "$win/testjdk/bin/java.exe" -i <<<$'raise:\nexit' >/dev/null &&
        grep -q '^request raise:' "$scratch/wine.txt"
}
step "test IDE under Wine" ide_under_wine

for extra in "$(dirname "$0")"/demo.d/*.sh; do
    [ -f "$extra" ] || continue
    # shellcheck disable=SC1090
    . "$extra"
done

wine_run --session-stop
[ $failures -eq 0 ]
