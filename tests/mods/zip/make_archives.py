#!/usr/bin/env python3
"""Writes the installer's test archives into the directory given as argv[1].

Well-formed archives come from zipfile itself; hostile ones are zipfile
output with names it lets through, or bytes patched after writing."""
import io
import struct
import sys
import zipfile
import zlib

MANIFEST = b'''format_version = 2
id = "py-pack"
version = "1.2.0"
name = "Python package"
[[target]]
game_id = "*"
[[feature]]
id = "main"
name = "Main"
'''


def archive(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name), data, compress_type=method)
    return bytearray(buf.getvalue())


def central(data):
    """Offsets of the end record and of each central entry."""
    end = data.rfind(b"PK\x05\x06")
    count, = struct.unpack_from("<H", data, end + 10)
    at, = struct.unpack_from("<I", data, end + 16)
    offs = []
    for _ in range(count):
        offs.append(at)
        n, e, c = struct.unpack_from("<HHH", data, at + 28)
        at += 46 + n + e + c
    return end, offs


def good():
    return archive([("manifest.toml", MANIFEST), ("docs/", b""), ("data\\blob.bin", bytes(range(256)) * 64),
                    ("empty.txt", b"")])


def overlap():
    # Two central entries share one local header and payload.
    data = archive([("manifest.toml", MANIFEST), ("b.bin", b"x" * 100)])
    end, offs = central(data)
    struct.pack_into("<I", data, offs[1] + 42, struct.unpack_from("<I", data, offs[0] + 42)[0])
    return data


def bomb_declared():
    # Declared sizes add up past the limit; the payloads are tiny.
    data = archive([("manifest.toml", MANIFEST), ("a.bin", b"a"), ("b.bin", b"b")])
    end, offs = central(data)
    struct.pack_into("<I", data, offs[1] + 24, 0x08000000)
    struct.pack_into("<I", data, offs[2] + 24, 0x08000001 - len(MANIFEST))
    return data


def bomb_lying():
    # 8 MiB of zeros that the directory claims is 16 bytes.
    zeros = b"\0" * (8 << 20)
    data = archive([("manifest.toml", MANIFEST), ("z.bin", zeros)])
    end, offs = central(data)
    struct.pack_into("<I", data, offs[1] + 24, 16)
    return data


def truncated_directory():
    # The end record promises more entries than the directory holds.
    data = archive([("manifest.toml", MANIFEST)])
    end, _ = central(data)
    struct.pack_into("<HH", data, end + 8, 3, 3)
    return data


def directory_past_end():
    data = archive([("manifest.toml", MANIFEST)])
    end, _ = central(data)
    struct.pack_into("<I", data, end + 12, 0x100000)
    return data


def bad_crc():
    data = archive([("manifest.toml", MANIFEST), ("c.bin", b"payload")], zipfile.ZIP_STORED)
    end, offs = central(data)
    struct.pack_into("<I", data, offs[1] + 16, zlib.crc32(b"payload") ^ 1)
    return data


def stored_sizes_differ():
    data = archive([("manifest.toml", MANIFEST), ("s.bin", b"payload")], zipfile.ZIP_STORED)
    end, offs = central(data)
    struct.pack_into("<I", data, offs[1] + 24, 6)
    return data


def encrypted():
    data = archive([("manifest.toml", MANIFEST)])
    _, offs = central(data)
    struct.pack_into("<H", data, offs[0] + 8, 1)
    return data


def method(value):
    data = archive([("manifest.toml", MANIFEST)])
    _, offs = central(data)
    struct.pack_into("<H", data, offs[0] + 10, value)
    return data


def with_comment(length):
    data = good()
    end = data.rfind(b"PK\x05\x06")
    struct.pack_into("<H", data, end + 20, length)
    return data + b"c" * length


def slip(name):
    return archive([("manifest.toml", MANIFEST), (name, b"escaped")])


def twice(first, second):
    # zipfile writes a repeated name with a warning.
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return archive([("manifest.toml", MANIFEST), first, second])


CASES = {
    "twice-manifest.zip": lambda: twice(("docs/", b""), ("manifest.toml", MANIFEST.replace(b"py-pack", b"other-id"))),
    "twice-data.zip": lambda: twice(("data/a.bin", b"first"), ("data/a.bin", b"second")),
    "case-collision.zip": lambda: twice(("Data/A.bin", b"first"), ("data/a.bin", b"second")),
    "case-manifest.zip": lambda: twice(("docs/", b""), ("MANIFEST.TOML", b"id = 'x'")),
    "file-and-folder.zip": lambda: twice(("docs", b"file"), ("docs/", b"")),
    "good.zip": good,
    "comment-max.zip": lambda: with_comment(65535),
    "slip-dotdot.zip": lambda: slip("../escaped.txt"),
    "slip-deep.zip": lambda: slip("docs/../../escaped.txt"),
    "slip-backslash.zip": lambda: slip("docs\\..\\..\\escaped.txt"),
    "slip-absolute.zip": lambda: slip("/tmp/escaped.txt"),
    "slip-leading-backslash.zip": lambda: slip("\\escaped.txt"),
    "slip-drive.zip": lambda: slip("C:escaped.txt"),
    "slip-dot.zip": lambda: slip("a/./b/.."),
    "overlap.zip": overlap,
    "bomb-declared.zip": bomb_declared,
    "bomb-lying.zip": bomb_lying,
    "truncated-directory.zip": truncated_directory,
    "directory-past-end.zip": directory_past_end,
    "bad-crc.zip": bad_crc,
    "stored-sizes-differ.zip": stored_sizes_differ,
    "encrypted.zip": encrypted,
    "method-bzip2.zip": lambda: method(12),
    "nested-manifest.zip": lambda: archive([("pkg/manifest.toml", MANIFEST)]),
    "dot-manifest.zip": lambda: archive([("./manifest.toml", MANIFEST)]),
    "empty.zip": lambda: bytearray(b"PK\x05\x06" + b"\0" * 18),
    "zeros.bin": lambda: bytearray(22),
    "short.bin": lambda: bytearray(21),
}

if __name__ == "__main__":
    for name, make in CASES.items():
        with open(f"{sys.argv[1]}/{name}", "wb") as f:
            f.write(make())
