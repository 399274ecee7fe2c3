#!/usr/bin/env python3
"""Writes expected.h for mdec_blocks.c: the run-length words of each test
block and the 8-bit monochrome samples the MDEC decodes them to, worked out
with the public decode description (zig-zag table, quantisation, the two
fixed-point IDCT passes), not with our decoder.

Conventions where the description leaves a choice: "/ 8" and "/ 2000h" of a
negative value round down (arithmetic shift), as do the 13 top bits of the
IDCT matrix entries.

    python3 make_expected.py > expected.h
"""
import math

# Sequence position of each raster index x + 8y (JPEG order).
ZIGZAG = [
    0, 1, 5, 6, 14, 15, 27, 28,
    2, 4, 7, 13, 16, 26, 29, 42,
    3, 8, 12, 17, 25, 30, 41, 43,
    9, 11, 18, 24, 31, 40, 44, 53,
    10, 19, 23, 32, 39, 45, 52, 54,
    20, 22, 33, 38, 46, 51, 55, 60,
    21, 34, 37, 47, 50, 56, 59, 61,
    35, 36, 48, 49, 57, 58, 62, 63,
]
ZAGZIG = [0] * 64
for raster, k in enumerate(ZIGZAG):
    ZAGZIG[k] = raster

# The standard matrix, rows = frequency z, columns = position x.
S = [
    0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82,
    0x7D8A, 0x6A6D, 0x471C, 0x18F8, 0xE707, 0xB8E3, 0x9592, 0x8275,
    0x7641, 0x30FB, 0xCF04, 0x89BE, 0x89BE, 0xCF04, 0x30FB, 0x7641,
    0x6A6D, 0xE707, 0x8275, 0xB8E3, 0x471C, 0x7D8A, 0x18F8, 0x9592,
    0x5A82, 0xA57D, 0xA57D, 0x5A82, 0x5A82, 0xA57D, 0xA57D, 0x5A82,
    0x471C, 0x8275, 0x18F8, 0x6A6D, 0x9592, 0xE707, 0x7D8A, 0xB8E3,
    0x30FB, 0x89BE, 0x7641, 0xCF04, 0xCF04, 0x7641, 0x89BE, 0x30FB,
    0x18F8, 0xB8E3, 0x6A6D, 0x8275, 0x7D8A, 0x9592, 0x471C, 0xE707,
]
S = [v - 0x10000 if v & 0x8000 else v for v in S]

# Luma quantisation table in sequence order: distinct values, so a wrong
# index shows.
QUANT = [3] + [16 + (k % 13) for k in range(1, 64)]


def s10(v):
    v &= 0x3FF
    return v - 0x400 if v & 0x200 else v


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def decode_block(words):
    """One block from its halfwords: the coefficients in raster order."""
    coef = [0] * 64
    n = words[0]
    q = n >> 10
    k = 0
    i = 1
    while True:
        if q == 0:
            val = s10(n) * 2
        elif k == 0:
            val = s10(n) * QUANT[0]
        else:
            val = (s10(n) * QUANT[k] * q + 4) >> 3
        val = clamp(val, -0x400, 0x3FF)
        coef[ZAGZIG[k] if q > 0 else k] = val
        if k == 63 or i == len(words):
            break
        n = words[i]
        i += 1
        k += (n >> 10) + 1
        if k > 63:
            break
    return coef


def idct(src):
    for _ in range(2):
        dst = [0] * 64
        for x in range(8):
            for y in range(8):
                total = sum(src[y + 8 * z] * (S[x + 8 * z] >> 3) for z in range(8))
                dst[x + 8 * y] = (total + 0xFFF) >> 13
        src = dst
    return src


def mono_sample(v):
    v &= 0x1FF
    v = v - 0x200 if v & 0x100 else v
    return clamp(v, -128, 127)


def decode_samples(words):
    return [mono_sample(v) for v in idct(decode_block(words))]


def level(v):
    return clamp(int(math.floor(v + 0.5)), -512, 511)


def fdct(pixels):
    """Orthonormal 8x8 DCT of raster samples: coefficient u + 8v, u horizontal."""
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            total = 0.0
            for y in range(8):
                for x in range(8):
                    total += (pixels[x + 8 * y] * math.cos((2 * x + 1) * u * math.pi / 16)
                              * math.cos((2 * y + 1) * v * math.pi / 16))
            cu = math.sqrt(0.5) if u == 0 else 1.0
            cv = math.sqrt(0.5) if v == 0 else 1.0
            out[u + 8 * v] = 0.25 * cu * cv * total
    return out


def run_length(levels, qscale):
    """Halfwords of levels given in sequence order (levels[0] is the DC)."""
    words = [qscale << 10 | (levels[0] & 0x3FF)]
    run = 0
    for k in range(1, 64):
        if levels[k] == 0:
            run += 1
            continue
        words.append(run << 10 | (levels[k] & 0x3FF))
        run = 0
    words.append(0xFE00)
    return words


# The letter A: 1 = stroke.
LETTER = [
    "...##...",
    "..#..#..",
    ".#....#.",
    ".#....#.",
    ".######.",
    ".#....#.",
    ".#....#.",
    ".#....#.",
]
LETTER_BITS = [1 if c == "#" else 0 for row in LETTER for c in row]
# The letter's pixels as samples: strokes 80, background -80. The orthonormal
# DCT has the scale the MDEC decodes (a lone DC d gives d / 8 per pixel).
LETTER_COEF = fdct([80 if b else -80 for b in LETTER_BITS])


def letter_quantised(qscale):
    """Levels in sequence order for the quantiser above."""
    levels = [level(LETTER_COEF[0] / QUANT[0])]
    for k in range(1, 64):
        levels.append(level(LETTER_COEF[ZAGZIG[k]] * 8 / (QUANT[k] * qscale)))
    return run_length(levels, qscale)


def letter_raw():
    """Without a quant scale: levels of half the coefficient, in raster order."""
    return run_length([level(LETTER_COEF[k] / 2) for k in range(64)], 0)


BLOCKS = [
    ("dc_only", [1 << 10 | 300, 0xFE00]),               # DC 300 * 3 = 900
    ("ac_zigzag_1", [1 << 10 | 100, 0 << 10 | 40, 0xFE00]),
    ("ac_zigzag_2", [1 << 10 | 100, 1 << 10 | 40, 0xFE00]),
    ("ac_zigzag_3", [1 << 10 | 100, 2 << 10 | 40, 0xFE00]),
    ("ac_zigzag_4", [1 << 10 | 100, 3 << 10 | 40, 0xFE00]),
    ("ac_zigzag_20", [1 << 10 | 100, 19 << 10 | 60, 0xFE00]),
    ("ac_zigzag_63", [2 << 10 | 0x3F6, 62 << 10 | 50]),  # DC -10, no end marker
    ("scale_3", [3 << 10 | 50, 1 << 10 | 45, 9 << 10 | 0x3E2, 0xFE00]),
    ("raw_dc", [0 << 10 | 200, 0xFE00]),                 # 2 * 200, no quant
    ("raw_ac_2", [0 << 10 | 200, 1 << 10 | 60, 0xFE00]),  # raster 2: x = 2, y = 0
    ("letter_quantised", letter_quantised(2)),
    ("letter_raw", letter_raw()),
]


def main():
    print("/* Generated by make_expected.py from the public MDEC decode description. */")
    print("static const u8 kQuant[64] = {%s};" % ", ".join(str(q) for q in QUANT))
    print("static const u16 kIdct[64] = {%s};" % ", ".join("0x%04X" % (v & 0xFFFF) for v in S))
    print("/* The letter's strokes (1) and background (0), row by row. */")
    print("static const u8 kLetter[64] = {%s};" % ", ".join(str(b) for b in LETTER_BITS))
    print("typedef struct Block {\n  const char *name;\n  u32 halfwords;\n  const u16 *rl;\n"
          "  const s8 *samples;\n  const char *shape; /* check name when the block is the letter */\n} Block;")
    for name, words in BLOCKS:
        print("static const u16 rl_%s[] = {%s};" % (name, ", ".join("0x%04X" % w for w in words)))
        print("static const s8 px_%s[64] = {%s};" % (name, ", ".join(str(v) for v in decode_samples(words))))
    print("static const Block kBlocks[] = {")
    for name, words in BLOCKS:
        shape = '"%s_shape"' % name if name.startswith("letter") else "0"
        print('    {"%s", %d, rl_%s, px_%s, %s},' % (name, len(words), name, name, shape))
    print("};")


if __name__ == "__main__":
    main()
