#!/bin/bash
# Runs every benchmark once; each prints its own ratios against a peer
# measured in the same run.
set -u
root="${1:?build root}"
here="$(dirname "$0")"
status=0
run() { echo "== $*"; "$@" || status=1; }

run "$root/unix/bench/ptywedge/ptywedge_bench"
run "$root/unix/bench/media/media_bench"
export PELLAM_BUILD_DIR="$root/win32"
"$here/wine-run" --build-dir "$root/win32" --session-start
run "$here/wine-run" --build-dir "$root/win32" "$root/win32/wedge/bench/wedge_bench.exe"
run "$here/wine-run" --build-dir "$root/win32" "$root/win32/bench/launcher/launcher_bench.exe"
run "$here/wine-run" --build-dir "$root/win32" "$root/win32/wedge/bench/wedgec_bench.exe"
run "$here/wine-run" --build-dir "$root/win32" "$root/win32/bench/copy/copy_bench.exe"
run "$here/wine-run" --build-dir "$root/win32" "$root/win32/bench/installer/install_bench.exe"
run "$here/wine-run" --build-dir "$root/win32" "$root/win32/bench/installer/reinstall_bench.exe"
run "$here/wine-run" --build-dir "$root/win32" "$root/win32/bench/installer/uninstall_bench.exe"
"$here/wine-run" --build-dir "$root/win32" --session-stop
exit $status
