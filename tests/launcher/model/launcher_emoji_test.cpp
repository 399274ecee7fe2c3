// Emoji clusters found in UTF-8 text (a table of sequences with the lengths
// the emoji rules give) and flag sprites cut from a sheet the test draws:
// its size rules, which flags it has, and sprites scaled up and down with
// alpha-weighted colours.
#include "util/utf8.h"
#include "launcher/launcher_emoji.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"

namespace {

/* UTF-8 of one code point. */
std::string u(uint32_t cp) {
  // Four bytes hold the longest UTF-8 sequence. Nothing terminates the buffer, so the string's
  // length has to come from the encoder's return value.
  char b[4];
  return std::string(b, (size_t)utf8_encode(cp, b));
}

// Maps each ASCII letter to its tag character, for example 'g' (0x67) to U+E0067, which takes four
// bytes. The closing U+E007F is left to the caller, so that a sequence without its end can be
// built too.
std::string tags(const char *letters) {
  std::string s;
  for (const char *p = letters; *p; p++) s += u(0xE0000 + (uint32_t)*p);
  return s;
}

TEST(Emoji, ScanFindsTheFirstClusterAndItsLength) {
  const std::string flag = u(0x1F3F4), joiner = u(0x200D);
  // Start and length count bytes, not code points. The tag sequence is 4 + 5 * 4 + 4 = 28 and the
  // family 3 * 4 + 2 * 3 = 18. A sequence that breaks off falls back to its leading emoji, 4 bytes
  // long, and malformed bytes before a cluster are stepped over one at a time.
  const struct {
    const char *name;
    std::string text;
    int found;
    size_t start, length;
  } cases[] = {
      {"copyright alone", u(0xA9), 0, 0, 0},
      {"copyright, selector, tone", u(0xA9) + u(0xFE0F) + u(0x1F3FB), 1, 0, 9},
      {"keycap", "1" + u(0x20E3), 1, 0, 4},
      {"keycap with selector", "#" + u(0xFE0F) + u(0x20E3), 1, 0, 7},
      {"digit alone", "1", 0, 0, 0},
      {"tag sequence", flag + tags("gbeng") + u(0xE007F), 1, 0, 28},
      {"tags without their end", flag + tags("gbeng"), 1, 0, 4},
      {"lone skin tone", u(0x1F3FB), 1, 0, 4},
      {"thumbs up with tone", u(0x1F44D) + u(0x1F3FB), 1, 0, 8},
      {"flag pair", u(0x1F1EF) + u(0x1F1F5), 1, 0, 8},
      {"one regional indicator", u(0x1F1EF) + "x", 1, 0, 4},
      {"family", u(0x1F468) + joiner + u(0x1F469) + joiner + u(0x1F467), 1, 0, 18},
      {"joiner before a letter", u(0x1F600) + joiner + "a", 1, 0, 4},
      {"after text", "ab" + u(0xE9) + u(0x1F600), 1, 4, 4},
      {"after a bad byte", "\xff\xc3" + u(0x2B50), 1, 2, 3},
      {"selector-only symbol without it", u(0x2764) + " ok", 0, 0, 0},
      {"plain text", "hello", 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    size_t start = 99, length = 99;
    ASSERT_EQ(pelmora_emoji_scan(c.text.data(), c.text.size(), 0, &start, &length), c.found);
    // Where nothing is found, the offsets have no expected value and are not compared.
    if (!c.found) continue;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(length, c.length);
  }
  const std::string two = u(0x1F600) + "-" + u(0x1F601);
  size_t start = 0, length = 0;
  // Offset 1 lies inside the first emoji, whose remaining bytes cannot start a cluster. With 4
  // bytes for that emoji and 1 for the dash, the next one starts at 5.
  ASSERT_EQ(pelmora_emoji_scan(two.data(), two.size(), 1, &start, &length), 1);
  EXPECT_EQ(start, 5u) << "from a later offset";
  EXPECT_EQ(pelmora_emoji_scan(nullptr, 4, 0, &start, &length), 0);
  EXPECT_STREQ(pelmora_emoji_backend_name(), "none");
  EXPECT_EQ(pelmora_emoji_backend_available(), 0);
}

TEST(Emoji, FlagCodesAreTwoRegionalIndicators) {
  char a = 0, b = 0;
  const std::string jp = u(0x1F1EF) + u(0x1F1F5);
  ASSERT_EQ(pelmora_emoji_flags_code(jp.data(), jp.size(), &a, &b), 1);
  EXPECT_EQ(a, 'J');
  EXPECT_EQ(b, 'P');
  // The code needs exactly one pair: a third indicator makes the whole text fail instead of being
  // ignored.
  const std::string three = jp + u(0x1F1EA);
  EXPECT_EQ(pelmora_emoji_flags_code(three.data(), three.size(), &a, &b), 0);
  const std::string other = u(0x1F600) + u(0x1F1F5);
  EXPECT_EQ(pelmora_emoji_flags_code(other.data(), other.size(), nullptr, nullptr), 0);
}

/* A sheet of 26 x 26 cells of `cw` x `ch`: DE all red, JP with its left
   half clear and its right half blue, every other flag empty. */
std::string write_sheet(const TempDir &d, const char *name, int cw, int ch) {
  const int w = 26 * cw, h = 26 * ch;
  std::vector<uint8_t> rgba((size_t)w * h * 4, 0);
  const auto fill = [&](char first, char second, int x0, int x1, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = 0; y < ch; y++)
      for (int x = x0; x < x1; x++) {
        // The first letter picks the row of cells and the second the column. With cells of 20 x
        // 15, DE starts at y = 3 * 15 = 45 and x = 4 * 20 = 80.
        uint8_t *p = &rgba[(((size_t)(first - 'A') * ch + y) * w + (size_t)(second - 'A') * cw + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
      }
  };
  fill('D', 'E', 0, cw, 200, 0, 0);
  fill('J', 'P', cw / 2, cw, 0, 0, 255);
  const std::string path = (d / name).string();
  stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
  return path;
}

uint32_t pixel(const PelmoraEmojiSprite &s, int x, int y) {
  uint32_t v;
  // Copying the bytes, here and in rgba(), gives both sides the same memory order, so the
  // comparison does not depend on the machine's byte order.
  std::memcpy(&v, &s.pixels[(size_t)y * s.width + x], 4);
  return v;
}

uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t bytes[4] = {r, g, b, a};
  uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

TEST(Emoji, FlagSpritesComeFromTheSheet) {
  TempDir d;
  // The loaded sheet is kept between calls, so this check has to come before the first load.
  EXPECT_EQ(pelmora_emoji_flags_has('D', 'E'), 0) << "no sheet yet";
  ASSERT_EQ(pelmora_emoji_flags_load(write_sheet(d, "good.png", 20, 15).c_str()), 1) << "520 x 390";
  const std::string wrong = (d / "wrong.png").string();
  // A sheet must divide into 26 x 26 cells: 520 / 26 = 20 and 390 / 26 = 15 do, but 500 / 26 is
  // not whole.
  const std::vector<uint8_t> opaque(500 * 390 * 4, 255);
  stbi_write_png(wrong.c_str(), 500, 390, 4, opaque.data(), 500 * 4);
  EXPECT_EQ(pelmora_emoji_flags_load(wrong.c_str()), 0) << "500 x 390 is refused";
  EXPECT_EQ(pelmora_emoji_flags_load((d / "missing.png").c_str()), 0);
  EXPECT_EQ(pelmora_emoji_flags_load(""), 0);
  EXPECT_EQ(pelmora_emoji_flags_available(), 1) << "the sheet before stays";
  EXPECT_EQ(pelmora_emoji_flags_has('d', 'e'), 1);
  EXPECT_EQ(pelmora_emoji_flags_has('J', 'p'), 1);
  EXPECT_EQ(pelmora_emoji_flags_has('Q', 'Q'), 0);
  EXPECT_EQ(pelmora_emoji_flags_has('d', '1'), 0);

  PelmoraEmojiSprite s{};
  ASSERT_EQ(pelmora_emoji_flags_render('J', 'P', 30, &s), 1);
  // The width follows the cell's shape: 20 * 30 / 15 = 40.
  EXPECT_EQ(s.width, 40);
  EXPECT_EQ(s.height, 30);
  EXPECT_EQ(pixel(s, 0, 0), 0u) << "clear: transparent black";
  EXPECT_EQ(pixel(s, 39, 29), rgba(0, 0, 255, 255));
  pelmora_emoji_free(&s);
  EXPECT_EQ(s.pixels, nullptr);

  /* Height 5: width round(20 * 5 / 15) = 7; pixel 3 covers columns 8..10 of
     rows 0..2, one of three columns blue: alpha 3 / 9 of 255. */
  ASSERT_EQ(pelmora_emoji_flags_render('J', 'P', 5, &s), 1);
  EXPECT_EQ(s.width, 7);
  // The clear columns lower the alpha to 85 but leave blue at 255, because colours are weighted by
  // alpha. A plain average would darken the edge.
  EXPECT_EQ(pixel(s, 3, 0), rgba(0, 0, 255, 85));
  pelmora_emoji_free(&s);
  EXPECT_EQ(pelmora_emoji_flags_render('J', 'P', 0, &s), 0);
  EXPECT_EQ(pelmora_emoji_flags_render('Q', 'Q', 30, &s), 0);
  // Rendering is stricter than pelmora_emoji_flags_has(), which accepts small letters.
  EXPECT_EQ(pelmora_emoji_flags_render('j', 'p', 30, &s), 0) << "letters A..Z only";

  const std::string de = u(0x1F1E9) + u(0x1F1EA), smile = u(0x1F600);
  // This entry point takes text, so the pair of indicators has to be turned into D and E before
  // the sheet is used.
  ASSERT_EQ(pelmora_emoji_render(de.data(), de.size(), 30, &s), 1);
  EXPECT_EQ(pixel(s, 20, 15), rgba(200, 0, 0, 255));
  pelmora_emoji_free(&s);
  // The width is made non-zero first, so that the check after the failed call can tell a cleared
  // sprite from an untouched one.
  s.width = 5;
  EXPECT_EQ(pelmora_emoji_render(smile.data(), smile.size(), 30, &s), 0);
  EXPECT_EQ(s.width, 0) << "the sprite is zeroed";
}

}  // namespace
