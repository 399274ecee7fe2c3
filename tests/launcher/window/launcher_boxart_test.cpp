// The game panel's cover in a launcher window opened in this process: the
// host's box-art picture drawn as tall as the panel allows (248 to 368 px)
// with its own aspect, limited by the panel's width when it is wide and
// short, and the drawn cartridge in its place when the picture cannot be
// read.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/launcher/window/in_process_launcher.h"

namespace {

/* An uncompressed 24-bit TGA of one colour, rows from the top. */
std::string tga(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::string s(18, '\0');
  s[2] = 2;
  s[12] = char(w & 0xFF), s[13] = char(w >> 8), s[14] = char(h & 0xFF), s[15] = char(h >> 8);
  s[16] = 24, s[17] = 0x20;
  for (int i = 0; i < w * h; i++) s += {char(b), char(g), char(r)};
  return s;
}

/* Pixels of one colour in a screenshot: how many and their bounding box. */
struct Found {
  int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

Found find(const std::string &png, uint8_t r, uint8_t g, uint8_t b, int tolerance, int max_x) {
  Found f;
  int w = 0, h = 0, channels = 0;
  unsigned char *rgb = stbi_load(png.c_str(), &w, &h, &channels, 3);
  if (!rgb) return f;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < std::min(w, max_x); x++) {
      const unsigned char *p = rgb + (size_t(y) * size_t(w) + size_t(x)) * 3;
      if (std::abs(p[0] - r) > tolerance || std::abs(p[1] - g) > tolerance || std::abs(p[2] - b) > tolerance) continue;
      f.count++;
      f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y), f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
    }
  stbi_image_free(rgb);
  return f;
}

class LauncherBoxArt : public InProcessLauncher {};

TEST_F(LauncherBoxArt, TheCoverKeepsItsAspectWithinThePanel) {
  const struct {
    const char *what;
    int w, h; /* the picture; 0: a file that is no picture */
  } cases[] = {
      {"a tall cover: as tall as the panel allows", 40, 60},
      {"a wide, short cover: as wide as the panel", 300, 60},
      {"no readable picture: the drawn cartridge", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string art =
        t.write("cover.tga", c.w ? tga(c.w, c.h, 255, 0, 255) : std::string("not a picture")).string();
    gi = PelmoraLauncherCGameInfo{};
    gi.system_name = "PLAYSTATION";
    gi.system_id = "psx";
    gi.max_players = 2;
    gi.boxart_path = art.c_str();
    const std::string shot = (t / "dash.png").string();
    const std::string err = run("dashboard", "shot:" + shot);
    const auto panel = at(err, "panel_game");
    ASSERT_GE(panel.first, 0) << err;
    /* The left column is 400 wide; the magenta cover lies inside it. */
    const Found cover = find(shot, 255, 0, 255, 0, 440);
    /* The placeholder's body in the theme's deep accent (26, 90, 214). */
    const Found body = find(shot, 26, 90, 214, 2, 440);
    if (!c.w) {
      EXPECT_EQ(cover.count, 0);
      EXPECT_GT(body.count, 1000);
      continue;
    }
    EXPECT_EQ(body.count, 0);
    ASSERT_GT(cover.count, 0);
    /* The outline covers the picture's outermost pixels. */
    const double w = cover.x1 - cover.x0 + 3, h = cover.y1 - cover.y0 + 3;
    EXPECT_NEAR(w / h, double(c.w) / c.h, 0.05 * c.w / c.h) << w << " x " << h;
    EXPECT_NEAR((cover.x0 + cover.x1) / 2.0, panel.first, 2.0) << "centred in the panel";
    if (c.w < c.h) {
      EXPECT_GE(h, 248.0);
      EXPECT_LE(h, 368.0);
    } else {
      EXPECT_LT(h, 248.0) << "the width limits it";
      EXPECT_LE(w, 400.0);
      EXPECT_GE(w, 300.0);
    }
  }
}

}  // namespace
