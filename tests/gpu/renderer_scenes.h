// GP0 scenes that every graphics-card backend must draw as the software
// reference does, with the tolerances stated where the card has its own
// rules (see the tests that use them), and a VRAM comparison.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/gpu/gpu_fixture.h"

namespace scenetest {

using namespace gputest;

// Texture pages and CLUTs every scene may sample.
inline constexpr int kPage4X = 640, kPage8X = 704, kPage15X = 768;
inline constexpr int kClut4Y = 480, kClut8Y = 481;

// CLUT position for the high half of a texture-coordinate word, x in steps of 16 and y in single
// rows; uv() fills the low half. Row 480 at x 0 gives 480 << 6 = 0x7800.
inline u32 clut_word(int x, int y) {
  return (u32)((y << 6) | (x >> 4)) << 16;
}
inline u32 uv(int u, int v) {
  return (u32)(u | v << 8);
}
// The same bits serve the draw-mode command 0xE1 and the high half of a polygon's second
// texture-coordinate word. x must be a multiple of 64; page 768 at 15 bits is 12 | 2 << 7 = 0x10C.
inline u32 page_attr(int x, int depth, int semi = 0) {
  return (u32)((x >> 6) | semi << 5 | depth << 7);
}
inline u32 wh(int w, int h) {
  return (u32)(w | h << 16);
}

// `pixels` must hold w * h values: with fewer the transfer stays open and takes the next command
// as pixel data, with more the surplus is read as commands.
inline void upload(int x, int y, int w, int h, const std::vector<u16> &pixels) {
  gp0({0xA0000000u, xy(x, y), wh(w, h)});
  for (size_t i = 0; i < pixels.size(); i += 2) {
    const u32 hi = i + 1 < pixels.size() ? pixels[i + 1] : 0;
    gp0({pixels[i] | hi << 16});
  }
}

// Deterministic pixels: colours over all channels, some with bit 15, some 0.
inline std::vector<u16> pattern(int n, u32 seed, bool zeros) {
  std::vector<u16> p((size_t)n);
  u32 s = seed;
  for (u16 &v : p) {
    s = s * 1664525u + 1013904223u;
    v = (u16)(s >> 16);
    // A texel or CLUT entry of 0 is not drawn at all, so about one in seven gives the sprites
    // holes.
    if (zeros && (s >> 8) % 7 == 0) v = 0;
  }
  return p;
}

// Background, textures and CLUTs: one upload each.
inline void setup_vram() {
  upload(0, 0, 512, 256, pattern(512 * 256, 1, false));
  upload(kPage4X, 0, 64, 256, pattern(64 * 256, 2, true));
  upload(kPage8X, 0, 64, 256, pattern(64 * 256, 3, true));
  upload(kPage15X, 0, 256, 256, pattern(256 * 256, 4, true));
  upload(0, kClut4Y, 16, 1, pattern(16, 5, true));
  upload(0, kClut8Y, 256, 1, pattern(256, 6, true));
}

struct Scene {
  const char *name;
  std::function<void()> draw;
  int max_mismatch;     // pixels allowed to differ
  // 31 admits any colour, for scenes where one backend may draw a pixel and the other not; the
  // count is then the real limit.
  int max_channel;      // largest 5-bit channel difference allowed among them
  bool same_mask = true;  // bit 15 must match everywhere
};

inline void sprites(u32 op, int depth, int page_x, int clut_y, int semi) {
  // Sprites carry no page of their own, so the draw mode must be set first. It stays set after the
  // scene.
  gp0({0xE1000000u | page_attr(page_x, depth, semi)});
  for (int i = 0; i < 6; ++i) {
    const int x = 20 + i * 70, y = 10 + (i % 3) * 60, w = 17 + i * 9, h = 13 + i * 7;
    // The modulation colour starts with a channel below the neutral 0x80 and ends with all above
    // it, without a carry between channels: 0x508090 + 5 * 0x101010 = 0xA0D0E0. Raw sprites ignore
    // it.
    gp0({cmd(op, 0x508090u + (u32)i * 0x101010u), xy(x, y), clut_word(0, clut_y) | uv(i * 11, i * 23), wh(w, h)});
  }
}

inline std::vector<Scene> scenes() {
  return {
      {"FlatRectangles",
       [] {
         for (int i = 0; i < 40; ++i)
           gp0({cmd(0x60, rgb5(i % 32, (i * 7) % 32, (i * 13) % 32)), xy((i * 37) % 480, (i * 53) % 240),
                wh(1 + (i * 11) % 90, 1 + (i * 17) % 70)});
       },
       0, 0},
      {"SmallFlatTriangles",
       [] {
         for (int i = 0; i < 60; ++i) {
           const int x = (i * 41) % 440, y = (i * 29) % 200, a = (i * 7) % 23, b = (i * 5) % 19;
           gp0({cmd(0x20, rgb5((i * 3) % 32, (i * 9) % 32, 31 - i % 32)), xy(x, y), xy(x + 2 + a, y + b / 2),
                xy(x + b % 9, y + 3 + a)});
         }
       },
       100, 31, false},
      // Top vertices whose edges leave them at shallow slopes: the console
      // draws no pixel at such an apex.
      {"ShallowEdgeApexes",
       [] {
         for (int i = 0; i < 8; ++i) {
           const int x = 20 + i * 50, y = 10 + i * 20;
           gp0({cmd(0x20, rgb5(31, 16, i * 4)), xy(x, y), xy(x + 400 - i * 40, y + 1 + i * 3), xy(x + 140, y + 190)});
         }
       },
       0, 0},
      {"SemiTransparentRectanglesInEachMode",
       [] {
         // Bits 5 and 6 choose the blend: half and half, sum, difference, sum with a quarter. The
         // rectangles are 30 high but 25 rows apart, so neighbours overlap by five rows and blend
         // over blended pixels.
         for (int mode = 0; mode < 4; ++mode) {
           gp0({0xE1000000u | (u32)mode << 5});
           for (int i = 0; i < 8; ++i)
             gp0({cmd(0x62, rgb5((i * 5 + mode) % 32, (i * 11) % 32, (31 - i * 4) & 31)),
                  xy(mode * 120 + i * 9, 20 + i * 25), wh(60, 30)});
         }
       },
       1500, 1},
      {"SemiTransparentTrianglesInEachMode",
       [] {
         for (int mode = 0; mode < 4; ++mode) {
           gp0({0xE1000000u | (u32)mode << 5});
           for (int i = 0; i < 6; ++i) {
             const int x = mode * 120 + i * 13, y = 10 + i * 30;
             gp0({cmd(0x22, rgb5(31 - i * 3, i * 5, 16)), xy(x, y), xy(x + 30, y + 9), xy(x + 11, y + 28)});
           }
         }
       },
       500, 31, false},
      {"Sprites4Bit", [] { sprites(0x64, 0, kPage4X, kClut4Y, 0); }, 0, 0},
      {"Sprites8Bit", [] { sprites(0x64, 1, kPage8X, kClut8Y, 0); }, 0, 0},
      {"Sprites15Bit", [] { sprites(0x64, 2, kPage15X, 0, 0); }, 0, 0},
      {"RawSprites", [] { sprites(0x65, 1, kPage8X, kClut8Y, 0); }, 0, 0},
      {"SemiTransparentSpritesInEachMode",
       [] {
         // Modes 0 to 3 use 4, 8, 15 and again 4 bits per texel. Only texels with bit 15 blend,
         // the rest are drawn opaque.
         for (int mode = 0; mode < 4; ++mode) sprites(0x66, mode % 3, mode % 3 == 0 ? kPage4X : mode % 3 == 1 ? kPage8X : kPage15X,
                                                     mode % 3 == 0 ? kClut4Y : kClut8Y, mode);
       },
       60, 1},
      {"OverlappingBlendedSprites",
       [] {
         // Opaque and blended sprites of every mode piled on each other: each
         // blends over the finished one before it, also within one draw.
         for (int i = 0; i < 16; ++i) {
           // Mode by 4 and depth by 3 cover all twelve pairs within the 16 sprites; 4, 9 and 14
           // are the opaque ones.
           const int mode = i % 4, depth = i % 3, page = depth == 0 ? kPage4X : depth == 1 ? kPage8X : kPage15X;
           gp0({0xE1000000u | page_attr(page, depth, mode)});
           gp0({cmd(i % 5 == 4 ? 0x64 : 0x66, 0x606060u + (u32)i * 0x050709u), xy(30 + i * 6, 20 + i * 4),
                clut_word(0, depth == 0 ? kClut4Y : kClut8Y) | uv(i * 3, i * 5), wh(70, 50)});
         }
       },
       150, 1},
      {"MirroredSprites",
       [] {
         // Bits 12 and 13 of the draw mode flip sprites in x and y: the first sprite is turned
         // both ways, the second in x only.
         gp0({0xE1000000u | page_attr(kPage15X, 2) | 0x3000u});
         gp0({cmd(0x65), xy(100, 100), uv(60, 70), wh(40, 30)});
         gp0({0xE1000000u | page_attr(kPage15X, 2) | 0x1000u});
         gp0({cmd(0x65), xy(200, 100), uv(60, 70), wh(40, 30)});
       },
       0, 0},
      {"TextureWindow",
       [] {
         // The fields count in 8 texels. x mask 3 with offset 1 replaces bits 3 and 4 of u by 8,
         // so u 20 reads 12. y mask 2 clears bit 4 of v, so 23 reads 7; its offset 1 lies outside
         // the mask and has no effect.
         gp0({0xE2000000u | 3u | 2u << 5 | 1u << 10 | 1u << 15});
         sprites(0x64, 2, kPage15X, 0, 0);
         gp0({0xE2000000u});
       },
       0, 0},
      {"MaskSetThenCheck",
       [] {
         // Bit 0 sets bit 15 on the pixels drawn, bit 1 protects pixels that have it. The green
         // rectangle therefore leaves the red one whole where they meet. The closing 0 keeps the
         // setting out of the next scene.
         gp0({0xE6000001u});
         gp0({cmd(0x60, rgb5(31, 0, 0)), xy(10, 10), wh(100, 50)});
         sprites(0x64, 2, kPage15X, 0, 0);
         gp0({0xE6000002u});
         gp0({cmd(0x60, rgb5(0, 31, 0)), xy(40, 20), wh(200, 120)});
         gp0({cmd(0x20, rgb5(0, 0, 31)), xy(0, 0), xy(60, 10), xy(20, 50)});
         sprites(0x66, 1, kPage8X, kClut8Y, 1);
         gp0({0xE6000003u});
         gp0({cmd(0x62, rgb5(9, 9, 9)), xy(30, 30), wh(300, 150)});
         gp0({0xE6000000u});
       },
       20, 31, false},
      {"OpaqueTexelMaskBitsThenCheck",
       [] {
         // Texels carrying bit 15 drawn without mask set mark their pixels;
         // a following mask-tested draw must leave those pixels alone.
         sprites(0x64, 2, kPage15X, 0, 0);
         gp0({0xE6000002u});
         gp0({cmd(0x60, rgb5(31, 31, 0)), xy(0, 0), wh(480, 220)});
         gp0({0xE6000000u});
       },
       0, 0},
      {"FillsWrapAtBothEdges",
       [] {
         // 64 columns from 992 wrap to 0..31, and 16 rows from 504 wrap to 0..7. The next fill's
         // width of 100 is rounded up to 112, as fills work in steps of 16 columns.
         gp0({0x02000000u | rgb5(3, 20, 9), xy(992, 504), wh(64, 16)});
         gp0({0x02000000u | rgb5(31, 31, 31), xy(16, 300), wh(100, 20)});
         gp0({0xE6000003u});
         gp0({0x02000000u | rgb5(1, 2, 3), xy(0, 0), wh(32, 32)});  // ignores the mask bits
         gp0({0xE6000000u});
       },
       0, 0},
      {"CopiesWrapAtBothEdges",
       [] {
         // The first two copies wrap in the source, after 14 columns and after 12 rows; the third
         // wraps in the destination, after 24 columns and 22 rows.
         gp0({0x80000000u, xy(1010, 0), xy(0, 300), wh(32, 32)});
         gp0({0x80000000u, xy(700, 500), xy(300, 300), wh(40, 30)});
         gp0({0x80000000u, xy(100, 100), xy(1000, 490), wh(50, 40)});
       },
       0, 0},
      {"OverlappingCopies",
       [] {
         gp0({0x80000000u, xy(10, 10), xy(11, 10), wh(100, 40)});  // one column right
         gp0({0x80000000u, xy(200, 10), xy(200, 13), wh(50, 40)});  // three rows down: rows read again
         gp0({0x80000000u, xy(300, 50), xy(300, 45), wh(50, 40)});  // up
       },
       0, 0},
      {"CopiesUnderTheMaskBits",
       [] {
         gp0({0xE6000001u});
         gp0({cmd(0x60, rgb5(31, 0, 31)), xy(0, 300), wh(20, 20)});
         // The next copy must leave out 15 x 20 pixels of the marked rectangle; the later copy
         // under bit 0 marks what it writes.
         gp0({0xE6000002u});
         gp0({0x80000000u, xy(0, 0), xy(5, 295), wh(40, 40)});
         gp0({0xE6000001u});
         gp0({0x80000000u, xy(100, 0), xy(100, 300), wh(40, 40)});
         gp0({0xE6000000u});
       },
       0, 0},
      {"UploadsBetweenDraws",
       [] {
         gp0({cmd(0x60, rgb5(5, 10, 15)), xy(0, 0), wh(200, 100)});
         upload(50, 20, 30, 20, pattern(600, 9, false));
         gp0({cmd(0x60, rgb5(25, 10, 15)), xy(60, 30), wh(10, 100)});
         // The drawn rectangle as a texture page: the GPU's pixels are read.
         gp0({0xE1000000u | page_attr(0, 2)});
         // The page holds drawn and uploaded pixels on top of each other, so earlier draws and
         // uploads must have landed in order before it is sampled.
         gp0({cmd(0x65), xy(300, 0), uv(0, 0), wh(120, 120)});
       },
       0, 0},
      {"GouraudTriangles",
       [] {
         for (int i = 0; i < 20; ++i) {
           const int x = (i * 47) % 400, y = (i * 31) % 180;
           gp0({cmd(0x30, 0x0000FFu + (u32)i * 0x0A0B0Cu), xy(x, y), 0x00FF00u + (u32)i * 0x030507u, xy(x + 25, y + 7),
                0xFF0000u, xy(x + 9, y + 30)});
         }
       },
       200, 31, false},
      {"TexturedTriangles",
       [] {
         for (int i = 0; i < 12; ++i) {
           const int x = (i * 61) % 400, y = (i * 37) % 180;
           const int depth = i % 3, page = depth == 0 ? kPage4X : depth == 1 ? kPage8X : kPage15X;
           // Coordinates grow by one texel per pixel in both directions. The first vertex carries
           // the CLUT and the second the page, so no draw mode is sent.
           gp0({cmd(0x25), xy(x, y), clut_word(0, depth == 0 ? kClut4Y : kClut8Y) | uv(0, 0), xy(x + 40, y + 5),
                page_attr(page, depth) << 16 | uv(40, 5), xy(x + 6, y + 35), uv(6, 35)});
         }
       },
       80, 31, false},
      {"RotatedTexturedTriangles",
       [] {
         for (int i = 0; i < 12; ++i) {
           const int x = (i * 61) % 400, y = (i * 37) % 180;
           gp0({cmd(0x24, 0x808080u), xy(x, y), clut_word(0, kClut8Y) | uv(10, 10), xy(x + 40, y + 12),
                page_attr(kPage8X, 1) << 16 | uv(70, 20), xy(x + 8, y + 37), uv(15, 60)});
         }
       },
       200, 31, false},
      {"Lines",
       [] {
         for (int i = 0; i < 30; ++i) {
           const int x = (i * 43) % 400, y = (i * 19) % 200;
           gp0({cmd(0x40, rgb5(31, i, 31 - i)), xy(x, y), xy(x + (i * 7) % 60 - 20, y + (i * 11) % 40)});
         }
         gp0({cmd(0x50, 0xFF0000u), xy(10, 230), 0x0000FFu, xy(300, 250)});
       },
       1000, 31, false},
  };
}

struct Diff {
  int mismatches = 0, max_channel = 0, mask = 0;
  std::string first;  // the first few differing pixels
};

// Both images are taken as 1024 wide, and b must be at least as long as a, whose length alone
// bounds the loop.
inline Diff compare(const std::vector<u16> &a, const std::vector<u16> &b) {
  Diff d;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (++d.mismatches <= 6)
      d.first += " (" + std::to_string(i % 1024) + "," + std::to_string(i / 1024) + ") " + std::to_string(a[i]) + "/" +
                 std::to_string(b[i]);
    // Bit 15 is counted apart, so a pixel that differs in it alone is a mismatch with a channel
    // difference of 0.
    if ((a[i] ^ b[i]) & 0x8000) ++d.mask;
    for (int c = 0; c < 3; ++c)
      d.max_channel = std::max(d.max_channel, std::abs(((a[i] >> (5 * c)) & 31) - ((b[i] >> (5 * c)) & 31)));
  }
  return d;
}

}  // namespace scenetest
