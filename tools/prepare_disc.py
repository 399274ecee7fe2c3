#!/usr/bin/env python3
"""Converts a raw disc dump of 2448-byte sectors into a .bin/.cue pair.

  prepare_disc.py DUMP --out-dir DIR

Each raw sector is the 2352-byte CD sector followed by 96 bytes of
subchannel data; the subchannel is dropped and the sectors are written to
DIR/<name>.bin with DIR/<name>.cue describing one data track (MODE1/2352 or
MODE2/2352 from the first sector's header), <name> being the dump's file name
without its extension. Both files are written under temporary names and moved
into place only when complete. Exit status 0 on success, 2 when the dump is
not a 2448-byte/sector image, 1 on any other failure.
"""
import argparse
import os
import sys
import tempfile

RAW_SECTOR = 2448
SECTOR = 2352
SYNC = b"\x00" + b"\xff" * 10 + b"\x00"
CHUNK_SECTORS = 1024


class NotADump(Exception):
    pass


def check_dump(path):
    size = os.path.getsize(path)
    if size == 0 or size % RAW_SECTOR != 0:
        raise NotADump("%s is %d bytes, not a whole number of %d-byte sectors" % (path, size, RAW_SECTOR))
    # The leading data sectors each start with the sync pattern at a
    # 2448-byte stride (a 2352-byte image has it at another stride).
    with open(path, "rb") as f:
        first = f.read(RAW_SECTOR)
        for lba in range(min(16, size // RAW_SECTOR)):
            f.seek(lba * RAW_SECTOR)
            if f.read(12) != SYNC:
                raise NotADump("%s: sector %d does not start with a data sector's sync pattern" % (path, lba))
    mode = first[15]
    if mode not in (1, 2):
        raise NotADump("%s: the first sector's mode byte is %d" % (path, mode))
    return mode


def write_atomically(final, fill):
    directory = os.path.dirname(final) or "."
    fd, tmp = tempfile.mkstemp(prefix=".prepare_disc-", dir=directory)
    try:
        with os.fdopen(fd, "wb") as out:
            fill(out)
            out.flush()
            os.fsync(out.fileno())
        os.replace(tmp, final)
    except BaseException:
        os.unlink(tmp)
        raise


def convert(dump, out_dir):
    mode = check_dump(dump)
    name = os.path.splitext(os.path.basename(dump))[0]
    os.makedirs(out_dir, exist_ok=True)
    image = os.path.join(out_dir, name + ".bin")

    def copy_sectors(out):
        with open(dump, "rb") as f:
            while True:
                raw = f.read(RAW_SECTOR * CHUNK_SECTORS)
                if not raw:
                    break
                out.write(b"".join(raw[i:i + SECTOR] for i in range(0, len(raw), RAW_SECTOR)))

    write_atomically(image, copy_sectors)
    sheet = 'FILE "%s" BINARY\n  TRACK 01 MODE%d/2352\n    INDEX 01 00:00:00\n' % (name + ".bin", mode)
    write_atomically(os.path.join(out_dir, name + ".cue"), lambda out: out.write(sheet.encode("utf-8")))
    print("Wrote %s.cue and %s.bin in %s" % (name, name, out_dir), flush=True)


def main():
    p = argparse.ArgumentParser(prog="prepare_disc.py")
    p.add_argument("dump")
    p.add_argument("--out-dir", required=True)
    a = p.parse_args()
    try:
        convert(a.dump, a.out_dir)
    except NotADump as e:
        print("prepare_disc: %s" % e, file=sys.stderr)
        return 2
    except OSError as e:
        print("prepare_disc: %s: %s" % (e.filename or "", e.strerror or e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
