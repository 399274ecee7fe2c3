/*
 * Finds emoji sequences in UTF-8 text and draws two-letter flags from an image of 26 by 26 cells.
 * The scan measures one element at a time and joins those linked by U+200D into a single result.
 * Rendering handles flags only: the text is turned into a letter pair, the pair picks a cell, and
 * the cell is scaled to the wanted height. The flag lookups and drawing share one global sheet, so
 * a load must have succeeded before any flag can be found. The win32 and FreeType renderers report
 * that they drew nothing.
 */
#include "launcher/launcher_emoji.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "util/utf8.h"

namespace {

// Both ends are included.
struct Range {
  uint32_t lo, hi;
};

/* Emoji by default. */
const Range kDefault[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

/* Emoji only with U+FE0F. */
const Range kWithSelector[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328},   {0x23CF, 0x23CF},   {0x23ED, 0x23EF}, {0x23F1, 0x23F2},
    {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},   {0x25B6, 0x25B6},   {0x25C0, 0x25C0}, {0x25FB, 0x25FC},
    {0x2600, 0x2604},   {0x260E, 0x260E},   {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623},   {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A}, {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},   {0x2668, 0x2668}, {0x267B, 0x267B},
    {0x267E, 0x267E},   {0x2692, 0x2692},   {0x2694, 0x2697},   {0x2699, 0x2699},   {0x269B, 0x269C}, {0x26A0, 0x26A0},
    {0x26A2, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CD},   {0x26CF, 0x26CF},   {0x26D1, 0x26D1}, {0x26D3, 0x26D3},
    {0x26E9, 0x26E9},   {0x26EB, 0x26F1},   {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704}, {0x2708, 0x2709},
    {0x270C, 0x270D},   {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716}, {0x271D, 0x271D},
    {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},   {0x2763, 0x2764}, {0x27A1, 0x27A1},
    {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x3030, 0x3030},   {0x303D, 0x303D},   {0x3297, 0x3297}, {0x3299, 0x3299},
    {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202}, {0x1F237, 0x1F237},
};

template <size_t N>
bool in(const Range (&table)[N], uint32_t cp) {
  for (const Range &r : table)
    if (cp >= r.lo && cp <= r.hi) return true;
  return false;
}

// The 26 regional indicators, standing for A to Z in order.
bool regional(uint32_t cp) {
  return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// The five skin tone modifiers.
bool modifier(uint32_t cp) {
  return cp >= 0x1F3FB && cp <= 0x1F3FF;
}

// A length of 0 means the end of the text, which keeps it apart from an undecodable byte, whose
// length is 1.
struct Cp {
  uint32_t cp;
  size_t len;
};

/* One character at `at` (U+FFFD, length 1, for anything undecodable). */
Cp decode(const uint8_t *s, size_t n, size_t at) {
  if (at >= n) return {0xFFFD, 0};
  uint32_t cp;
  const int len = utf8_decode(s + at, n - at, &cp);
  return len ? Cp{cp, (size_t)len} : Cp{0xFFFD, 1};
}

/* The length of the emoji element at `at`, 0 when there is none. */
size_t element(const uint8_t *s, size_t n, size_t at) {
  const Cp first = decode(s, n, at);
  if (!first.len) return 0;
  size_t end = at + first.len;
  const uint32_t c = first.cp;
  // Keycaps: the character, an optional U+FE0F, then U+20E3. A plain "1" gives 0 and stays text,
  // while the full sequence is 1 + 3 + 3 = 7 bytes.
  if (c == '#' || c == '*' || (c >= '0' && c <= '9')) {
    Cp next = decode(s, n, end);
    if (next.len && next.cp == 0xFE0F) {
      end += next.len;
      next = decode(s, n, end);
    }
    return next.len && next.cp == 0x20E3 ? end + next.len - at : 0;
  }
  // Must come before the table lookup, which also contains these characters and would take them
  // singly. Two form a flag of 8 bytes; of three in a row the last stands alone with 4.
  if (regional(c)) {
    const Cp next = decode(s, n, end);
    return (next.len && regional(next.cp) ? end + next.len : end) - at;
  }
  const bool by_default = in(kDefault, c);
  if (!by_default && !in(kWithSelector, c)) return 0;
  Cp next = decode(s, n, end);
  if (next.len && next.cp == 0xFE0F) {
    end += next.len;
    next = decode(s, n, end);
  } else if (!by_default) {
    // U+2764 alone is text; followed by U+FE0F it is an emoji of 6 bytes.
    return 0;
  }
  // A modifier does not take another modifier, so two in a row are two elements.
  if (next.len && modifier(next.cp) && !modifier(c)) {
    end += next.len;
    next = decode(s, n, end);
  }
  if (!by_default) return end - at;
  /* Tags U+E0020..U+E007E ended by U+E007F. */
  size_t tag_end = end;
  bool tags = false;
  // `tag_end` runs ahead while `end` stays put, so tags without the closing U+E007F are not
  // counted. A black flag with five tags and the terminator is 4 + 20 + 4 = 28 bytes.
  while (next.len && next.cp >= 0xE0020 && next.cp <= 0xE007E) {
    tag_end += next.len;
    tags = true;
    next = decode(s, n, tag_end);
  }
  if (tags && next.len && next.cp == 0xE007F) end = tag_end + next.len;
  return end - at;
}

// Four bytes per pixel. `has` is indexed by first letter, then second, matching the sheet's rows
// and columns.
struct FlagSheet {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0, cell_w = 0, cell_h = 0;
  bool has[26][26] = {};
};
// Owned here; null until a sheet loads, and replaced only by a later successful load.
FlagSheet *g_sheet = nullptr;

int letter(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

}  // namespace

extern "C" {

// Reports the first emoji at or after `from`, which should lie on a character boundary. To go on,
// call again from start plus length. On 0 the outputs are left unwritten.
int pelmora_emoji_scan(const char *text, size_t length, size_t from, size_t *out_start, size_t *out_length) {
  if (!text || !out_start || !out_length) return 0;
  const uint8_t *s = reinterpret_cast<const uint8_t *>(text);
  for (size_t at = from; at < length;) {
    size_t len = element(s, length, at);
    if (!len) {
      // Inside the text this is at least 1, even for a bad byte, so the scan always moves on.
      at += decode(s, length, at).len;
      continue;
    }
    for (;;) {
      const Cp joiner = decode(s, length, at + len);
      if (!joiner.len || joiner.cp != 0x200D) break;
      const size_t more = element(s, length, at + len + joiner.len);
      // A joiner with no emoji after it is left out of the result. Two 4-byte emoji around a
      // 3-byte joiner give 11 bytes.
      if (!more) break;
      len += joiner.len + more;
    }
    *out_start = at;
    *out_length = len;
    return 1;
  }
  return 0;
}

const char *pelmora_emoji_backend_name(void) {
  return "none";
}

int pelmora_emoji_backend_available(void) {
  return 0;
}

const char *pelmora_emoji_freetype_name(void) {
  return "none";
}

int pelmora_emoji_render_win32(const char *, size_t, int, PelmoraEmojiSprite *) {
  return 0;
}

int pelmora_emoji_render_freetype(const char *, size_t, int, PelmoraEmojiSprite *) {
  return 0;
}

// The sprite is emptied without freeing, so pixels it still holds must be released first. After a
// failed lookup it stays empty.
int pelmora_emoji_render(const char *text, size_t length, int height, PelmoraEmojiSprite *sprite) {
  if (!text || !length || height <= 0 || !sprite) return 0;
  *sprite = PelmoraEmojiSprite{};
  char a = 0, b = 0;
  if (!pelmora_emoji_flags_code(text, length, &a, &b) || !pelmora_emoji_flags_has(a, b)) return 0;
  return pelmora_emoji_flags_render(a, b, height, sprite);
}

void pelmora_emoji_free(PelmoraEmojiSprite *sprite) {
  if (!sprite) return;
  // Matches the calloc in pelmora_emoji_flags_render; emptying the sprite afterwards lets it be
  // passed here again.
  std::free(sprite->pixels);
  *sprite = PelmoraEmojiSprite{};
}

int pelmora_emoji_flags_load(const char *path) {
  if (!path || !*path) return 0;
  int w = 0, h = 0, channels = 0;
  unsigned char *rgba = stbi_load(path, &w, &h, &channels, 4);
  if (!rgba) return 0;
  // Both sides must divide evenly into 26 cells, or the cell offsets would drift across the sheet.
  if (w <= 25 || h <= 25 || w % 26 || h % 26) {
    stbi_image_free(rgba);
    return 0;
  }
  FlagSheet *sheet = new FlagSheet;
  sheet->rgba.assign(rgba, rgba + (size_t)w * (size_t)h * 4);
  stbi_image_free(rgba);
  sheet->width = w;
  sheet->height = h;
  sheet->cell_w = w / 26;
  sheet->cell_h = h / 26;
  for (int r = 0; r < 26; r++)
    for (int c = 0; c < 26; c++) {
      // A flag exists when its cell has at least one pixel with non-zero alpha, the fourth byte.
      bool any = false;
      for (int y = 0; y < sheet->cell_h && !any; y++)
        for (int x = 0; x < sheet->cell_w && !any; x++)
          any =
              sheet->rgba[((size_t)(r * sheet->cell_h + y) * (size_t)w + (size_t)(c * sheet->cell_w + x)) * 4 + 3] != 0;
      sheet->has[r][c] = any;
    }
  // The old sheet goes only once the new one is complete, so a failed load keeps the former flags.
  delete g_sheet;
  g_sheet = sheet;
  return 1;
}

int pelmora_emoji_flags_available(void) {
  return g_sheet ? 1 : 0;
}

int pelmora_emoji_flags_has(char first, char second) {
  const int a = letter(first), b = letter(second);
  return g_sheet && a >= 0 && b >= 0 && g_sheet->has[a][b] ? 1 : 0;
}

int pelmora_emoji_flags_code(const char *text, size_t length, char *first, char *second) {
  // Each regional indicator takes four bytes, so a flag is exactly 8. U+1F1E9 U+1F1EA gives 'D'
  // and 'E'.
  if (!text || length != 8) return 0;
  const uint8_t *s = reinterpret_cast<const uint8_t *>(text);
  const Cp a = decode(s, length, 0);
  if (a.len != 4 || !regional(a.cp)) return 0;
  const Cp b = decode(s, length, 4);
  if (b.len != 4 || !regional(b.cp)) return 0;
  if (first) *first = (char)('A' + (a.cp - 0x1F1E6));
  if (second) *second = (char)('A' + (b.cp - 0x1F1E6));
  return 1;
}

int pelmora_emoji_flags_render(char first, char second, int height, PelmoraEmojiSprite *sprite) {
  if (!g_sheet || !sprite || height <= 0) return 0;
  // The cell offsets below subtract 'A', so lower case is refused here although
  // pelmora_emoji_flags_has accepts it.
  if (first < 'A' || first > 'Z' || second < 'A' || second > 'Z' || !pelmora_emoji_flags_has(first, second)) return 0;
  const FlagSheet &f = *g_sheet;
  // Keeps the cell's proportions: a 40 by 30 cell drawn at height 24 is 32 wide.
  const int width = (int)std::lround((double)f.cell_w * height / f.cell_h);
  if (width <= 0) return 0;
  // Zeroed memory leaves the pixels skipped below fully transparent. On success the sprite owns
  // the buffer, to be released with pelmora_emoji_free.
  uint32_t *pixels = static_cast<uint32_t *>(std::calloc((size_t)width * (size_t)height, 4));
  if (!pixels) return 0;
  const int ox = (second - 'A') * f.cell_w, oy = (first - 'A') * f.cell_h;
  // The source pixels covered by output pixel i, at least one. Enlarging 10 to 20, i = 2 computes
  // 1..1, which is widened to 1..2 so that there is something to average.
  const auto span = [](int i, int cell, int out, int *lo, int *hi) {
    *lo = (int)((long long)i * cell / out);
    *hi = std::min(std::max((int)((long long)(i + 1) * cell / out), *lo + 1), cell);
  };
  for (int y = 0; y < height; y++) {
    int y0, y1;
    span(y, f.cell_h, height, &y0, &y1);
    for (int x = 0; x < width; x++) {
      int x0, x1;
      span(x, f.cell_w, width, &x0, &x1);
      double sum[3] = {0, 0, 0}, alpha = 0;
      int count = 0;
      for (int sy = y0; sy < y1; sy++)
        for (int sx = x0; sx < x1; sx++) {
          const uint8_t *p = &f.rgba[((size_t)(oy + sy) * (size_t)f.width + (size_t)(ox + sx)) * 4];
          const double a = p[3] / 255.0;
          // Colour is weighted by alpha, so transparent pixels don't tint the edges: opaque red
          // averaged with an empty pixel stays 255 red, with alpha 128.
          for (int c = 0; c < 3; c++) sum[c] += p[c] * a;
          alpha += a;
          count++;
        }
      if (!count || alpha <= 0.0) continue;
      uint8_t out[4];
      for (int c = 0; c < 3; c++) out[c] = (uint8_t)std::lround(sum[c] / alpha);
      out[3] = (uint8_t)std::lround(alpha / count * 255.0);
      // Copying bytes keeps the order R, G, B, A in memory on any byte order.
      std::memcpy(&pixels[(size_t)y * (size_t)width + (size_t)x], out, 4);
    }
  }
  sprite->width = width;
  sprite->height = height;
  sprite->pixels = pixels;
  return 1;
}

}  // extern "C"
