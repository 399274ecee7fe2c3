#!/usr/bin/env python3
"""The project command-line tool the generate-and-rebuild host runs.

  morvathen_cli.py generate --project-root DIR --config GAME_TOML --disc CUE
                   [--bios ROM] --gen-marker NAME_dispatch.c [--json-progress]
  morvathen_cli.py rebuild --project-root DIR --config GAME_TOML --build-dir DIR
                   --target T --exe-basename NAME [--disc CUE]
                   [--no-pgo --prune-after WHAT | --force-pgo --pgo-video] [--json-progress]

generate reads the boot executable named by the disc's SYSTEM.CNF (a CUE
sheet over raw 2352-byte sectors, Mode 1 or Mode 2 Form 1, or a 2048-byte
image), checks it against game.toml's [game] exe, and recompiles it into
generated/ (with site calls at the instructions game.toml's widescreen site
tables list) and the BIOS (the given retail image as SCPH1001, else the
project's bios/OpenBIOS.BIN as OpenBIOS, the build's own open BIOS) into
morvathen/generated/, split into as many files as the program's build splits
them (GAME_PARTS, BIOS_PARTS); a listing morvathen/listings/<unit>.listing
names extra function entries of a unit. The recompiler is MORVATHEN_RECOMPILER, else "psxrecomp" beside this tool, else
on PATH. rebuild configures the build directory with cmake when it has no
cache yet and builds the target. With --json-progress every line is a JSON
object of one line ("event": phase, log, error or result). Exit status 0 on
success, 3 when the disc is not this game's, 1 on any other failure.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import tomllib

JSON = False
GAME_PARTS = 12
BIOS_PARTS = 16


def emit(event, message="", **extra):
    if JSON:
        print(json.dumps(dict(event=event, message=message, **extra), separators=(",", ":")), flush=True)
    elif message:
        print(message, flush=True)


class Failure(Exception):
    def __init__(self, message, status=1):
        super().__init__(message)
        self.status = status


def read_sectors(image, sector_size, offset):
    def read(lba, count=1):
        out = b""
        with open(image, "rb") as f:
            for i in range(count):
                f.seek((lba + i) * sector_size + offset)
                out += f.read(2048)
        return out
    return read


def disc_reader(path):
    """A reader of 2048-byte logical sectors of the disc's data track."""
    image = path
    if path.lower().endswith(".cue"):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.strip().split('"')
                if line.strip().upper().startswith("FILE") and len(parts) >= 2:
                    image = os.path.join(os.path.dirname(path), parts[1])
                    break
    size = os.path.getsize(image)
    if size % 2352 == 0:
        with open(image, "rb") as f:
            f.seek(16 * 2352 + 15)
            mode = f.read(1)[0]
        return read_sectors(image, 2352, 16 if mode == 1 else 24)
    return read_sectors(image, 2048, 0)


def find_file(read, name):
    """(lba, size) of a file in the root directory of the ISO 9660 volume."""
    pvd = read(16)
    if pvd[1:6] != b"CD001":
        raise Failure("the disc holds no ISO 9660 volume", 3)
    root_lba, root_size = struct.unpack_from("<I", pvd, 156 + 2)[0], struct.unpack_from("<I", pvd, 156 + 10)[0]
    data = read(root_lba, (root_size + 2047) // 2048)
    at = 0
    while at < len(data):
        length = data[at]
        if length == 0:
            at = (at // 2048 + 1) * 2048
            continue
        entry = data[at:at + length]
        ident = entry[33:33 + entry[32]].decode("ascii", "replace").split(";")[0]
        if ident.upper() == name.upper():
            return struct.unpack_from("<I", entry, 2)[0], struct.unpack_from("<I", entry, 10)[0]
        at += length
    raise Failure("%s is not on the disc" % name, 3)


def read_file(read, name):
    lba, size = find_file(read, name)
    return read(lba, (size + 2047) // 2048)[:size]


def boot_name(read):
    for line in read_file(read, "SYSTEM.CNF").decode("ascii", "replace").splitlines():
        key, _, value = line.partition("=")
        if key.strip().upper() == "BOOT":
            return value.strip().split("\\")[-1].split(":")[-1].split(";")[0]
    raise Failure("SYSTEM.CNF names no boot executable", 3)


def recompiler(tool_dir):
    env = os.environ.get("MORVATHEN_RECOMPILER")
    if env:
        return env
    beside = os.path.join(tool_dir, "psxrecomp")
    if os.path.isfile(beside):
        return beside
    found = shutil.which("psxrecomp")
    if not found:
        raise Failure("the recompiler (psxrecomp) was not found")
    return found


def run(argv):
    r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    for line in r.stdout.splitlines():
        if line.strip():
            emit("log", line.strip()[:239])
    if r.returncode != 0:
        raise Failure("%s exited with status %d" % (os.path.basename(argv[0]), r.returncode))


def toolchain_result():
    pack = os.environ.get("DUNMERE_TOOLCHAIN_DIR", "")
    return {"toolchain_bin": os.path.join(pack, "bin")} if pack and os.path.isdir(os.path.join(pack, "bin")) else {}


def listing(project_root, unit):
    path = os.path.join(project_root, "morvathen", "listings", unit + ".listing")
    return ["--listing", path] if os.path.isfile(path) else []


def generate(a):
    with open(a.config, "rb") as f:
        want = tomllib.load(f).get("game", {}).get("exe", "")
    emit("phase", "Reading the disc", phase="disc", pct=0.05)
    read = disc_reader(a.disc)
    exe_name = boot_name(read)
    if want and exe_name.upper() != want.upper():
        raise Failure("the disc boots %s, not this game's %s" % (exe_name, want), 3)
    unit = a.gen_marker[:-len("_dispatch.c")] if a.gen_marker.endswith("_dispatch.c") else exe_name
    tool = recompiler(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory(prefix="morvathen-cli-") as tmp:
        exe = os.path.join(tmp, exe_name)
        with open(exe, "wb") as f:
            f.write(read_file(read, exe_name))
        emit("phase", "Recompiling the game", phase="game", pct=0.2)
        # game.toml's widescreen site tables: only the listed instructions
        # get their site calls in the generated code.
        run([tool, "exe", exe, os.path.join(a.project_root, "generated"), "--unit", unit, "--parts", str(GAME_PARTS),
             "--game-config", a.config, *listing(a.project_root, unit)])
    rom = a.bios or os.path.join(a.project_root, "bios", "OpenBIOS.BIN")
    if not os.path.isfile(rom):
        raise Failure("no BIOS image: %s" % rom)
    bios_unit = "SCPH1001" if a.bios else "OpenBIOS"
    out = os.path.join(a.project_root, "morvathen", "generated")
    emit("phase", "Recompiling the BIOS", phase="bios", pct=0.6)
    shipped = [] if a.bios else ["--image-id", "OPENBIOS", "--bundled", "1"]
    run([tool, "bios", rom, out, "--unit", bios_unit, "--parts", str(BIOS_PARTS), *shipped,
         *listing(a.project_root, bios_unit)])
    with open(os.path.join(out, bios_unit + "_full.c"), "w") as f:
        f.write("".join('#include "%s_full_%02d.c"\n' % (bios_unit, i) for i in range(BIOS_PARTS)))
    emit("result", "Generated %s and %s" % (unit, bios_unit), **toolchain_result())


def rebuild(a):
    if a.force_pgo:
        raise Failure("profile-guided optimisation is not available in this build")
    cmake = shutil.which("cmake")
    if not cmake:
        raise Failure("cmake was not found on PATH")
    if not os.path.isfile(os.path.join(a.build_dir, "CMakeCache.txt")):
        emit("phase", "Configuring", phase="configure", pct=0.1)
        gen = ["-G", "Ninja"] if shutil.which("ninja") else []
        run([cmake, "-S", a.project_root, "-B", a.build_dir, *gen, "-DCMAKE_BUILD_TYPE=Release"])
    emit("phase", "Building %s" % a.target, phase="build", pct=0.3)
    run([cmake, "--build", a.build_dir, "--target", a.target])
    product = os.path.join(a.build_dir, a.exe_basename)
    if not os.path.isfile(product):
        raise Failure("the build made no %s" % product)
    emit("result", "Built %s" % product, **toolchain_result())


def main():
    global JSON
    p = argparse.ArgumentParser(prog="morvathen_cli.py")
    sub = p.add_subparsers(dest="command", required=True)
    g = sub.add_parser("generate")
    r = sub.add_parser("rebuild")
    for s in (g, r):
        s.add_argument("--project-root", required=True)
        s.add_argument("--config", required=True)
        s.add_argument("--json-progress", action="store_true")
        s.add_argument("--disc")
    g.add_argument("--bios")
    g.add_argument("--gen-marker", default="")
    r.add_argument("--build-dir", required=True)
    r.add_argument("--target", required=True)
    r.add_argument("--exe-basename", required=True)
    r.add_argument("--no-pgo", action="store_true")
    r.add_argument("--prune-after")
    r.add_argument("--force-pgo", action="store_true")
    r.add_argument("--pgo-video", action="store_true")
    a = p.parse_args()
    JSON = a.json_progress
    try:
        if a.command == "generate":
            if not a.disc:
                raise Failure("--disc is required")
            generate(a)
        else:
            rebuild(a)
    except Failure as e:
        emit("error", str(e))
        return e.status
    except OSError as e:
        emit("error", "%s: %s" % (getattr(e, "filename", "") or "", e.strerror or e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
