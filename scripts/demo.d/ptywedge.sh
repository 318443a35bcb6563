# ptywedge: a program run on a pseudo terminal with the environment the IDE
# asked for, its exit reported as a line; then a run the IDE stops.
# Sourced by demo.sh ($unix, $scratch, step).

ptywedge_run() {
    local out="$scratch/ptywedge-run.txt"
    "$unix/bin/ptywedge" 'PW_DEMO\rhello from the IDE\nPATH\a:/nowhere\e' 0 "$scratch" \
        /bin/sh -c 'echo "$PW_DEMO"; case "$PATH" in *:/nowhere) echo appended;; esac; test -t 1 && echo on a terminal; exit 3' \
        </dev/null 2>"$out" >/dev/null || return 1
    [ "$(cat "$out")" = "hello from the IDE
appended
on a terminal

 ----Pellam wedge: exit code for process is 3." ]
}
step "ptywedge runs a program on a terminal" ptywedge_run

ptywedge_stop() {
    local out="$scratch/ptywedge-stop.txt" hup="$scratch/ptywedge-hup.txt"
    rm -f "$hup"
    "$unix/bin/ptywedge" '' 0 "$scratch" /bin/sh -c \
        "trap 'echo hung up > \"$hup\"; exit 0' HUP; echo waiting; while :; do sleep 0.05; done" \
        </dev/null 2>"$out" >/dev/null &
    local first=$!
    local i
    for i in $(seq 100); do grep -q waiting "$out" 2>/dev/null && break; sleep 0.05; done
    # The IDE stops a run by ending the process it started.
    kill -KILL "$first"
    wait "$first" 2>/dev/null
    for i in $(seq 100); do [ -s "$hup" ] && break; sleep 0.05; done
    grep -q 'hung up' "$hup" 2>/dev/null && [ "$(cat "$out")" = "waiting" ]
}
step "ptywedge stops the program when the IDE ends it" ptywedge_stop
