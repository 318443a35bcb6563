#!/bin/sh
# A tiny drive for the copy tests that fill a disk: a 256 KB tmpfs mounted
# in the build tree and given to the Wine prefix as drive T:. The letter and
# the size can be given (the installer's floppy: a, 1440k; Wine takes A: and
# B: for removable drives; a terabyte drive: u, 1t, which takes no memory
# until it is written).
#
#   small_drive.sh setup|cleanup MOUNT_POINT WINE_PREFIX [LETTER [SIZE]]
#
# Where mounting is not allowed, setup says so and leaves the drive out; the
# tests that need it skip.
set -u
action="$1" mount_point="$2" prefix="$3" letter="${4:-t}" size="${5:-256k}"
link="$prefix/dosdevices/$letter:"
case "$action" in
setup)
    mkdir -p "$mount_point" "$prefix/dosdevices"
    mountpoint -q "$mount_point" || mount -t tmpfs -o "size=$size" tmpfs "$mount_point" 2>/dev/null || {
        echo "small_drive: cannot mount a tmpfs here; the tests of drive $letter: skip"
        exit 0
    }
    rm -f "$link"
    ln -s "$mount_point" "$link"
    ;;
cleanup)
    rm -f "$link"
    if mountpoint -q "$mount_point"; then umount "$mount_point"; fi
    ;;
esac
exit 0
