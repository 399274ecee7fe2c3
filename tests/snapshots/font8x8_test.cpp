// The 8 x 8 font's UTF-8 reading and the glyphs beyond ASCII that the
// system's messages use.
#include "snapshots/font8x8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(Font8x8, DecodesUtf8AndStepsOverMalformedBytesOneAtATime) {
  struct Case {
    const char *text;
    uint32_t cp;
    int advance;
  };
  const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\xB3", 0x00F3, 2},           // o with acute
      {"\xE2\x80\x94x", 0x2014, 3},      // em dash
      {"\xE2\x86\x92", 0x2192, 3},       // right arrow
      {"\xF0\x9F\x98\x80", 0x1F600, 4},  // outside the font, still one character
      {"\x80", 0xFFFD, 1},               // stray continuation byte
      {"\xC0\xAF", 0xFFFD, 1},           // overlong "/"
      {"\xE2\x80", 0xFFFD, 1},           // cut short by the end
      {"\xE2\x28\xA1", 0xFFFD, 1},       // a lead byte without its continuation
      {"\xED\xA0\x80", 0xFFFD, 1},       // a surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1},   // above U+10FFFF
      {"\xFF", 0xFFFD, 1},
  };
  for (const Case &c : cases) {
    const char *p = c.text;
    EXPECT_EQ(psx_font8x8_next(&p), c.cp) << c.text;
    EXPECT_EQ(p - c.text, c.advance) << c.text;
  }
}

TEST(Font8x8, MessageMarksHaveGlyphsOfTheirOwn) {
  const uint8_t *question = psx_font8x8_glyph('?');
  // Em and en dash, ellipsis, the four arrows, minus, times, middle dot,
  // o acute, check mark, comparisons.
  const char *marks = "—–…←↑→↓−×·ó✓≤≥≈²";
  std::set<std::string> shapes;
  int n = 0;
  for (const char *p = marks; *p; ++n) {
    const uint32_t cp = psx_font8x8_next(&p);
    EXPECT_EQ(psx_font8x8_has(cp), 1) << std::hex << cp;
    const uint8_t *g = psx_font8x8_glyph(cp);
    EXPECT_NE(std::memcmp(g, question, 8), 0) << std::hex << cp;
    shapes.insert(std::string(reinterpret_cast<const char *>(g), 8));
  }
  EXPECT_EQ((int)shapes.size(), n);  // each its own shape
  // The em dash is one full-width bar on the middle row.
  const uint8_t dash[8] = {0, 0, 0, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(psx_font8x8_glyph(0x2014), dash, 8), 0);
  EXPECT_EQ(psx_font8x8_has(0x1F600), 0);
  EXPECT_EQ(std::memcmp(psx_font8x8_glyph(0x1F600), question, 8), 0);
  EXPECT_EQ(std::memcmp(psx_font8x8_glyph(0x7F), question, 8), 0);
}

}  // namespace
