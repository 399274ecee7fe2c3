// The debug server's pictures of a windowed run on a private X server: a
// screenshot is the display read-out the presenter captured of the same
// frame, and a window capture asked through the server is the presented
// window read back.
#include <stb/stb_image.h>

#include "tests/frontend/psx_main/debug_client.h"
#include "tests/frontend/window/xvfb_server.h"

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

Picture load_png(const fs::path &path) {
  Picture p;
  int n = 0;
  unsigned char *data = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
  if (data) p.rgb.assign(data, data + (size_t)p.w * p.h * 3);
  stbi_image_free(data);
  return p;
}

class DebugWindow : public DebugProgram {};

TEST_F(DebugWindow, ScreenshotsArePicturesOfThePresentedFrame) {
  const std::string xvfb = XvfbServer::find_program();
  if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
  XvfbServer x;
  ASSERT_TRUE(x.start(xvfb));
  headless = false;
  start({"--renderer", "software"},
        {"DISPLAY=" + x.display(), "PSX_NO_LAUNCHER=1", "LIBGL_ALWAYS_SOFTWARE=1", "PSX_PRESENT_CAPTURE_FRAME=151"});
  ASSERT_EQ(field(run_to(150), "frame"), "150") << log();
  const std::string staged = ask("present_shot", "\"path\":\"window.png\"");
  ASSERT_NE(staged.find("\"staged\":true"), std::string::npos) << staged;
  ASSERT_NE(ask("step").find("\"ok\":true"), std::string::npos);
  ASSERT_EQ(field(wait_held(), "frame"), "151");
  const std::string shot = ask("screenshot", "\"path\":\"shot.png\"");
  ASSERT_NE(shot.find("\"ok\":true"), std::string::npos) << shot;
  const std::string seq = ask("present_shot_seq");
  EXPECT_EQ(field(seq, "seq"), std::to_string(std::stoul(field(staged, "seq")) + 1)) << seq;
  EXPECT_EQ(field(seq, "wrote"), "1") << seq;
  ask("quit");
  EXPECT_EQ(finish(), 0) << log();

  const fs::path dir = t / "xdg" / "morvathen" / "debug";
  const Picture ours = load_png(dir / "shot.png"), display = load_png(t / "display_000151.png");
  ASSERT_GT(ours.w, 0) << log();
  ASSERT_GT(display.w, 0) << log();
  EXPECT_EQ(ours.w, display.w);
  EXPECT_EQ(ours.h, display.h);
  EXPECT_TRUE(ours.rgb == display.rgb);
  const Picture window = load_png(dir / "window.png"), present = load_png(t / "present_000151.png");
  ASSERT_GT(window.w, 0) << log();
  EXPECT_EQ(window.w, present.w);
  EXPECT_EQ(window.h, present.h);
  EXPECT_TRUE(window.rgb == present.rgb);
}

}  // namespace
