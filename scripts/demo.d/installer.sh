# The installer: Pellam's own distribution disks made by cvauthor (what is on
# them, the install script as scriptdump prints it), and the installer
# starting from them under Wine, with its welcome page over the install
# screen.
distribution="$root/win32/distribution/disks"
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

installer_welcome() {
    wine_run --session-start >/dev/null 2>&1 || return 1
    wine_run "$distribution/setup.exe" >/dev/null 2>&1 &
    local started=$! shown_ok=1
    sleep 10
    wine_run --screenshot "$shown/installer-welcome.png" >/dev/null 2>&1 || shown_ok=0
    pkill -f 'cvmain\.exe' 2>/dev/null
    pkill -f 'setup\.exe' 2>/dev/null
    wait "$started" 2>/dev/null
    [ $shown_ok -eq 1 ] && shows "$shown/installer-welcome.png"
}
step "setup.exe starts the installer: welcome page over the install screen" installer_welcome
