# winbridge.dll from the installation, loaded and called as the IDE's JVM
# would (the probe brings its own JNI environment and fails on a leaked
# string). Sourced by demo.sh.

winbridge_call() {
    local probe="$root/win32/tests/winbridge/winbridge_probe.exe"
    [ -f "$probe" ] || { echo "demo: winbridge: $probe not built" >&2; return 1; }
    wine_run "$probe" "Z:$win/bin/winbridge.dll" "$@" 2>/dev/null
}

# A value longer than the first 270-byte query, from the process environment.
winbridge_env() {
    local value
    value="$(printf 'v%.0s' $(seq 1 400))"
    [ "$(PELLAM_DEMO_VARIABLE="$value" winbridge_call env PELLAM_DEMO_VARIABLE)" = "$value" ] &&
        [ "$(winbridge_call env PELLAM_DEMO_UNSET)" = "null" ]
}
step "winbridge: environment variable" winbridge_env

# A registry value, and the report for a key that does not exist.
winbridge_registry() {
    local product missing
    product="$(winbridge_call reg 0x80000002 'Software\Microsoft\Windows NT\CurrentVersion' ProductName)" &&
        missing="$(winbridge_call reg 0x80000001 'Software\PellamDemo\Missing' Value)" || return 1
    [[ "$product" == oWindows* || "$product" == oMicrosoft* ]] &&
        [[ "$missing" == "XError opening registry key HKEY_CURRENT_USER Software\\PellamDemo\\Missing."$'\n'"Error no 2 \""* ]]
}
step "winbridge: registry value and error report" winbridge_registry
