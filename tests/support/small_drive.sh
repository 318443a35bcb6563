#!/bin/sh
# A drive of its own for the tests that fill a disk or need a given size: a
# 256 KB tmpfs mounted in the build tree and given to the Wine prefix as
# drive T:. The letter and the size can be given (the installer's floppy:
# a, 1440k; Wine takes A: and B: for removable drives; a terabyte drive:
# u, 1t, which takes no memory until it is written).
#
#   small_drive.sh setup|cleanup MOUNT_POINT WINE_PREFIX [LETTER [SIZE]]
#
# Where mounting is not allowed, setup fails (and so do the tests that need
# the drive), unless the run says it does without the drive:
# PELLAM_WITHOUT_SMALL_DRIVE=1 (the README's testing section); then setup
# says so and the tests that need it skip.
set -u
action="$1" mount_point="$2" prefix="$3" letter="${4:-t}" size="${5:-256k}"
link="$prefix/dosdevices/$letter:"
case "$action" in
setup)
    mkdir -p "$mount_point" "$prefix/dosdevices"
    mountpoint -q "$mount_point" || mount -t tmpfs -o "size=$size" tmpfs "$mount_point" 2>/dev/null || {
        if [ "${PELLAM_WITHOUT_SMALL_DRIVE:-}" = 1 ]; then
            echo "small_drive: cannot mount a tmpfs here; PELLAM_WITHOUT_SMALL_DRIVE=1: the tests of drive $letter: skip"
            exit 0
        fi
        echo "small_drive: cannot mount a tmpfs at $mount_point (mounting needs root or a user namespace);" \
             "the tests of drive $letter: fail. PELLAM_WITHOUT_SMALL_DRIVE=1 runs without the drive." >&2
        exit 1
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
