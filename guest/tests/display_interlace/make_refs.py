#!/usr/bin/env python3
"""Writes display.png of display_interlace, worked out from the program's
description and the GPU display facts, not from a run: a 15-bit display
reads each 5-bit channel out shifted left by 3; the 480-line picture shows
VRAM rows 16 to 495 (green rows 16-255, blue 256-495) at 320 x 480."""
import struct
import zlib
from pathlib import Path


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(w) for c in pixel(x, y)) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def screen(x, y):
    vram_row = y + 16
    return (0, 248, 0) if vram_row < 256 else (0, 0, 248)


png(Path(__file__).with_name("display.png"), 320, 480, screen)
