#!/bin/sh
# Checks the Debian packages the build needs; installs them when run as root.
# "deps.sh deb": those that building the Debian packages needs instead (the
# Build-Depends of debian/control, dpkg-buildpackage and lintian).
set -e
need=""
optional=""
if [ "$1" = deb ]; then
    # The Build-Depends field, one name a line: versions and alternatives
    # dropped; debhelper-compat (= N) is provided by debhelper.
    build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' debian/control |
        sed '1s/^Build-Depends://; 1!{/^[^ ]/d}' | tr ',' '\n' |
        sed 's/([^)]*)//g; s/|.*//; s/\[[^]]*\]//g; s/^[[:space:]]*//; s/[[:space:]]*$//; /^$/d' |
        sed 's/^debhelper-compat$/debhelper/')
    for pkg in dpkg-dev lintian $build_depends; do
        dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
    done
else
    # xboard and xvfb: the install test plays one headless XBoard game.
    for pkg in cmake g++ make python3 libgtest-dev libgdbm-dev xboard xvfb; do
        dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
    done
    # clang and llvm (llvm-profdata): the optimised build is then
    # profile-guided; without them it uses g++.
    for pkg in clang llvm; do
        dpkg -s "$pkg" >/dev/null 2>&1 || optional="$optional $pkg"
    done
fi
[ -z "$need$optional" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "Installing:$need$optional"
    # Only a missing required package is an error.
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $need $optional || [ -z "$need" ]
elif [ -n "$need" ]; then
    echo "Missing packages:$need$optional"
    echo "Run: sudo apt-get update && sudo apt-get install -y$need$optional"
    exit 1
fi
