#!/bin/sh
# Directory links for the removal tests, made from Linux in the prefix's
# drive C: (Wine makes none itself; it shows a Unix symbolic link as a
# directory with the reparse-point attribute, as Windows shows a junction).
# For each name: C:\pellam-links\NAME\installed\shared -> ..\others, and the
# other files C:\pellam-links\NAME\others\keep.txt and others\sub\deep.txt.
#
#   directory_links.sh setup|cleanup WINE_PREFIX NAME...
set -eu
action="$1" prefix="$2"
shift 2
base="$prefix/drive_c/pellam-links"
case "$action" in
setup)
    for name in "$@"; do
        rm -rf "$base/$name"
        mkdir -p "$base/$name/installed" "$base/$name/others/sub"
        printf 'the user'"'"'s own' >"$base/$name/others/keep.txt"
        printf 'deep inside' >"$base/$name/others/sub/deep.txt"
        ln -s ../others "$base/$name/installed/shared"
    done
    ;;
cleanup)
    rm -rf "$base"
    ;;
esac
