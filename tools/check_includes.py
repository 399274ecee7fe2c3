#!/usr/bin/env python3
"""Checks the include rules between the source folders: each rule names a
folder and the folders its files must not include. Every include that breaks
a rule is printed as "file:line: includes header (folder must not include
prefix)" and the exit status is 1. Known violations, listed in the known file
as "file header" lines (tools/include_rules_known.txt by default), are
reported as such and do not fail the check; an entry that no longer matches
is reported as gone.

usage: check_includes.py [--root DIR] [--known FILE]
"""
import argparse
import os
import re
import sys

RUNTIME_FORBIDS = ("frontend/", "tools/")
# The machine side's layers include only downward: machine/ assembles the
# devices, the GPU and the CD-ROM over the execution core.
DEVICE_FORBIDS = RUNTIME_FORBIDS + ("machine/",)
CORE_FORBIDS = DEVICE_FORBIDS + ("devices/", "gpu/", "media/")

# folder -> include prefixes its files must not use
RULES = {
    "core": CORE_FORBIDS,
    "gpu": DEVICE_FORBIDS,
    "devices": DEVICE_FORBIDS,
    "media": DEVICE_FORBIDS,
    "machine": RUNTIME_FORBIDS,
    "config": RUNTIME_FORBIDS,
    "snapshots": RUNTIME_FORBIDS,
    "netplay": RUNTIME_FORBIDS,
    "debug": RUNTIME_FORBIDS,
    "tools/runner": ("frontend/",),
}

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def sources(root, folder):
    top = os.path.join(root, folder)
    for base, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def read_known(path):
    known = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                rel, header = line.split()
                known.add((rel, header))
    return known


def check(root, known):
    broken = []
    known_seen = set()
    for folder, forbidden in RULES.items():
        for path in sources(root, folder):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    for prefix in forbidden:
                        if not header.startswith(prefix):
                            continue
                        if (rel, header) in known:
                            known_seen.add((rel, header))
                        else:
                            broken.append(f"{rel}:{number}: includes {header} ({folder}/ must not include {prefix})")
    return broken, known_seen


def main():
    parser = argparse.ArgumentParser(description="Checks the include rules between the source folders.")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.join(here, ".."))
    parser.add_argument("--known", default=os.path.join(here, "include_rules_known.txt"))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    known = read_known(args.known)
    broken, known_seen = check(root, known)
    for rel, header in sorted(known_seen):
        print(f"known: {rel} includes {header}")
    for rel, header in sorted(known - known_seen):
        print(f"gone: {rel} no longer includes {header} (drop it from {args.known})")
    for line in broken:
        print(line)
    if broken:
        print(f"include rules: {len(broken)} violation(s)")
        return 1
    print("include rules: no new violations")
    return 0


if __name__ == "__main__":
    sys.exit(main())
