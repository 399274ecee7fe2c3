#!/usr/bin/env python3
"""The overlay compile tool the autocompile tier starts: every distinct window
of the capture store (format version 3: the latest file and the captures of
its ".d" history directory) with dispatch entries becomes a native
overlay module in the cache tag directory the runtime prepared, through the
recompiler's "overlay" command and the C compiler. Modules are published
with a rename, the ".ranges" manifest first. The last line of output is the
result line "PSX_SHARD_RESULT ok=N failed=N skipped=N". Windows loaded below
COMPILE_OVERLAYS_MIN_LOAD (a hexadecimal guest address, when set) are
skipped.

usage: compile_overlays.py --captures FILE --game-toml FILE --recompiler EXE
           --runtime-include DIR --project-root DIR --out-dir DIR [--cps]
           --compiler gcc|tcc [--gcc PATH] [--tcc PATH]
"""
import argparse
import base64
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import tomllib


def game_id(path):
    try:
        with open(path, "rb") as f:
            return tomllib.load(f).get("game", {}).get("id", "")
    except (OSError, tomllib.TOMLDecodeError):
        return ""


def read_store(path):
    """Distinct windows of the latest file and the history; None when the latest cannot be read."""
    seen, windows = set(), []
    for i, name in enumerate([path] + sorted(glob.glob(os.path.join(glob.escape(path + ".d"), "*.json")))):
        try:
            with open(name, "rb") as f:
                found = json.load(f)
        except (OSError, ValueError) as e:
            print("compile_overlays: cannot read %s: %s" % (name, e))
            if i == 0:
                return None
            continue
        for w in found:
            key = (w.get("load_addr"), w.get("bytes_b64"), tuple(w.get("dispatch_entry_pcs") or []))
            if key not in seen:
                seen.add(key)
                windows.append(w)
    return windows


def tag_dir(out_dir, game, compiler):
    """The newest "cg" tag directory of the tier: the runtime makes the one it reads."""
    dirs = [d for d in glob.glob(os.path.join(out_dir, game, compiler, "linux-x64", "cg*")) if os.path.isdir(d)]
    return max(dirs, key=os.path.getmtime) if dirs else None


def publish(src, dst):
    tmp = dst + ".tmp-%d" % os.getpid()
    shutil.copyfile(src, tmp)
    os.chmod(tmp, 0o755)
    os.replace(tmp, dst)


def compile_window(w, i, args, tag, work):
    entries = w.get("dispatch_entry_pcs") or []
    floor = os.environ.get("COMPILE_OVERLAYS_MIN_LOAD")
    if not entries or (floor and int(w["load_addr"], 16) & 0x1FFFFFFF < int(floor, 16) & 0x1FFFFFFF):
        return "skipped"
    raw = os.path.join(work, "window%d.bin" % i)
    with open(raw, "wb") as f:
        f.write(base64.b64decode(w["bytes_b64"]))
    units = os.path.join(work, "units%d" % i)
    cmd = [args.recompiler, "overlay", raw, units, "--load", w["load_addr"]]
    for e in entries:
        cmd += ["--entry", e]
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    sys.stdout.write(r.stdout)
    sources = glob.glob(os.path.join(units, "*.c"))
    if r.returncode != 0 or len(sources) != 1:
        return "failed"
    stem = os.path.splitext(os.path.basename(sources[0]))[0]
    so = os.path.join(tag, stem + ".so")
    if os.path.exists(so):
        return "skipped"
    cc = args.tcc if args.compiler == "tcc" else (args.gcc or "gcc")
    built = os.path.join(work, stem + ".so")
    r = subprocess.run([cc, "-shared", "-fPIC", "-O1", "-fvisibility=hidden", "-w", "-I" + args.runtime_include,
                        "-o", built, sources[0]], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    sys.stdout.write(r.stdout)
    if r.returncode != 0:
        return "failed"
    publish(os.path.join(units, stem + ".ranges"), os.path.join(tag, stem + ".ranges"))
    publish(built, so)
    print("compile_overlays: published %s" % so)
    return "ok"


def main():
    p = argparse.ArgumentParser()
    for name in ("--captures", "--game-toml", "--recompiler", "--runtime-include", "--project-root", "--out-dir",
                 "--compiler"):
        p.add_argument(name, required=True)
    p.add_argument("--cps", action="store_true")
    p.add_argument("--gcc")
    p.add_argument("--tcc")
    args = p.parse_args()
    counts = {"ok": 0, "failed": 0, "skipped": 0}
    windows = read_store(args.captures)
    game = game_id(args.game_toml)
    tag = tag_dir(args.out_dir, game, args.compiler) if game else None
    if windows is None or tag is None:
        if windows is not None:
            print("compile_overlays: no cache tag directory under %s for game %r" % (args.out_dir, game))
        counts["failed"] = 1
    else:
        with tempfile.TemporaryDirectory(prefix="compile_overlays.") as work:
            for i, w in enumerate(windows):
                counts[compile_window(w, i, args, tag, work)] += 1
    print("PSX_SHARD_RESULT ok=%d failed=%d skipped=%d" % (counts["ok"], counts["failed"], counts["skipped"]))
    return 0 if counts["failed"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
