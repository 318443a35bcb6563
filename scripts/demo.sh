#!/bin/bash
# The main job: run what is installed, end to end, and say what happened.
# Each step prints one line, followed by what it lets the reader see (a
# stream as the IDE receives it, a screenshot's file); everything shown is
# also kept in <build root>/demo. The script fails when a step fails.
set -u
root="${1:?build root}"
win="$root/install/win32"
unix="$root/install/unix"
shown="$root/demo"
wine_run() { "$(dirname "$0")/wine-run" --build-dir "$root/win32" "$@"; }
failures=0
shown_files=()
# A step calls this for each file of $shown to show under its result line.
shows() { shown_files+=("$1"); }
step() {
    local name="$1" file; shift
    shown_files=()
    if "$@"; then echo "demo: $name: ok"; else echo "demo: $name: FAILED"; failures=$((failures + 1)); fi
    for file in "${shown_files[@]}"; do
        [ -s "$file" ] || continue
        case "$file" in
            *.png) echo "    screenshot $(identify -format '%wx%h' "$file" 2>/dev/null): $file" ;;
            *) echo "    $(basename "$file"):"; tr -d '\r' <"$file" | sed 's/^/    | /' ;;
        esac
    done
}
rm -rf "$shown"
mkdir -p "$shown"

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
echo "demo: what the steps showed is kept in $shown"
[ $failures -eq 0 ]
