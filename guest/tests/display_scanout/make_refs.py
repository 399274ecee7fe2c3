#!/usr/bin/env python3
"""Writes the reference pictures of display_scanout and prints its digests,
worked out from the program's description and the GPU and SPU register
facts, not from a run: fills and flat rectangles store (r>>3 | g>>3 << 5 |
b>>3 << 10) with bit 15 clear; a 15-bit display reads each 5-bit channel
out shifted left by 3, a 24-bit one shows the stored bytes as R, G, B; DMA
channel 4 writes its words little-endian into sound RAM, whose first 4 KiB
(the CD and voice 1/3 capture buffers, written every sample) hold silence
since no CD audio plays and no voice is keyed on."""
import hashlib
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from png_ref import png  # noqa: E402


def bgr15(r, g, b):
    return (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10


def picture24(x, y):
    return (x & 255, y & 255, (x + y) & 255)


BARS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]


def shown15(r, g, b):
    return tuple((c >> 3) << 3 for c in (r, g, b))


vram = [[0] * 1024 for _ in range(512)]
for y in range(240):
    for x in range(320):
        vram[y][x] = bgr15(*BARS[x // 80])
for i in range(64):
    colour = bgr15(4 * i, 255 - 4 * i, 2 * i)
    x0, y0 = 512 + (i % 8) * 64, (i // 8) * 32
    for y in range(y0, y0 + 24):
        for x in range(x0, x0 + 48):
            vram[y][x] = colour
for y in range(240):
    line = bytes(c for x in range(320) for c in picture24(x, y))
    for j in range(480):
        vram[256 + y][j] = line[2 * j] | line[2 * j + 1] << 8
vram_bytes = b"".join(struct.pack("<1024H", *row) for row in vram)
spu_bytes = bytes(0x1000) + b"".join(struct.pack("<I", (i * 0x9E3779B1) & 0xFFFFFFFF)
                                     for i in range(0x1000 // 4, 512 * 1024 // 4))

here = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
png(here / "display_000060.png", 320, 240, lambda x, y: shown15(*BARS[x // 80]))
png(here / "display.png", 320, 240, picture24)
print("sha256 vram " + hashlib.sha256(vram_bytes).hexdigest())
print("sha256 spu_ram " + hashlib.sha256(spu_bytes).hexdigest())
