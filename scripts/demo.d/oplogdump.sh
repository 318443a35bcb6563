# oplogdump: an operation log printed as text, natively and under Wine, and a
# damaged log refused with a message.
oplog_sample="$(realpath "$(dirname "$0")/../tests/installer_formats/corpus/oplog/full.log")"
oplogdump_native() {
    "$unix/bin/oplogdump" "$oplog_sample" >"$scratch/oplog-unix.txt" 2>/dev/null &&
        grep -q '^6 IniEntryInserted phase=0/UndoOnUninstall state=Pending file="C:\\\\s.ini" section="386Enh" key="device" index=1$' \
            "$scratch/oplog-unix.txt" &&
        grep -q '^14 records$' "$scratch/oplog-unix.txt" &&
        cp "$scratch/oplog-unix.txt" "$shown/oplogdump.txt" && shows "$shown/oplogdump.txt"
}
step "oplogdump prints a log" oplogdump_native

oplogdump_wine() {
    wine_run "$win/bin/oplogdump.exe" "Z:$oplog_sample" >"$scratch/oplog-win.txt" 2>/dev/null &&
        tr -d '\r' <"$scratch/oplog-win.txt" | cmp -s - "$scratch/oplog-unix.txt"
}
step "oplogdump under Wine reads the same log alike" oplogdump_wine

oplogdump_damaged() {
    head -c 100 "$oplog_sample" >"$scratch/cvlog3.cut"
    "$unix/bin/oplogdump" "$scratch/cvlog3.cut" >/dev/null 2>"$scratch/oplog-cut.txt"
    [ $? -eq 1 ] && grep -q 'Log file contains bad data: record 5 at offset 93' "$scratch/oplog-cut.txt"
}
step "oplogdump refuses a damaged log" oplogdump_damaged
