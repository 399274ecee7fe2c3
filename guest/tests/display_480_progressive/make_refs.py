#!/usr/bin/env python3
"""Writes display.png of display_480_progressive, worked out from the
program's description and the GPU display facts, not from a run: GP1(08h)
bit 2 selects 480 lines only with bit 5 (interlace) set, so the picture is
Y2 - Y1 = 240 lines of VRAM rows 0-239 (green), 320 wide; a 15-bit display
reads each 5-bit channel out shifted left by 3."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from png_ref import png  # noqa: E402


png(Path(__file__).with_name("display.png"), 320, 240, lambda x, y: (0, 248, 0))
