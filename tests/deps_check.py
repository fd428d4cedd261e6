#!/usr/bin/env python3
"""Checks tools/deps.sh against a machine where nothing is installed.

Usage: deps_check.py SOURCE_DIR

Fake dpkg, id and apt-get stand in for the system's: as a user the script
must name the missing packages and the apt-get line, as root install them;
with everything installed it says nothing. Both modes: the build's packages
and, with "deb", those that building the Debian packages needs.
"""
import os
import stat
import subprocess
import sys
import tempfile

DEB_NEEDS = "dpkg-dev lintian debhelper clang llvm cmake python3 libgdbm-dev libgtest-dev"
BUILD_NEEDS = "cmake g++ make python3 libgtest-dev libgdbm-dev xboard xvfb clang llvm"


def fake(bin_dir, name, body):
    path = os.path.join(bin_dir, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def run(source, mode, uid, installed):
    with tempfile.TemporaryDirectory(prefix="kolvo-deps-") as tmp:
        log = os.path.join(tmp, "apt.log")
        fake(tmp, "dpkg", "exit %d" % (0 if installed else 1))
        fake(tmp, "id", "echo %d" % uid)
        fake(tmp, "apt-get", 'echo "$*" >> %s' % log)
        env = dict(os.environ, PATH=tmp + os.pathsep + os.environ["PATH"])
        args = ["sh", os.path.join(source, "tools", "deps.sh")] + ([mode] if mode else [])
        proc = subprocess.run(args, cwd=source, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=60)
        apt = open(log).read() if os.path.exists(log) else ""
        return proc.returncode, proc.stdout.decode(), apt


def main():
    source = os.path.abspath(sys.argv[1])
    problems = []
    for mode, needs in (("deb", DEB_NEEDS), (None, BUILD_NEEDS)):
        cases = [
            (1000, False, 1, "Missing packages: %s\nRun: sudo apt-get update && sudo apt-get install -y %s\n"
             % (needs, needs), ""),
            (0, False, 0, "Installing: %s\n" % needs, "update -q\ninstall -y -q %s\n" % needs),
            (1000, True, 0, "", ""),
            (0, True, 0, "", ""),
        ]
        for uid, installed, status, said, apt in cases:
            got = run(source, mode, uid, installed)
            if got != (status, said, apt):
                problems.append("deps.sh %s as uid %d, installed %s: got %r, expected %r"
                                % (mode or "", uid, installed, got, (status, said, apt)))
    if problems:
        print("\n".join(problems))
        sys.exit(1)


if __name__ == "__main__":
    main()
