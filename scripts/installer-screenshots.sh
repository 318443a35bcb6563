#!/bin/sh
# Takes the installer's screenshots in docs/ from a built Windows tree: the
# install screen, a message box, the string prompt (English and German) and
# the progress window mid-copy and a user dialog, each shown by the test host ui_host.
#
#   scripts/installer-screenshots.sh [build/win32]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/win32}
host="$build/tests/installer_ui/ui_host.exe"
languages="$(winepath -w "$build/languages" 2>/dev/null || echo "Z:$(pwd)/$build/languages" | tr / '\\')"
[ -f "$host" ] || { echo "installer-screenshots: build $host first" >&2; exit 1; }

scripts/wine-run --build-dir "$build" --session-start
trap 'scripts/wine-run --build-dir "$build" --session-stop' EXIT

# shot NAME [trim] ARGS...: the whole display, or trimmed to the dialog.
shot() {
    name=$1
    shift
    trim=""
    if [ "$1" = trim ]; then trim=1; shift; fi
    scripts/wine-run --build-dir "$build" "$host" "$@" > /dev/null 2>&1 &
    pid=$!
    sleep 3
    scripts/wine-run --build-dir "$build" --screenshot "docs/$name.png"
    [ -z "$trim" ] || convert "docs/$name.png" -trim +repage "docs/$name.png"
    pkill -f 'ui_host\.exe' 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    sleep 1
}

shot installer-screen --language "$languages" --english screen --demo-titles
shot installer-message-box trim --language "$languages" --english box --set 1 --icon 48 --caption "Pellam Setup" \
    --message "The file C:\\Pellam\\bin\\pellam.exe is in use. Close the program that uses it and choose Retry."
shot installer-prompt trim --language "$languages" --english prompt 1 "C:\\Pellam"
shot installer-progress trim --language "$languages" --english progress 200 120
shot installer-user-dialog trim --language "$languages" --english userdialog
shot installer-prompt-german trim --language "$languages" prompt 1 "C:\\Pellam"
echo "installer-screenshots: docs/installer-*.png"
