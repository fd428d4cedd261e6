#!/bin/sh
# Checks the Debian packages the build needs; installs them when run as root.
set -e
need=""
# xboard and xvfb: the install test plays one headless XBoard game.
for pkg in cmake g++ make python3 libgtest-dev libgdbm-dev xboard xvfb; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
done
[ -z "$need" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "Installing:$need"
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $need
else
    echo "Missing packages:$need"
    echo "Run: sudo apt-get update && sudo apt-get install -y$need"
    exit 1
fi
