#!/usr/bin/env python3
"""Writes display.png of display_placement, worked out from the program's
description and the GPU display facts, not from a run: GP0(02h) stores the
colour as 15 bits (5 bits a channel, red lowest), so red rows hold 0x001F
and green rows 0x03E0; a 24-bit display reads pixel n of a line from bytes
3n, 3n + 1 and 3n + 2 (red, green, blue) of the line's little-endian
halfwords. The picture is 320 x 264 (Y2 - Y1 lines)."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from png_ref import png  # noqa: E402


def screen(x, y):
    word = 0x001F if y < 132 else 0x03E0
    line = bytes([word & 0xFF, word >> 8]) * 480
    return tuple(line[3 * x:3 * x + 3])


png(Path(__file__).with_name("display.png"), 320, 264, screen)
