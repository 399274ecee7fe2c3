// Paths of the launcher's files beside the executable, pictures that cannot
// be read staying absent, and the controller picture's colour key.
#include "launcher/window/launcher_pictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

TEST(LauncherPictures, AssetPaths) {
  const std::string dir = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
  const struct {
    const char *name;
    std::string expected;
  } cases[] = {
      {"", dir},
      {nullptr, dir},
      {"assets/img/verdict_ok.tga", dir + "assets/img/verdict_ok.tga"},
      {"assets\\img\\x.tga", dir + "assets/img/x.tga"},
      {"/usr/share/x.tga", "/usr/share/x.tga"},
      {"C:\\games\\x.tga", "C:/games/x.tga"},
      {"C:", dir + "C:"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(asset(c.name), c.expected);
  }
}

/* The host's cover path, else the shipped name; a relative one lies under
   the executable's directory. */
TEST(LauncherPictures, TheCoverIsTheHostsElseTheShippedOne) {
  const std::string dir = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
  const struct {
    const char *host;
    std::string expected;
  } cases[] = {
      {"/games/cover.tga", "/games/cover.tga"},
      {"covers/cinder.tga", dir + "covers/cinder.tga"},
      {"", dir + "assets/img/boxart.tga"},
      {nullptr, dir + "assets/img/boxart.tga"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.host ? c.host : "(null)");
    static LauncherModel model; /* too large for the stack */
    model.game.boxart_path = c.host;
    EXPECT_EQ(launcher_boxart_path(&model), c.expected);
  }
}

TEST(LauncherPictures, UnreadablePicturesAreAbsent) {
  TempDir t;
  t.write("not_a_picture.tga", "plain text\n");
  for (const std::string &path : {(t / "missing.tga").string(), (t / "not_a_picture.tga").string(), std::string()}) {
    SCOPED_TRACE(path);
    const LauncherTexture tex = launcher_texture_load(path.c_str());
    EXPECT_EQ(tex.id, 0u);
    EXPECT_EQ(tex.width, 0);
    EXPECT_EQ(tex.height, 0);
  }
  LauncherTexture none = {0, 4, 4};
  launcher_texture_free(&none);
  launcher_texture_free(nullptr);
  EXPECT_EQ(none.width, 4);
}

/* Pixels whose red, green and blue are each within the tolerance of the
   top-left pixel's (200, 100, 50) lose their alpha; the others keep theirs. */
TEST(LauncherPictures, TheColourKeyClearsPixelsNearTheTopLeftOne) {
  const struct {
    unsigned char r, g, b;
    int tolerance;
    unsigned char alpha;
  } cases[] = {
      {200, 100, 50, 0, 0},    {201, 100, 50, 0, 255},  {224, 76, 74, 24, 0},  {225, 100, 50, 24, 255},
      {200, 75, 50, 24, 255},  {200, 100, 26, 24, 0},   {200, 100, 50, -5, 0}, {201, 100, 50, -5, 255},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b) << " within " << c.tolerance);
    unsigned char px[8] = {200, 100, 50, 255, c.r, c.g, c.b, 255};
    launcher_colorkey_rgba(px, 2, 1, c.tolerance);
    EXPECT_EQ(px[3], 0) << "the key pixel itself";
    EXPECT_EQ(px[7], c.alpha);
    EXPECT_EQ(px[4], c.r) << "colours stay";
  }
}

/* The controller picture keeps its own alpha only when its TGA header says
   32 bits a pixel (byte 16); anything else, or no header, is keyed. */
TEST(LauncherPictures, OnlyA32BitTgaKeepsItsOwnAlpha) {
  TempDir t;
  const auto header = [](unsigned char bits) {
    std::string h(18, '\0');
    h[2] = 2;
    h[12] = 4;
    h[14] = 4;
    h[16] = (char)bits;
    return h;
  };
  t.write("rgba.tga", header(32) + std::string(64, '\x7f'));
  t.write("rgb.tga", header(24) + std::string(48, '\x7f'));
  t.write("short.tga", header(32).substr(0, 17));
  EXPECT_TRUE(launcher_picture_has_alpha((t / "rgba.tga").c_str()));
  EXPECT_FALSE(launcher_picture_has_alpha((t / "rgb.tga").c_str()));
  EXPECT_FALSE(launcher_picture_has_alpha((t / "short.tga").c_str()));
  EXPECT_FALSE(launcher_picture_has_alpha((t / "missing.tga").c_str()));
  EXPECT_FALSE(launcher_picture_has_alpha(nullptr));
}

}  // namespace
