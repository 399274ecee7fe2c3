#!/usr/bin/env python3
"""Writes display.png of display_area_pal, worked out from the program's
description and the GPU display facts, not from a run: GP0(02h) stores the
colour as 15 bits, a display pixel shows each 5-bit channel shifted up by 3
(red 0x001F as (248, 0, 0), green 0x03E0 as (0, 248, 0)). The picture is
((3184 - 624) / 8 + 2) & ~3 = 320 pixels by 0x127 - 0x1F = 264 lines."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from png_ref import png  # noqa: E402

png(Path(__file__).with_name("display.png"), 320, 264, lambda x, y: (248, 0, 0) if y < 132 else (0, 248, 0))
