// Emoji text in display form and back: clusters that render become sprite
// code points (EMOJI_SPRITE_BASE + index in order of first appearance),
// private-use code points from outside become U+FFFD, the output bounds cut
// at whole pieces, the sprite bounds (1,024 sprites, 8 MiB of pixels), the
// typing callback and the rate of atlas rebuilds. The store lives for the
// process, so each case uses clusters no earlier case has shown.
#include "util/utf8.h"
#include "launcher/launcher_emoji_text.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher_emoji.h"
#include "launcher/screens/emoji_widgets.h"
#include "tests/config/temp_files.h"

namespace {

/* UTF-8 of one code point. */
std::string u(uint32_t cp) {
  char b[4];
  return std::string(b, (size_t)utf8_encode(cp, b));
}

/* The two regional indicators of a country code. */
std::string flag(const char *code) {
  return u(0x1F1E6u + (uint32_t)(code[0] - 'A')) + u(0x1F1E6u + (uint32_t)(code[1] - 'A'));
}

std::string sprite(int index) {
  return u(EMOJI_SPRITE_BASE + (uint32_t)index);
}

std::string display(const std::string &text, size_t size = EMOJI_TEXT_MAX) {
  std::vector<char> out(size + 1, '#');
  emoji_display(text.c_str(), out.data(), size);
  EXPECT_EQ(out[size], '#') << "nothing written past the buffer";
  return out.data();
}

std::string restore(const std::string &text) {
  char out[EMOJI_TEXT_MAX + 1];
  out[EMOJI_TEXT_MAX] = '#';
  emoji_restore(text.c_str(), out);
  EXPECT_EQ(out[EMOJI_TEXT_MAX], '#');
  return out;
}

/* Every flag of a 26 x 26 sheet of 20 x 15 cells is opaque except QQ, and
   sprites are drawn 30 pixels tall (40 x 30). */
class EmojiText : public ::testing::Test {
 protected:
  void SetUp() override {
    const int cw = 20, ch = 15, w = 26 * cw, h = 26 * ch;
    std::vector<uint8_t> rgba((size_t)w * h * 4, 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (y / ch == 'Q' - 'A' && x / cw == 'Q' - 'A') continue;
        uint8_t *p = &rgba[((size_t)y * w + x) * 4];
        p[0] = (uint8_t)(y / ch * 9), p[1] = (uint8_t)(x / cw * 9), p[2] = 128, p[3] = 255;
      }
    const std::string path = (dir_ / "flags.png").string();
    stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
    ASSERT_EQ(pelmora_emoji_flags_load(path.c_str()), 1);
    emoji_set_px(30);
  }
  TempDir dir_;
};

TEST_F(EmojiText, DisplayAndRestoreOfATable) {
  const int base = emoji_sprite_count();
  const std::string de = flag("DE"), jp = flag("JP"), qq = flag("QQ"), smile = u(0x1F600), fffd = u(0xFFFD);
  const struct {
    const char *name;
    std::string plain, shown, restored;
  } cases[] = {
      {"plain text", "Ann & Bo", "Ann & Bo", "Ann & Bo"},
      {"a flag between words", "hi " + de + "!", "hi " + sprite(base) + "!", "hi " + de + "!"},
      {"the same flag keeps its sprite, a new one the next", jp + de, sprite(base + 1) + sprite(base), jp + de},
      {"no picture: the cluster's own bytes", "a" + smile, "a" + smile, "a" + smile},
      {"a region the sheet lacks", qq, qq, qq},
      {"U+F0000 is not a sprite", "x" + u(0xF0000), "x" + fffd, "x" + fffd},
      {"the last code point", u(0x10FFFD) + "y", fffd + "y", fffd + "y"},
      {"the private use area where sprites live", u(0xE000) + u(0xF8FF), fffd + fffd, fffd + fffd},
      {"the code points beside it", u(0xDFFF - 0x1000) + u(0xF900) + u(0xEFFFF),
       u(0xDFFF - 0x1000) + u(0xF900) + u(0xEFFFF), u(0xDFFF - 0x1000) + u(0xF900) + u(0xEFFFF)},
  };
  for (const auto &c : cases) {
    const std::string shown = display(c.plain);
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(restore(shown), c.restored) << c.name;
  }
  EXPECT_EQ(emoji_sprite_count(), base + 4) << "DE, JP, and unrendered the smile and QQ have entries";
  EXPECT_EQ(emoji_sprite_at(base)->codepoint, EMOJI_SPRITE_BASE + (uint32_t)base);
  EXPECT_EQ(emoji_sprite_at(base)->width, 40);
  EXPECT_EQ(emoji_sprite_at(base + 2)->loaded, 0);
  EXPECT_EQ(emoji_sprite_at(base + 2)->pixels, nullptr);
  EXPECT_EQ(display(qq), qq) << "its entry is found again";
  EXPECT_EQ(emoji_sprite_count(), base + 4);
  /* A code point at the sprite count (one past the last) is not restored;
     an unrendered entry's code point restores to its text. */
  EXPECT_EQ(restore(sprite(base + 4)), sprite(base + 4));
  EXPECT_EQ(restore(sprite(base + 3)), qq);
}

/* Cuts fall between whole pieces: "ab" and a 3-byte sprite fill 5 of the 7
   bytes an 8-byte buffer holds, the next sprite would need 3 more. */
TEST_F(EmojiText, OutputBoundsCutAtWholePieces) {
  const int base = emoji_sprite_count();
  const std::string fr = flag("FR"), it = flag("IT");
  EXPECT_EQ(display("ab" + fr + it, 8), "ab" + sprite(base));
  EXPECT_EQ(display("ab" + fr + it, 9), "ab" + sprite(base) + sprite(base + 1));
  EXPECT_EQ(display("abc" + u(0xE9), 4), "abc") << "a 2-byte letter that does not fit is left out whole";
  EXPECT_EQ(display("abc", 1), "");
  char untouched = '#';
  emoji_display("abc", &untouched, 0);
  EXPECT_EQ(untouched, '#');
  /* Restoring: 1,023 bytes at most; a piece that would pass them ends it. */
  const std::string a1014(1014, 'a'), a1015(1015, 'a'), a1016(1016, 'a');
  const struct {
    std::string shown, plain;
  } cuts[] = {
      {a1015 + sprite(base), a1015 + fr},             /* 1015 + 8 = 1023 */
      {a1016 + sprite(base), a1016},                  /* 1024: the flag's text does not fit */
      {a1014 + sprite(base) + "b", a1014 + fr + "b"}, /* 1023 */
      {a1015 + sprite(base) + "b", a1015 + fr},       /* 1024 */
      {a1015 + u(0xE9) + "b", a1015 + u(0xE9) + "b"}, /* 1018 */
      {std::string(1022, 'a') + u(0xE9), std::string(1022, 'a')},
  };
  for (size_t i = 0; i < sizeof cuts / sizeof *cuts; i++) EXPECT_EQ(restore(cuts[i].shown), cuts[i].plain) << i;
}

/* 600 pixels tall a flag is 800 x 600 x 4 = 1,920,000 bytes: the store
   renders while it holds under 8 MiB (8,388,608 bytes), so a fifth sprite
   brings it to 9,600,000 and a sixth stays text. */
TEST_F(EmojiText, SpritePixelsAreBounded) {
  emoji_set_px(600);
  const char *codes[] = {"AT", "BR", "CA", "DK", "EG", "FI"};
  std::vector<std::string> shown;
  for (const char *c : codes) shown.push_back(display(flag(c)));
  int loaded = 0;
  for (int i = 0; i < emoji_sprite_count(); i++) loaded += emoji_sprite_at(i)->loaded;
  EXPECT_EQ(loaded, 5);
  EXPECT_EQ(emoji_sprite_bytes(), 9600000u);
  EXPECT_EQ(shown.back(), flag("FI")) << "past the bound a flag stays text";
  emoji_set_px(30);
  size_t bytes = 0;
  for (int i = 0; i < emoji_sprite_count(); i++) {
    const EmojiSprite *s = emoji_sprite_at(i);
    if (std::strlen(s->text) != 8 || s->text == flag("QQ")) continue; /* the unrendered ones */
    EXPECT_EQ(s->loaded, 1) << "a new size renders every flag again: " << i;
    EXPECT_EQ(s->width, 40) << i;
    bytes += 40 * 30 * 4;
  }
  EXPECT_EQ(emoji_sprite_bytes(), bytes);
}

TEST_F(EmojiText, TypingAnEmojiLeavesTheCursorAfterItsSprite) {
  const int base = emoji_sprite_count();
  char buf[64];
  const std::string typed = "go " + flag("GR") + "!";
  std::strcpy(buf, typed.c_str());
  ImGuiInputTextCallbackData data;
  data.EventFlag = ImGuiInputTextFlags_CallbackEdit;
  data.Buf = buf;
  data.BufSize = sizeof buf;
  data.BufTextLen = (int)typed.size();
  data.CursorPos = (int)typed.size() - 1; /* after the flag */
  EXPECT_EQ(emoji_input_callback(&data), 0);
  EXPECT_EQ(std::string(buf), "go " + sprite(base) + "!");
  EXPECT_EQ(data.BufTextLen, 3 + 3 + 1);
  EXPECT_EQ(data.CursorPos, 6);
  EXPECT_EQ(data.SelectionStart, 6);
  EXPECT_EQ(data.SelectionEnd, 6);
  EXPECT_TRUE(data.BufDirty);
  data.BufDirty = false;
  EXPECT_EQ(emoji_input_callback(&data), 0);
  EXPECT_FALSE(data.BufDirty) << "a field already in display form is left alone";
}

/* Sprites added after a rebuild wait until half a second after it. */
TEST_F(EmojiText, AtlasRebuildsAreRateLimited) {
  emoji_atlas_built(100.0);
  EXPECT_EQ(emoji_atlas_rebuild_due(100.0), 0) << "nothing new";
  EXPECT_EQ(emoji_atlas_rebuild_due(200.0), 0) << "nothing new, however late";
  display(flag("IE"));
  const struct {
    double now;
    int due;
  } cases[] = {{100.1, 0}, {100.499, 0}, {100.5, 1}, {150.0, 1}};
  for (const auto &c : cases) EXPECT_EQ(emoji_atlas_rebuild_due(c.now), c.due) << c.now;
  emoji_atlas_built(150.0);
  display(flag("IE"));
  EXPECT_EQ(emoji_atlas_rebuild_due(151.0), 0) << "a flag seen before adds nothing";
  display(flag("IS") + flag("IN") + flag("ID"));
  EXPECT_EQ(emoji_atlas_rebuild_due(150.2), 0) << "three new sprites, one rebuild, later";
  EXPECT_EQ(emoji_atlas_rebuild_due(150.5), 1);
}

/* Unrendered clusters take entries too: after 1,023 of them a new flag is
   the 1,024th sprite; the 1,025th cluster is shown as text. Last in the
   file, as it fills the store. */
TEST_F(EmojiText, TheThousandTwentyFifthClusterStaysText) {
  const uint32_t ranges[][2] = {{0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}};
  for (const auto &r : ranges)
    for (uint32_t cp = r[0]; cp <= r[1] && emoji_sprite_count() < EMOJI_SPRITES_MAX - 1; cp++) display(u(cp));
  ASSERT_EQ(emoji_sprite_count(), EMOJI_SPRITES_MAX - 1);
  EXPECT_EQ(display(flag("NL")), sprite(EMOJI_SPRITES_MAX - 1));
  EXPECT_EQ(emoji_sprite_count(), EMOJI_SPRITES_MAX);
  EXPECT_EQ(display(flag("NO")), flag("NO"));
  EXPECT_EQ(emoji_sprite_count(), EMOJI_SPRITES_MAX);
  EXPECT_EQ(restore(sprite(EMOJI_SPRITES_MAX - 1)), flag("NL"));
}

}  // namespace
