// A shader preset chosen on the settings page of the real launcher (bin/
// morvathen on a private X server, driven with xdotool through the boot-
// timing marks) acts in the game PLAY starts: the run logs the preset, its
// picture is grey where the plain run's is coloured, and settings.toml keeps
// the choice.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kCapture = "PSX_PRESENT_CAPTURE_FRAME=200";
constexpr const char *kCaptured = "morvathen: present capture of frame 200";

/* Pixels of a captured picture whose channels differ by more than 2. */
long coloured_pixels(const fs::path &png) {
  int w = 0, h = 0, channels = 0;
  unsigned char *rgb = stbi_load(png.c_str(), &w, &h, &channels, 3);
  if (!rgb) return -1;
  long n = 0;
  for (long i = 0; i < (long)w * h; i++) {
    const unsigned char *p = rgb + i * 3;
    const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
    n += hi - lo > 2;
  }
  stbi_image_free(rgb);
  return n;
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LauncherShader : public LauncherProgram {
 public:
  bool click(const std::string &window, const std::string &name) {
    return click_item(program, xdo, server.display(), window, name);
  }
};

TEST_F(LauncherShader, APresetChosenInSettingsActsInTheNextGame) {
  std::vector<std::string> env = marked_env();
  env.push_back(kCapture);
  t.write("settings.toml", "[video]\nrenderer = \"software\"\nantialiasing = false\n");
  ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, env, t.path(), t / "out.txt"));
  const std::string w = wait_for_launcher(program);
  ASSERT_FALSE(w.empty()) << program.output();
  click(w, "settings");
  click(w, "shader_preset");
  click(w, "shader_preset_item1");  // "Crt Soft Scanlines", then "Monochrome"
  ASSERT_TRUE(click_play(program, xdo, server.display(), w)) << "PLAY waits for the disc's verdict";
  ASSERT_TRUE(program.wait_for_output(kCaptured)) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_NE(program.output().find("morvathen: renderer backend requested: opengl\n"), std::string::npos)
      << "a shader selects the OpenGL presenter\n"
      << program.output();
  EXPECT_NE(program.output().find("morvathen: shader preset "), std::string::npos) << program.output();
  EXPECT_NE(program.output().find("monochrome.glsl (nearest sampling)\n"), std::string::npos) << program.output();
  EXPECT_EQ(coloured_pixels(t / "present_000200.png"), 0) << "every pixel grey";
  const std::string settings = slurp(t / "settings.toml");
  EXPECT_NE(settings.find("monochrome.glsl\"\n"), std::string::npos) << settings;

  /* The same game without the shader is coloured. */
  fs::remove(t / "present_000200.png");
  t.write("settings.toml", "[video]\nrenderer = \"opengl\"\nantialiasing = false\n");
  Child plain;
  std::vector<std::string> plain_env = launcher_env();
  plain_env.push_back(kCapture);
  ASSERT_TRUE(plain.start({(t / "morvathen").string(), "--no-launcher", "--disc", DEMO_DISC}, plain_env, t.path(),
                          t / "plain.txt"));
  ASSERT_TRUE(plain.wait_for_output(kCaptured)) << plain.output();
  plain.signal(SIGTERM);
  EXPECT_EQ(plain.wait_exit(), 0) << plain.output();
  EXPECT_GT(coloured_pixels(t / "present_000200.png"), 1000);
}

}  // namespace
