#!/usr/bin/env python3
"""Writes display.png of display_interlace, worked out from the program's
description and the GPU display facts, not from a run: a 15-bit display
reads each 5-bit channel out shifted left by 3; the 480-line picture shows
VRAM rows 16 to 495 (green rows 16-255, blue 256-495) at 320 x 480."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from png_ref import png  # noqa: E402


def screen(x, y):
    vram_row = y + 16
    return (0, 248, 0) if vram_row < 256 else (0, 0, 248)


png(Path(__file__).with_name("display.png"), 320, 480, screen)
