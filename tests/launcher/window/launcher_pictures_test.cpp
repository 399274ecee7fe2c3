// Paths of the launcher's files beside the executable, and pictures that
// cannot be read staying absent.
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

}  // namespace
