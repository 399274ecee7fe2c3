// flag_sheet OUT.png: the launcher's country-flag sheet, 26 x 26 cells of
// 48 x 32 pixels (row the code's first letter, column its second), holding
// the flags drawn from stripes, Nordic crosses and discs; every other cell
// stays clear, so the launcher shows that code in brackets.
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCellW = 48, kCellH = 32, kSheetW = 26 * kCellW, kSheetH = 26 * kCellH;

enum Kind { kRows, kColumns, kCross, kDisc };

/* Stripes of equal weight unless `weights` says otherwise; a cross of
   `colours[1]` (with `colours[2]` inside when set) on `colours[0]`; a disc
   of `colours[1]` on `colours[0]`, its centre `at` of the width across. */
struct Flag {
  const char *code;
  Kind kind;
  uint32_t colours[3];
  int count;
  int weights[3];
  double at;
};

const Flag kFlags[] = {
    {"AM", kRows, {0xD90012, 0x0033A0, 0xF2A800}, 3, {1, 1, 1}, 0},
    {"AT", kRows, {0xC8102E, 0xFFFFFF, 0xC8102E}, 3, {1, 1, 1}, 0},
    {"BD", kDisc, {0x006A4E, 0xF42A41}, 2, {}, 0.45},
    {"BE", kColumns, {0x000000, 0xFDDA24, 0xEF3340}, 3, {1, 1, 1}, 0},
    {"BG", kRows, {0xFFFFFF, 0x00966E, 0xD62612}, 3, {1, 1, 1}, 0},
    {"BO", kRows, {0xD52B1E, 0xF9E300, 0x007934}, 3, {1, 1, 1}, 0},
    {"CI", kColumns, {0xF77F00, 0xFFFFFF, 0x009E60}, 3, {1, 1, 1}, 0},
    {"CO", kRows, {0xFCD116, 0x003893, 0xCE1126}, 3, {2, 1, 1}, 0},
    {"DE", kRows, {0x000000, 0xDD0000, 0xFFCE00}, 3, {1, 1, 1}, 0},
    {"DK", kCross, {0xC8102E, 0xFFFFFF}, 2, {}, 0},
    {"EE", kRows, {0x0072CE, 0x000000, 0xFFFFFF}, 3, {1, 1, 1}, 0},
    {"FI", kCross, {0xFFFFFF, 0x002F6C}, 2, {}, 0},
    {"FR", kColumns, {0x0055A4, 0xFFFFFF, 0xEF4135}, 3, {1, 1, 1}, 0},
    {"GA", kRows, {0x009E60, 0xFCD116, 0x3A75C4}, 3, {1, 1, 1}, 0},
    {"GN", kColumns, {0xCE1126, 0xFCD116, 0x009460}, 3, {1, 1, 1}, 0},
    {"HU", kRows, {0xCE2939, 0xFFFFFF, 0x477050}, 3, {1, 1, 1}, 0},
    {"ID", kRows, {0xFF0000, 0xFFFFFF}, 2, {1, 1}, 0},
    {"IE", kColumns, {0x169B62, 0xFFFFFF, 0xFF883E}, 3, {1, 1, 1}, 0},
    {"IS", kCross, {0x02529C, 0xFFFFFF, 0xDC1E35}, 3, {}, 0},
    {"IT", kColumns, {0x009246, 0xFFFFFF, 0xCE2B37}, 3, {1, 1, 1}, 0},
    {"JP", kDisc, {0xFFFFFF, 0xBC002D}, 2, {}, 0.5},
    {"LT", kRows, {0xFDB913, 0x006A44, 0xC1272D}, 3, {1, 1, 1}, 0},
    {"LU", kRows, {0xED2939, 0xFFFFFF, 0x00A1DE}, 3, {1, 1, 1}, 0},
    {"MC", kRows, {0xCE1126, 0xFFFFFF}, 2, {1, 1}, 0},
    {"ML", kColumns, {0x14B53A, 0xFCD116, 0xCE1126}, 3, {1, 1, 1}, 0},
    {"NG", kColumns, {0x008751, 0xFFFFFF, 0x008751}, 3, {1, 1, 1}, 0},
    {"NL", kRows, {0xAE1C28, 0xFFFFFF, 0x21468B}, 3, {1, 1, 1}, 0},
    {"NO", kCross, {0xBA0C2F, 0xFFFFFF, 0x00205B}, 3, {}, 0},
    {"PE", kColumns, {0xD91023, 0xFFFFFF, 0xD91023}, 3, {1, 1, 1}, 0},
    {"PL", kRows, {0xFFFFFF, 0xDC143C}, 2, {1, 1}, 0},
    {"PW", kDisc, {0x4AADD6, 0xFFDE00}, 2, {}, 0.44},
    {"RO", kColumns, {0x002B7F, 0xFCD116, 0xCE1126}, 3, {1, 1, 1}, 0},
    {"RU", kRows, {0xFFFFFF, 0x0039A6, 0xD52B1E}, 3, {1, 1, 1}, 0},
    {"SE", kCross, {0x006AA7, 0xFECC00}, 2, {}, 0},
    {"SL", kRows, {0x1EB53A, 0xFFFFFF, 0x0072C6}, 3, {1, 1, 1}, 0},
    {"TD", kColumns, {0x002664, 0xFECB00, 0xC60C30}, 3, {1, 1, 1}, 0},
    {"UA", kRows, {0x0057B7, 0xFFD700}, 2, {1, 1}, 0},
    {"YE", kRows, {0xCE1126, 0xFFFFFF, 0x000000}, 3, {1, 1, 1}, 0},
};

/* The stripe of position `p` out of `size` by the flag's weights. */
uint32_t stripe(const Flag &f, int p, int size) {
  int total = 0;
  for (int i = 0; i < f.count; i++) total += f.weights[i];
  int edge = 0;
  for (int i = 0; i < f.count; i++) {
    edge += f.weights[i];
    if (p * total < edge * size) return f.colours[i];
  }
  return f.colours[f.count - 1];
}

/* Nordic proportions: the upright 12 to 16 pixels from the hoist, the bar
   rows 12 to 20; the inner cross half as wide. */
uint32_t cross(const Flag &f, int x, int y) {
  const bool outer = (x >= 12 && x < 20) || (y >= 12 && y < 20);
  const bool inner = (x >= 14 && x < 18) || (y >= 14 && y < 18);
  if (f.count == 3 && inner) return f.colours[2];
  return outer ? f.colours[1] : f.colours[0];
}

uint32_t disc(const Flag &f, int x, int y) {
  const double dx = x + 0.5 - f.at * kCellW, dy = y + 0.5 - kCellH / 2.0, r = kCellH * 0.3;
  return dx * dx + dy * dy <= r * r ? f.colours[1] : f.colours[0];
}

uint32_t colour(const Flag &f, int x, int y) {
  switch (f.kind) {
    case kRows:
      return stripe(f, y, kCellH);
    case kColumns:
      return stripe(f, x, kCellW);
    case kCross:
      return cross(f, x, y);
    case kDisc:
      return disc(f, x, y);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: flag_sheet OUT.png\n");
    return 2;
  }
  std::vector<uint8_t> rgba((size_t)kSheetW * kSheetH * 4, 0);
  for (const Flag &f : kFlags) {
    const int row = f.code[0] - 'A', column = f.code[1] - 'A';
    for (int y = 0; y < kCellH; y++)
      for (int x = 0; x < kCellW; x++) {
        const uint32_t c = colour(f, x, y);
        uint8_t *p = &rgba[(((size_t)row * kCellH + y) * kSheetW + (size_t)column * kCellW + x) * 4];
        p[0] = (uint8_t)(c >> 16), p[1] = (uint8_t)(c >> 8), p[2] = (uint8_t)c, p[3] = 255;
      }
  }
  if (!stbi_write_png(argv[1], kSheetW, kSheetH, 4, rgba.data(), kSheetW * 4)) {
    std::fprintf(stderr, "flag_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
