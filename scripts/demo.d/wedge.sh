# wedge.exe and wedge2.exe from the installation, run through the IDE
# stand-in (a Win32 process that starts wedge with its own three pipes and
# prints the one stream the IDE reads). Sourced by demo.sh.

# One Wine session for all steps: the stop step needs the target to outlive
# the stand-in's own wine-run (demo.sh closes the session at its end).
wine_run --session-start >/dev/null 2>&1

wedge_ide() { wine_run "$win/companions/wedgeide.exe" "$@" 2>/dev/null; }
wedge_front="Z:$(echo "$win/bin/wedge.exe" | tr / '\\')"
wedge_target="Z:$(echo "$win/companions/wedgetarget.exe" | tr / '\\')"
wedge_cwd="Z:$(echo "$scratch" | tr / '\\')"

# A pipe-mode run: the environment block reaches the target, the target's
# output comes first, the exit line last.
wedge_pipe_run() {
    local got want
    got="$(wedge_ide --wedge "$wedge_front" \
        --line "DEMO_VAR\\rhello from the block\\e 0 \"$wedge_cwd\" \"$wedge_target\" env:DEMO_VAR exit:3"; echo .)"
    printf '%s' "${got%.}" >"$shown/wedge-pipe-stream.txt"
    shows "$shown/wedge-pipe-stream.txt"
    want=$'\nenv DEMO_VAR=<hello from the block>\n\n ----Pellam wedge2: exit code for process is 3.\n.'
    [ "$got" = "$want" ] || { printf 'demo: wedge: got %q\n' "$got" >&2; return 1; }
}
step "wedge: pipe-mode run with the environment block and exit code" wedge_pipe_run

# A command that is not found, with the IDE's two-line hint.
wedge_not_found() {
    local got
    got="$(wedge_ide --wedge "$wedge_front" \
        --line "NOT_FOUND_MESSAGE\\iInstall the JDK\\\\nand set PATH.\\e 0 \"$wedge_cwd\" nosuchjava"; echo .)"
    printf '%s' "${got%.}" >"$shown/wedge-not-found-stream.txt"
    shows "$shown/wedge-not-found-stream.txt"
    [[ "$got" == *' ----Pellam wedge2 error: command "nosuchjava" not found.'* ]] &&
        [[ "$got" == *$'\n ----   \n ----   Install the JDK\n ----   and set PATH.\n.' ]]
}
step "wedge: command not found, with the hint" wedge_not_found

# The IDE goes away while the target waits for input: close request, then
# Ctrl+C, then harder means; the target is gone at the end.
wedge_ide_gone() {
    local record="$scratch/wedge-stop.txt" i
    rm -f "$record"
    wedge_ide --wedge "$wedge_front" --leave-on waiting \
        --line "\\e 1 \"$wedge_cwd\" \"$wedge_target\" \"record:$wedge_cwd\\wedge-stop.txt\" ctrl-c:ignore window:ignore-close out:waiting read hang" \
        >/dev/null || return 1
    for i in $(seq 1 100); do
        grep -q '^ctrl-c$' "$record" 2>/dev/null && break
        sleep 0.1
    done
    # What the target went through, as it recorded it.
    cp "$record" "$shown/wedge-stopped-target.txt" 2>/dev/null && shows "$shown/wedge-stopped-target.txt"
    grep -q '^wm_close$' "$record" && grep -q '^ctrl-c$' "$record"
}
step "wedge: IDE gone, target stopped in steps" wedge_ide_gone

# Windows 98: copies of both stages with a consistent name, which Wine runs
# as Windows 98; the target's output goes through wedge2's relay thread.
wedge_win98() {
    local versions="$root/win32/wine/versions/win98" got
    wine_run --version win98 "$win/bin/wedge.exe" >/dev/null 2>&1
    wine_run --version win98 "$win/bin/wedge2.exe" >/dev/null 2>&1
    [ -f "$versions/win98_wedge2.exe" ] || return 1
    got="$(wedge_ide --wedge "Z:$(echo "$versions/win98_wedge.exe" | tr / '\\')" \
        --line "\\e 128 \"$wedge_cwd\" \"$wedge_target\" out:relayed exit:0"; echo .)"
    printf '%s' "${got%.}" >"$shown/wedge-win98-stream.txt"
    shows "$shown/wedge-win98-stream.txt"
    [[ "$got" == *'platform id is 1.'* ]] && [[ "$got" == *$'\nrelayed\n'* ]] &&
        [[ "$got" == *$'\n ----Pellam wedge2: exit code for process is 0.\n.' ]]
}
step "wedge: Windows 98 relay" wedge_win98
