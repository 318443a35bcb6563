# xlauncher from the installation on an X server of its own: the IDE (the test
# IDE on the JVM) starts, a second start hands over its request, and closing
# the launcher's window ends the IDE. Sourced by demo.sh.

xl_display=""
xl_xvfb=""

# Speaks to the X server as a window manager or a test would: who owns the
# launcher's selection, and the close request of the window protocol.
xl_x() {
    DISPLAY="$xl_display" python3 - "$@" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(2)
owner = x.XGetSelectionOwner(d, x.XInternAtom(d, b"_PELLAM_ACTIVE", 0))
if sys.argv[1] == "owner":
    sys.exit(0 if owner else 1)
if not owner:
    sys.exit(1)
e = ClientMessage(type=33, window=owner, message_type=x.XInternAtom(d, b"WM_PROTOCOLS", 0), format=32)
e.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, owner, 0, 0, ctypes.byref(e))
x.XSync(d, 0)
PY
}

xl_wait_for() {  # file text [tenths of a second]
    local i
    for ((i = 0; i < ${3:-100}; i++)); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

xl_start_display() {
    Xvfb -displayfd 1 -nolisten tcp >"$scratch/xl-display" 2>/dev/null &
    xl_xvfb=$!
    local i
    for ((i = 0; i < 100; i++)); do
        [ -s "$scratch/xl-display" ] && break
        sleep 0.1
    done
    [ -s "$scratch/xl-display" ] || return 1
    xl_display=":$(head -n1 "$scratch/xl-display")"
}

xl_hand_over() {
    local rec="$scratch/xl-record.txt" other="$scratch/xl other dir"
    mkdir -p "$other"
    xl_start_display || return 1
    # The installation's lib directory holds pellam.jar, which is all the IDE needs.
    DISPLAY="$xl_display" TESTIDE_RECORD="$rec" PELLAM_HOME="$unix/lib" "$unix/bin/xlauncher" -g j -l 12 /src/Demo.java || return 1
    xl_wait_for "$rec" "request open2:j12:/src/Demo.java" || return 1
    (cd "$other" && DISPLAY="$xl_display" "$unix/bin/xlauncher" ./Other.java) || return 1
    (cd "$other" && DISPLAY="$xl_display" "$unix/bin/xlauncher") || return 1
    xl_wait_for "$rec" "request open2: -1:$other/./Other.java" && xl_wait_for "$rec" "request raise:" &&
        [ "$(grep -c '^started$' "$rec")" = 1 ]
}

xl_close_window() {
    local rec="$scratch/xl-record.txt" i
    xl_x close || return 1
    xl_wait_for "$rec" "exit 0" || return 1
    for ((i = 0; i < 50; i++)); do
        xl_x owner || return 0
        sleep 0.1
    done
    return 1
}

step "xlauncher: start the IDE, hand a second start's request to it" xl_hand_over
step "xlauncher: closing the window ends the IDE and the launcher" xl_close_window
# The server's end also ends a launcher left behind by a failed step.
if [ -n "$xl_xvfb" ]; then kill "$xl_xvfb" 2>/dev/null; fi
