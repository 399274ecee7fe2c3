// The icon search: the AppImage's folder first, then argv0's; assets/ before
// the folder itself; a directory of the icon's name is no icon; the first
// answer is kept. The shipped icon decodes as an RGBA picture.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <string>

#include "frontend/window_icon.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

struct Icon : ::testing::Test {
  void SetUp() override {
    unsetenv("APPIMAGE");
    psx_window_icon_forget();
  }
  void TearDown() override {
    unsetenv("APPIMAGE");
    psx_window_icon_forget();
  }
  TempDir t;
};

TEST_F(Icon, AssetsComeBeforeTheFolderAndADirectoryIsNoIcon) {
  t.write("bin/morvathen.png", "x");
  fs::create_directories(t.path() / "bin" / "assets" / "morvathen.png");  // a directory
  const std::string argv0 = (t.path() / "bin" / "morvathen").string();
  EXPECT_EQ(psx_window_icon_path(argv0.c_str()), (t.path() / "bin" / "morvathen.png").string());
  psx_window_icon_forget();
  t.write("assets/morvathen.png", "x");  // ../assets comes last
  fs::remove(t.path() / "bin" / "morvathen.png");
  EXPECT_EQ(psx_window_icon_path(argv0.c_str()), (t.path() / "bin" / ".." / "assets" / "morvathen.png").string());
  // The first answer stays, whatever is asked next.
  EXPECT_EQ(psx_window_icon_path("/elsewhere/morvathen"),
            (t.path() / "bin" / ".." / "assets" / "morvathen.png").string());
}

TEST_F(Icon, AnAppImageIsLookedBesideNotInsideTheMountedImage) {
  t.write("app/assets/morvathen.png", "x");
  t.write("mount/usr/bin/assets/morvathen.png", "x");
  setenv("APPIMAGE", (t.path() / "app" / "Game.AppImage").c_str(), 1);
  EXPECT_EQ(psx_window_icon_path((t.path() / "mount" / "usr" / "bin" / "morvathen").c_str()),
            (t.path() / "app" / "assets" / "morvathen.png").string());
}

TEST_F(Icon, NoCandidateGivesAnEmptyPathAndApplyingChangesNothing) {
  const std::string argv0 = (t.path() / "morvathen").string();
  EXPECT_STREQ(psx_window_icon_path(argv0.c_str()), "");
  psx_apply_window_icon(argv0.c_str());  // no window, no file: nothing happens
}

TEST(ShippedIcon, DecodesAsRgba) {
  int w = 0, h = 0, n = 0;
  stbi_uc *px = stbi_load(MORV_OUTPUT_DIR "/assets/morvathen.png", &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(px[(16 * 32 + 16) * 4 + 3], 255);  // opaque at the centre
  EXPECT_EQ(px[3], 0);                         // clear in the corner
  stbi_image_free(px);
}

}  // namespace
