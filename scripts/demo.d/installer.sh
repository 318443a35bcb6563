# The installer: Pellam's own distribution disks made by cvauthor (what is on
# them, the install script as scriptdump prints it), then the round trip as
# a user sees it under Wine: setup.exe installs Pellam, the installed
# launcher starts the test IDE, the uninstaller removes Pellam again, and
# the machine's snapshots before and after say what was left behind. The
# dialogs are answered by installer_demo_driver (tests/installer_e2e/),
# which names each window worth a look; a screenshot is taken there.
distribution="$root/win32/distribution/disks"
stage="$root/win32/distribution/stage"
driver="$root/win32/tests/installer_e2e/installer_demo_driver.exe"
prefix_c="$root/win32/wine/prefix/drive_c"
installation='C:\Program Files\Pellam'

installer_disks() {
    cmake --build "$root/win32" --target distribution >"$scratch/distribution.txt" 2>&1 &&
        [ -f "$distribution/setup.exe" ] && [ -f "$distribution/install.inf" ] &&
        (cd "$distribution" && ls -l | awk 'NR > 1 {print $5, $9}') >"$shown/distribution-disks.txt" &&
        "$unix/bin/scriptdump" "$distribution/install.inf" >"$scratch/install-inf.txt" 2>&1 &&
        grep -q 'CopyFiles' "$scratch/install-inf.txt" &&
        grep -E "^(script|settings|events)" "$scratch/install-inf.txt" >"$shown/install-inf.txt" &&
        shows "$shown/distribution-disks.txt" && shows "$shown/install-inf.txt"
}
step "Pellam's distribution disks and their install script" installer_disks

# Copying Pellam takes well under a second, too short to be seen. The round
# trip installs the same project authored again with the script's copy
# pacing (the least time one file's copy takes) raised; the scripts differ
# in that one setting, as the comparison of the two shows.
paced="$scratch/paced-disks"
installer_paced_disks() {
    sed 's/^\[settings\]$/[settings]\ncopy-pacing = 700/' "$stage/pellam.cvp" >"$stage/pellam-paced.cvp" &&
        wine_run "$root/win32/companions/authoring/cvauthor.exe" "Z:$stage/pellam-paced.cvp" "Z:$paced" \
            >"$scratch/paced-author.txt" 2>&1 &&
        "$unix/bin/scriptdump" "$paced/install.inf" >"$scratch/paced-inf.txt" 2>&1 || return 1
    diff "$scratch/install-inf.txt" "$scratch/paced-inf.txt" >"$shown/paced-script-difference.txt"
    # Exactly one line apart: the pacing.
    [ "$(grep -c '^[<>]' "$shown/paced-script-difference.txt")" -eq 2 ] &&
        grep -q '^>.*700' "$shown/paced-script-difference.txt" &&
        shows "$shown/paced-script-difference.txt"
}
step "the same disks with the copy paced to 700 ms a file, to be seen mid-copy" installer_paced_disks

# Runs the driver with its report in LOG; at each window it names, takes
# the screenshot <demo>/installer-NAME.png and lets it go on.
installer_drive() {
    local log="$1" pauses="$scratch/pauses" seen=0 name running pid; shift
    mkdir -p "$pauses"
    shows "$log"
    wine_run "$driver" "$@" --pause-dir "$pauses" >"$log" 2>&1 &
    pid=$!
    while :; do
        running=1
        kill -0 "$pid" 2>/dev/null || running=0
        while IFS= read -r name; do
            seen=$((seen + 1))
            sleep 0.5 # drawn
            wine_run --screenshot "$shown/installer-$name.png" >/dev/null 2>&1 && shows "$shown/installer-$name.png"
            touch "$pauses/$name.done"
        done < <(tr -d '\r' <"$log" | sed -n 's/^showing: //p' | tail -n +$((seen + 1)))
        [ $running -eq 1 ] || break
        sleep 0.1
    done
    wait "$pid"
}

# The machine as the round trip begins. The deferred-move helper that an
# earlier installation left in the Windows directory goes first, as in the
# tests: this one puts it there again, and it stays by design.
installer_before() {
    [ -f "$driver" ] || { echo "demo: $driver not built" >&2; return 1; }
    wine_run --session-start >/dev/null 2>&1 || return 1
    if [ -f "$prefix_c/Program Files/Pellam/cvmain.exe" ]; then
        echo "    an earlier run's installation in $installation: uninstalled first"
        installer_drive "$scratch/earlier-uninstall.txt" uninstall "$installation" || return 1
    fi
    rm -f "$prefix_c/windows/cvmove.exe"
    wine_run "$driver" snapshot "$shown/snapshot-before.txt" >"$scratch/snapshot.txt" 2>&1 &&
        tr -d '\r' <"$scratch/snapshot.txt" | sed 's/^/    /'
}
step "the machine before the round trip (snapshot-before.txt)" installer_before

installed=0
installer_install() {
    installer_drive "$shown/install.txt" install "$paced" && installed=1 &&
        wine_run "$driver" snapshot "$shown/snapshot-installed.txt" >/dev/null 2>&1 &&
        wine_run "$driver" compare "$shown/snapshot-before.txt" "$shown/snapshot-installed.txt" \
            >"$shown/install-changes.txt" 2>&1 &&
        shows "$shown/install-changes.txt"
}
step "setup.exe installs Pellam, its dialogs answered by the driver (welcome, copy)" installer_install

installer_launcher() {
    [ $installed -eq 1 ] || return 1
    installer_drive "$shown/launcher.txt" start "$installation" --java "$root/win32/fakejdk/bin/java.exe" \
        --record "$shown/ide-record.txt"
}
step "the installed bin\\pellam.exe starts the test IDE in the installation, and shuts it down" installer_launcher

installer_uninstall() {
    [ -f "$prefix_c/Program Files/Pellam/cvmain.exe" ] || return 1
    installer_drive "$shown/uninstall.txt" uninstall "$installation"
}
step "the uninstaller removes Pellam through the drive's root and cvmove.exe" installer_uninstall

installer_left_behind() {
    [ -f "$shown/snapshot-before.txt" ] || return 1
    wine_run "$driver" snapshot "$shown/snapshot-after.txt" >/dev/null 2>&1 &&
        wine_run "$driver" compare "$shown/snapshot-before.txt" "$shown/snapshot-after.txt" --left-behind \
            >"$shown/left-behind.txt" 2>&1
    local status=$?
    shows "$shown/left-behind.txt"
    return $status
}
step "what the round trip left behind: nothing but what stays by design" installer_left_behind

# What stays by design goes again, as the tests take it away at their end:
# the tests that later run in this tree's prefix begin without it.
installer_tidy() {
    rm -f "$prefix_c/windows/cvmove.exe" "$prefix_c/windows/Fonts/trv10.ttf" &&
        wine_run "$prefix_c/windows/system32/reg.exe" delete \
            'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'TRV10 (TrueType)' /f >/dev/null 2>&1
    [ ! -f "$prefix_c/windows/cvmove.exe" ] && [ ! -f "$prefix_c/windows/Fonts/trv10.ttf" ]
}
step "the shared helper and the diagram font taken out of the prefix again, for the tests" installer_tidy
