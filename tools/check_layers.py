#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer.

Layers, lowest first; a module may include its own layer and any below it.
The root driver (search/think) sits above the books and the proof-number
search, which it consults, while the rest of search sits below them.
"""
import pathlib
import re
import sys

LAYERS = [
    ["platform"],
    ["position"],
    ["eval"],
    ["stb"],
    ["partner"],
    ["search"],
    ["book"],
    ["proof"],
    ["search/think"],
    ["interface"],
]


def module_of(rel):
    """'search/think.cpp' -> 'search/think'; 'eval/normal.h' -> 'eval'."""
    parts = pathlib.PurePosixPath(rel).with_suffix("").parts
    full = "/".join(parts)
    for layer in LAYERS:
        for name in layer:
            if "/" in name and full == name:
                return name
    return parts[0]


def rank_of(module):
    for i, layer in enumerate(LAYERS):
        if module in layer:
            return i
    return None


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    bad = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(src).as_posix()
        here = module_of(rel)
        if here == "main":
            continue
        r_here = rank_of(here)
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = include.match(line)
            if not m:
                continue
            there = module_of(m.group(1))
            r_there = rank_of(there)
            if r_here is None or r_there is None:
                bad.append(f"{rel}:{n}: unknown layer in {here} -> {there}")
            elif r_there > r_here:
                bad.append(f"{rel}:{n}: {here} includes {m.group(1)} of a higher layer")
    for line in bad:
        print(line)
    if bad:
        print(f"{len(bad)} include(s) against the layer order")
        return 1
    print("layer order holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
