#!/bin/sh
# Installs every package the build, the tests and the benchmarks need on Debian 12.
# Idempotent: returns at once when everything is already present.
set -eu

PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev \
 libx11-dev xvfb x11-utils imagemagick openjdk-17-jdk-headless \
 g++-mingw-w64-i686 libz-mingw-w64-dev zlib1g-dev wine wine32:i386 python3 fonts-wine xdotool psmisc \
 wine32-tools:i386 gcc-multilib g++-multilib \
 nsis"
# nsis: makensis, for the NSIS installer the install benchmark measures cvmain
# against; nothing of the product needs it.

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
