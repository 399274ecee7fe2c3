#!/usr/bin/env python3
"""Builds a native BIOS module from a BIOS dump: the toolchain's recompiler
writes the backend's C units, cmake and the given C compiler turn them into a
shared library with the four module exports, and the result is published at
--out (written under a temporary name, then renamed over it).

Progress goes to standard output as lines starting with "dump:", "emit:",
"compile:", "self-check:" and finally "PSX_BIOS_MODULE_PUBLISHED"; any failure
exits with a nonzero status after an "error:" line.

BIOS_MODULE_OPT in the environment overrides the optimisation flag (-O1).

Toolchain directory layout used here:
  morvathen-bios            the recompiler's BIOS tool
  include/core/*.h          the runtime's generated-code contract headers
  profiles/<stem>.listing   optional: function entries and kernel window of a profile
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

MODULE_ABI = 1
CODEGEN_HASH = 0xBAA243B3
EXPORTS = ("psx_bios_module_abi", "psx_bios_module_codegen_hash", "psx_bios_module_init",
           "psx_bios_module_backend")
CALLBACK_TABLE_SIZE = 176

GLUE = """/* Module exports around the generated backend. */
#include "core/psx_generated.h"

#define EXPORT __attribute__((visibility("default")))

extern const PsxBiosBackend {stem}_psx_bios_backend;
static const void *s_overlay_callbacks;
static const void *s_bios_callbacks;

EXPORT u32 psx_bios_module_abi(void) {{ return {abi}u; }}
EXPORT u32 psx_bios_module_codegen_hash(void) {{ return 0x{hash:08X}u; }}
EXPORT int psx_bios_module_init(const void *overlay, const void *bios) {{
  if (!bios || *(const u32 *)bios != {table}u) return 0;
  s_overlay_callbacks = overlay;
  s_bios_callbacks = bios;
  return 1;
}}
EXPORT const PsxBiosBackend *psx_bios_module_backend(void) {{ return &{stem}_psx_bios_backend; }}
"""

CMAKE = """cmake_minimum_required(VERSION 3.16)
project(bios_module C)
add_library(bios_module MODULE {sources})
target_include_directories(bios_module PRIVATE "{include}")
target_compile_options(bios_module PRIVATE {opt} -w)
set_target_properties(bios_module PROPERTIES PREFIX "" OUTPUT_NAME "{stem}" SUFFIX ".so"
                      C_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON)
"""


def say(line):
    print(line, flush=True)


def run(argv, what):
    proc = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    for line in proc.stdout.splitlines():
        say("  " + line)
    if proc.returncode != 0:
        raise RuntimeError(f"{what} failed with status {proc.returncode}")


def optimisation():
    opt = os.environ.get("BIOS_MODULE_OPT", "-O1")
    return opt if re.fullmatch(r"-O[0-3sg]?", opt) else "-O1"


def cmake_string(path):
    return path.replace("\\", "/").replace('"', '\\"')


def build(args):
    with open(args.dump, "rb") as f:
        image = f.read()
    say(f"dump: {args.dump} ({len(image)} bytes, CRC32 {zlib.crc32(image) & 0xFFFFFFFF:08X})")
    if len(image) != 0x80000:
        raise RuntimeError("a BIOS dump is 524288 bytes")

    out_dir = os.path.dirname(os.path.abspath(args.out))
    work = tempfile.mkdtemp(prefix=".bios_module_", dir=out_dir)
    try:
        units = os.path.join(work, "units")
        tool = os.path.join(args.toolchain, "morvathen-bios")
        emit = [tool, "bios", args.dump, units, "--unit", args.stem, "--image-id", args.stem, "--bundled", "0",
                "--registrar", "0"]
        listing = os.path.join(args.toolchain, "profiles", args.stem + ".listing")
        if os.path.isfile(listing):
            emit += ["--listing", listing]
        say(f"emit: recompiling {args.stem}")
        run(emit, "the recompiler")

        glue = os.path.join(units, args.stem + "_module.c")
        with open(glue, "w") as f:
            f.write(GLUE.format(stem=args.stem, abi=MODULE_ABI, hash=CODEGEN_HASH, table=CALLBACK_TABLE_SIZE))
        sources = [os.path.join(units, n) for n in (args.stem + "_full.c", args.stem + "_dispatch.c")] + [glue]
        with open(os.path.join(work, "CMakeLists.txt"), "w") as f:
            f.write(CMAKE.format(sources=" ".join('"' + cmake_string(s) + '"' for s in sources),
                                 include=cmake_string(os.path.join(args.toolchain, "include")), stem=args.stem,
                                 opt=optimisation()))
        compiler = args.gcc if args.compiler == "gcc" else args.tcc
        configure = ["cmake", "-S", work, "-B", os.path.join(work, "build"), "-DCMAKE_BUILD_TYPE=Release"]
        if compiler:
            configure.append("-DCMAKE_C_COMPILER=" + compiler)
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        say(f"compile: {args.stem} with {args.compiler}")
        run(configure, "cmake configure")
        run(["cmake", "--build", os.path.join(work, "build")], "cmake build")

        built = os.path.join(work, "build", args.stem + ".so")
        with open(built, "rb") as f:
            body = f.read()
        missing = [e for e in EXPORTS if e.encode() not in body]
        say("self-check: exports " + ("present" if not missing else "missing: " + ", ".join(missing)))
        if missing:
            raise RuntimeError("the built module lacks its exports")

        staged = args.out + ".tmp"
        with open(built, "rb") as src, open(staged, "wb") as dst:
            dst.write(body)
            dst.flush()
            os.fsync(dst.fileno())
        os.replace(staged, args.out)
        say(f"PSX_BIOS_MODULE_PUBLISHED {args.out}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description="Build a native BIOS module from a BIOS dump.")
    p.add_argument("--dump", required=True)
    p.add_argument("--toolchain", required=True)
    p.add_argument("--stem", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--flavor", default="0")
    p.add_argument("--compiler", choices=("gcc", "tcc"), required=True)
    p.add_argument("--gcc")
    p.add_argument("--tcc")
    args = p.parse_args()
    if not args.stem.isidentifier():
        say(f"error: stem {args.stem!r} is not a C identifier")
        return 2
    try:
        build(args)
    except (OSError, RuntimeError, subprocess.SubprocessError) as e:
        say(f"error: {e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
