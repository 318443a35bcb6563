#!/bin/sh
# A tiny drive for the copy tests that fill a disk: a 256 KB tmpfs mounted
# in the build tree and given to the Wine prefix as drive T:.
#
#   small_drive.sh setup|cleanup MOUNT_POINT WINE_PREFIX
#
# Where mounting is not allowed, setup says so and leaves the drive out; the
# tests that need it skip.
set -u
action="$1" mount_point="$2" prefix="$3"
link="$prefix/dosdevices/t:"
case "$action" in
setup)
    mkdir -p "$mount_point" "$prefix/dosdevices"
    mountpoint -q "$mount_point" || mount -t tmpfs -o size=256k tmpfs "$mount_point" 2>/dev/null || {
        echo "small_drive: cannot mount a tmpfs here; the full-drive tests skip"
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
