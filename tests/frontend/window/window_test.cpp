// The program on the demo disc in a window of a private X server: the
// picture it presents, read back from the window before the swap, is the
// software renderer's display read-out of the same frame scaled 2x (a
// 640 x 480 window, nearest filtering); closing the window or SIGTERM ends
// the run in order with status 0 and the memory cards written.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kTitle = "morvathen window test";

struct Picture {
  int w = 0, h = 0;
  std::unique_ptr<unsigned char, void (*)(void *)> rgb{nullptr, stbi_image_free};
};

bool load(const fs::path &p, Picture &out) {
  int channels = 0;
  out.rgb.reset(stbi_load(p.c_str(), &out.w, &out.h, &channels, 3));
  return out.rgb != nullptr;
}

class Window_ : public ::testing::Test {
 public:
  void SetUp() override {
    const std::string xvfb = XvfbServer::find_program();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server.start(xvfb)) << "no X display could be started";
    fs::create_symlink(MORVATHEN_EXE, t / "morvathen");
    fs::create_directories(t / "bios");
    fs::create_symlink(SHIPPED_BIOS, t / "bios" / "OpenBIOS.BIN");
    t.write("settings.toml", "[video]\nantialiasing = false\n");
  }

  bool start(const std::vector<std::string> &env, const std::vector<std::string> &args = {}, Child *run = nullptr,
             const char *log = "out.txt") {
    std::vector<std::string> e = {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1",
                                  "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS};
    e.insert(e.end(), env.begin(), env.end());
    std::vector<std::string> argv = {(t / "morvathen").string(), "--disc", DEMO_DISC, "--window-title", kTitle};
    argv.insert(argv.end(), args.begin(), args.end());
    // The cases draw in software unless they name a renderer.
    if (std::find(args.begin(), args.end(), "--renderer") == args.end())
      argv.insert(argv.end(), {"--renderer", "software"});
    return (run ? *run : program).start(argv, e, t.path(), t / log);
  }

  // The demo's package `id`, enabled in the mods root beside the program.
  void enable_mod(const std::string &id) {
    fs::create_directories(t / "mods" / "bundled");
    fs::copy(fs::path(DEMO_MODS) / "bundled" / id, t / "mods" / "bundled" / id, fs::copy_options::recursive);
    t.write("mods/state.toml", "format_version = 2\n[[package]]\nid = \"" + id + "\"\nenabled = true\n");
  }

  // The shipped game.toml (its [widescreen] table) and the demo's widescreen
  // package.
  void enable_widescreen_mod() {
    fs::copy_file(SHIPPED_GAME_TOML, t / "game.toml");
    enable_mod("demo-widescreen");
  }

  TempDir t;
  XvfbServer server;
  Child program;
};

TEST_F(Window_, ThePresentedFrameIsTheSoftwareRenderersDisplay) {
  // A normal end quits SDL, which unloads the GL driver: what the driver
  // keeps for the process then has no module to be suppressed by, so leak
  // checking (under the sanitizers) is left to the headless runs.
  ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}));
  ASSERT_EQ(program.wait_exit(), 0) << program.output();
  const std::string out = program.output();
  EXPECT_NE(out.find("morvathen: window 640x480, renderer "), std::string::npos) << out;
  EXPECT_EQ(out.find("headless"), std::string::npos) << out;
  EXPECT_NE(out.find("morvathen: present capture of frame 200 (640x480)"), std::string::npos) << out;
  EXPECT_NE(out.find("demo: done"), std::string::npos) << out;
  // At 4:3 the markers beside the cube (x -24 and 343) fail the screen-edge test.
  EXPECT_NE(out.find("demo: markers on screen 0\n"), std::string::npos) << out;

  Picture shown, display;
  ASSERT_TRUE(load(t / "present_000200.png", shown));
  ASSERT_TRUE(load(t / "display_000200.png", display));
  ASSERT_EQ(display.w, 320);
  ASSERT_EQ(display.h, 240);
  ASSERT_EQ(shown.w, 640);
  ASSERT_EQ(shown.h, 480);
  size_t differ = 0, lit = 0;
  for (int y = 0; y < shown.h; y++)
    for (int x = 0; x < shown.w; x++) {
      const unsigned char *s = shown.rgb.get() + (size_t(y) * shown.w + x) * 3;
      const unsigned char *d = display.rgb.get() + (size_t(y / 2) * display.w + x / 2) * 3;
      differ += s[0] != d[0] || s[1] != d[1] || s[2] != d[2];
      lit += d[0] > 0x80;  // the cube's lit face: the frame is not blank
    }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(lit, 1000u);
}

// The 15-bit colour of a picture's pixel (the two read-outs widen 5-bit
// channels differently).
int c15(const Picture &p, int x, int y) {
  const unsigned char *q = p.rgb.get() + (size_t(y) * p.w + x) * 3;
  return (q[0] >> 3) << 10 | (q[1] >> 3) << 5 | (q[2] >> 3);
}

// A display pixel whose 3 x 3 neighbourhood has one colour: its presented
// copy does not depend on where the scaling rounds.
bool flat_around(const Picture &p, int x, int y) {
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++)
      if (c15(p, x + dx, y + dy) != c15(p, x, y)) return false;
  return true;
}

// The wide picture of 426 columns shown in an 853 x 479 window: the window
// pixel of wide column x, display row y, taken as a stretch over the whole
// window. The letterbox fits the 853 x 480 logical picture into 479 rows, so
// it is a little narrower: far right columns land up to one column left of
// this estimate (exact columns are checked on the wide capture).
int c15_wide(const Picture &p, int x, int y) {
  return c15(p, (2 * x + 1) * p.w / (2 * 426), (2 * y + 1) * p.h / 480);
}

// Wide columns of row y in one colour: their count and the first.
int run_of(const Picture &p, int y, int colour, int *first) {
  int n = 0;
  *first = -1;
  for (int x = 0; x < 426; x++) {
    if (c15_wide(p, x, y) != colour) continue;
    if (*first < 0) *first = x;
    n++;
  }
  return n;
}


// The software renderer reads its wide surface out to the window; the
// OpenGL renderer presents its own, the 4:3 centre copied in from its
// scaled surface.
TEST_F(Window_, TheWidescreenModShowsTheSceneNativelyWideAt16By9) {
  enable_widescreen_mod();
  const struct {
    const char *renderer, *line;
  } cases[] = {{"software", "morvathen: renderer backend requested: software\n"},
               {"opengl", "morvathen: renderer = opengl (opengl)"}};
  for (const auto &c : cases) {
    const char *renderer = c.renderer;
    SCOPED_TRACE(renderer);
    Child run;
    const std::string log = std::string("out_") + renderer + ".txt";
    ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                       "LIBGL_ALWAYS_SOFTWARE=1"},
                      {"--renderer", renderer}, &run, log.c_str()));
    ASSERT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    EXPECT_NE(out.find("morvathen: mod selected fixed display aspect 16:9\n"), std::string::npos) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_NE(out.find("morvathen: window 853x479, renderer "), std::string::npos) << out;
    EXPECT_NE(out.find("demo: done"), std::string::npos) << out;

    Picture shown, display, wide;
    ASSERT_TRUE(load(t / "present_000200.png", shown));
    ASSERT_TRUE(load(t / "display_000200.png", display));
    ASSERT_TRUE(load(t / "wide_000200.png", wide));
    fs::remove(t / "present_000200.png");
    fs::remove(t / "display_000200.png");
    fs::remove(t / "wide_000200.png");
    ASSERT_EQ(display.w, 320);
    ASSERT_EQ(display.h, 240);
    ASSERT_EQ(shown.w, 853);
    ASSERT_EQ(shown.h, 479);
    ASSERT_EQ(wide.w, 426);
    ASSERT_EQ(wide.h, 240);
    // The wide surface: 53 columns more on each side of the 320 (16:9 of 240
    // lines is 426.7 wide), stretched over the window. Its middle 320 columns
    // are the 4:3 frame, the cube at its own size among them.
    constexpr int kWide = 426, kE = 53;
    size_t compared = 0, differ = 0, lit = 0;
    for (int y = 1; y < 239; y += 2)
      for (int x = 1; x < 319; x += 2) {
        if (!flat_around(display, x, y)) continue;
        const int px = (2 * (x + kE) + 1) * shown.w / (2 * kWide), py = (2 * y + 1) * shown.h / 480;
        compared++;
        differ += c15(shown, px, py) != c15(display, x, y);
        lit += display.rgb.get()[(size_t(y) * 320 + x) * 3] > 0x80;  // the cube's lit face
      }
    EXPECT_GT(compared, 15000u);
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(lit, 300u);
    // The scene goes on past the 4:3 edges: the margins hold the scene's clear
    // (R 8, G 8, B 24: 5-bit 1, 1, 3) where a 4:3 picture leaves black bars.
    const int clear = 1 << 10 | 1 << 5 | 3;
    EXPECT_EQ(c15(display, 0, 200), clear);
    for (int x : {0, 50, 100, 752, 802, 848}) EXPECT_EQ(c15(shown, x, 450), clear) << x;

    // The wide surface itself, before the window's letterbox scales it (the
    // 853 x 480 logical picture in an 853 x 479 window): its middle 320
    // columns are the 4:3 frame, pixel for pixel.
    size_t centre_differ = 0;
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 320; x++) centre_differ += c15(wide, x + kE, y) != c15(display, x, y);
    EXPECT_EQ(centre_differ, 0u);

    // The markers beside the cube pass the widened screen-edge test (M = 53).
    // The GTE places them at x -24 and 343 (414 x 29127 / 65536 from the
    // centre 160, 29127 being the reciprocal of 576 for H 256, rounded down
    // by the shift: -23.99 to -24, 343.99 to 343). Each is a 16 x 32 quad
    // x - 8 .. x + 8 by rows 104 .. 136 whose right and bottom edges are not
    // drawn: 4:3 columns -32 to -17 and 335 to 350, rows 104 to 135, that is
    // wide columns 21 to 36 and 388 to 403.
    EXPECT_NE(out.find("demo: markers on screen 2\n"), std::string::npos) << out;
    const int green = 4 << 10 | 28 << 5 | 4;  // BGR 20E020h
    for (int y = 100; y < 140; y++)
      for (int x = 0; x < kWide; x++) {
        const bool in = y >= 104 && y <= 135 && ((x >= 21 && x <= 36) || (x >= 388 && x <= 403));
        if (in) {
          EXPECT_EQ(c15(wide, x, y), green) << x << "," << y;
        } else if (x < kE || x >= kE + 320) {
          EXPECT_NE(c15(wide, x, y), green) << x << "," << y;
        }
      }
    // The window shows them at their size.
    for (int y : {106, 120, 133}) {
      int first = 0;
      EXPECT_EQ(run_of(shown, y, green, &first), 32) << y;
      EXPECT_EQ(first, 21) << y;
      EXPECT_EQ(c15_wide(shown, 36, y), green) << y;
      EXPECT_EQ(c15_wide(shown, 37, y), clear) << y;
      int right = 0;
      for (int x = 373; x < 426; x++) right += c15_wide(shown, x, y) == green;
      EXPECT_EQ(right, 16) << y;
    }
    // The HUD bar (x 8, 64 x 6 at 4:3, row 8 to 13) is the left HUD: it moves
    // out by the 53 columns of the margin and keeps its 64 columns: wide
    // columns 8 to 71.
    const int amber = 30 << 10 | 22 << 5 | 4;  // BGR 20B0F0h
    for (int y = 6; y < 16; y++)
      for (int x = 0; x < 100; x++)
        EXPECT_EQ(c15(wide, x, y) == amber, y >= 8 && y <= 13 && x >= 8 && x <= 71) << x << "," << y;
    for (int y : {8, 10, 13}) {
      int first = 0;
      EXPECT_EQ(run_of(shown, y, amber, &first), 64) << y;
      EXPECT_EQ(first, 8) << y;
    }
    // The backdrop band, 160 columns at 4:3, placed from the camera: its edges
    // move away from the centre by 426 / 320, so it spans 213 columns (one
    // less or more by the rounding of each edge).
    int first = 0;
    const int band = run_of(shown, 200, 2 << 10 | 3 << 5 | 8, &first);  // BGR 401810h
    EXPECT_GE(band, 212);
    EXPECT_LE(band, 214);
  }
}

TEST_F(Window_, TheOpenGlRendererDrawsTheDemoLikeTheSoftwareRenderer) {
  ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}));
  ASSERT_EQ(program.wait_exit(), 0) << program.output();
  fs::rename(t / "present_000200.png", t / "software_000200.png");
  Child gl_run;
  ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                     "LIBGL_ALWAYS_SOFTWARE=1"},
                    {"--renderer", "opengl"}, &gl_run, "out_gl.txt"));
  ASSERT_EQ(gl_run.wait_exit(), 0) << gl_run.output();
  const std::string out = gl_run.output();
  EXPECT_NE(out.find("morvathen: renderer = opengl (opengl)"), std::string::npos) << out;
  EXPECT_NE(out.find("morvathen: OpenGL context created ("), std::string::npos) << out;
  EXPECT_NE(out.find("morvathen: GL GPU pipeline ready (internal scale 1x, mask-bit stencil, texture window, GPU "
                     "copy/upload)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("demo: done"), std::string::npos) << out;
  EXPECT_EQ(out.find("morvathen: GL dual raster on"), std::string::npos) << out;  // only netplay switches it on

  // The cube's edges may differ by the GPU's own triangle coverage.
  Picture gl, sw;
  ASSERT_TRUE(load(t / "present_000200.png", gl));
  ASSERT_TRUE(load(t / "software_000200.png", sw));
  ASSERT_EQ(gl.w, sw.w);
  ASSERT_EQ(gl.h, sw.h);
  size_t differ = 0, lit = 0;
  for (size_t i = 0; i < size_t(gl.w) * gl.h; i++) {
    const unsigned char *a = gl.rgb.get() + i * 3, *b = sw.rgb.get() + i * 3;
    differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    lit += a[0] > 0x80;
  }
  EXPECT_LE(differ, size_t(gl.w) * gl.h / 100);
  EXPECT_GT(lit, 1000u);
}

// The bank-card mod's triangle carries texture bank 1, a magenta card that
// VRAM does not hold: the OpenGL renderer draws it with the bank's texture,
// the software renderer drops it (the same plug-in runs in both: the
// OpenGL picture shows that it handed its packet to the demo).
size_t magenta_pixels(const Picture &p) {
  size_t n = 0;
  for (size_t i = 0; i < size_t(p.w) * p.h; i++) {
    const unsigned char *q = p.rgb.get() + i * 3;
    n += q[0] >= 0xF0 && q[1] < 0x10 && q[2] >= 0xF0;
  }
  return n;
}

TEST_F(Window_, TheBankCardModIsDrawnFromItsTextureBankOnlyByTheOpenGlRenderer) {
  fs::copy_file(SHIPPED_GAME_TOML, t / "game.toml");
  enable_mod("demo-bank-card");
  t.write("mods/state.toml", read_file(t / "mods" / "state.toml") +
                                 "[[feature]]\npackage_id = \"demo-bank-card\"\nid = \"bank_card\"\nenabled = true\n");
  struct Case {
    const char *renderer;
    bool drawn;
  };
  for (const Case &c : {Case{"software", false}, Case{"opengl", true}}) {
    SCOPED_TRACE(c.renderer);
    Child run;
    const std::string log = std::string("out_") + c.renderer + ".txt";
    ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                       "LIBGL_ALWAYS_SOFTWARE=1"},
                      {"--renderer", c.renderer}, &run, log.c_str()));
    ASSERT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    EXPECT_NE(out.find("demo: done"), std::string::npos) << out;
    EXPECT_EQ(out.find("failed to upload"), std::string::npos) << out;
    Picture p;
    ASSERT_TRUE(load(t / "present_000200.png", p));
    fs::remove(t / "present_000200.png");
    /* The triangle covers 3,200 display pixels, four window pixels each. */
    if (c.drawn)
      EXPECT_GT(magenta_pixels(p), 10000u);
    else
      EXPECT_EQ(magenta_pixels(p), 0u);
  }
}

// The sum of every channel of every pixel.
unsigned long long brightness(const Picture &p) {
  unsigned long long sum = 0;
  for (size_t i = 0; i < size_t(p.w) * p.h * 3; i++) sum += p.rgb.get()[i];
  return sum;
}

TEST_F(Window_, F6LaysScanlinesOverTheOpenGlPicture) {
  const std::vector<std::string> env = {"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                                        "LIBGL_ALWAYS_SOFTWARE=1"};
  ASSERT_TRUE(start(env, {"--renderer", "opengl"}));
  ASSERT_EQ(program.wait_exit(), 0) << program.output();
  fs::rename(t / "present_000200.png", t / "plain_000200.png");
  for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(t / card);
  Child run;
  ASSERT_TRUE(start(env, {"--renderer", "opengl"}, &run, "out_f6.txt"));
  ASSERT_TRUE(run.wait_for_output("morvathen: present cadence: ")) << run.output();
  ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "F6"));
  ASSERT_TRUE(run.wait_for_output("morvathen: Scanlines on\n")) << run.output();
  ASSERT_EQ(run.wait_exit(), 0) << run.output();
  // At 2x every display row is two window rows, each at sin(pi/4) of the
  // beam: with the default strength 0.5 a lit pixel keeps about 85 % of its level.
  Picture plain, lined;
  ASSERT_TRUE(load(t / "plain_000200.png", plain));
  ASSERT_TRUE(load(t / "present_000200.png", lined));
  ASSERT_EQ(plain.w, lined.w);
  ASSERT_EQ(plain.h, lined.h);
  const double ratio = double(brightness(lined)) / double(brightness(plain));
  EXPECT_GT(ratio, 0.78) << ratio;
  EXPECT_LT(ratio, 0.92) << ratio;
}

// Ctrl+C opens and closes the drive's lid; C alone is no hotkey. The keys
// go once the game runs: a lid opened while the kernel reads the boot
// executable fails the boot.
TEST_F(Window_, CtrlCReinsertsTheDisc) {
  const std::string reinsert = "[DEBUG] Forzando reinserci\xC3\xB3n de CD...\n";
  ASSERT_TRUE(start({}));
  ASSERT_TRUE(program.wait_for_output("tty: demo: ")) << program.output();
  ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "c"));
  ASSERT_TRUE(send_ctrl_key_to_window(server.display(), kTitle, "c"));
  ASSERT_TRUE(program.wait_for_output(reinsert)) << program.output();
  ASSERT_TRUE(close_window_named(server.display(), kTitle)) << program.output();
  while (!program.exited_within(1000)) close_window_named(server.display(), kTitle);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  const std::string out = program.output();
  EXPECT_EQ(out.find(reinsert), out.rfind(reinsert)) << out;  // the plain C did nothing
  EXPECT_NE(out.find("morvathen: orderly exit (sdl_window_close)\n"), std::string::npos) << out;
}

// The "crt" screen-colour model maps each display colour to one colour
// between black lifted to 13 and white scaled to 246: the window shows it
// as the display read-out does, every pixel coloured.
TEST_F(Window_, TheCrtFilterSettingColoursThePresentedPicture) {
  const std::vector<std::string> env = {"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
  ASSERT_TRUE(start(env));
  ASSERT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_EQ(program.output().find("screen-colour model"), std::string::npos) << program.output();
  fs::rename(t / "present_000200.png", t / "raw_000200.png");
  for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(t / card);
  t.write("settings.toml", "[video]\nantialiasing = false\ncrt_filter = \"crt\"\n");
  Child run;
  ASSERT_TRUE(start(env, {}, &run, "out_crt.txt"));
  ASSERT_EQ(run.wait_exit(), 0) << run.output();
  EXPECT_NE(run.output().find("morvathen: screen-colour model crt\n"), std::string::npos) << run.output();
  Picture raw, crt;
  ASSERT_TRUE(load(t / "raw_000200.png", raw));
  ASSERT_TRUE(load(t / "present_000200.png", crt));
  ASSERT_EQ(raw.w, crt.w);
  ASSERT_EQ(raw.h, crt.h);
  auto colour = [](const Picture &p, size_t i) {
    const unsigned char *c = p.rgb.get() + i * 3;
    return unsigned(c[0]) << 16 | unsigned(c[1]) << 8 | c[2];
  };
  std::map<unsigned, unsigned> model;
  size_t unchanged = 0, inconsistent = 0, outside = 0;
  for (size_t i = 0; i < size_t(raw.w) * raw.h; i++) {
    const unsigned from = colour(raw, i), to = colour(crt, i);
    unchanged += from == to;
    inconsistent += !model.emplace(from, to).second && model[from] != to;
    for (int k = 0; k < 3; k++) outside += crt.rgb.get()[i * 3 + k] < 13 || crt.rgb.get()[i * 3 + k] > 246;
  }
  EXPECT_GT(model.size(), 5u);
  EXPECT_EQ(unchanged, 0u);
  EXPECT_EQ(inconsistent, 0u);
  EXPECT_EQ(outside, 0u);
}

TEST_F(Window_, FrameBlendingReachesTheOpenGlPresenterFromTheEnvironmentNotFromOldSettings) {
  t.write("settings.toml", "[video]\nantialiasing = false\nframe_interpolation = true\n");
  ASSERT_TRUE(start({"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "LIBGL_ALWAYS_SOFTWARE=1"}, {"--renderer", "opengl"}));
  ASSERT_EQ(program.wait_exit(), 0) << program.output();
  std::string out = program.output();
  EXPECT_NE(out.find("morvathen: Frame interpolation is mod-owned for this title; ignoring the legacy Settings value\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("morvathen: GL temporal frame blending disabled"), std::string::npos) << out;
  EXPECT_EQ(out.find("morvathen: GL temporal frame blending enabled"), std::string::npos) << out;

  for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(t / card);
  Child run;
  ASSERT_TRUE(start({"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "LIBGL_ALWAYS_SOFTWARE=1",
                     "PSX_FRAME_INTERPOLATION=1", "PSX_FRAME_INTERPOLATION_FPS=120"},
                    {"--renderer", "opengl"}, &run, "out_blend.txt"));
  ASSERT_EQ(run.wait_exit(), 0) << run.output();
  out = run.output();
  EXPECT_NE(out.find("morvathen: GL temporal frame blending enabled: 120.0 presents/s from "), std::string::npos) << out;
  EXPECT_NE(out.find("demo: done"), std::string::npos) << out;
}

// With blending on, a frame of the demo's movie (MDEC output; frame 81 of
// the run is the first VBlank of a new movie picture) is presented as it is:
// the window shows the display read-out scaled 2x, not a mix with the
// picture before, and the blending presenter does not take it over.
TEST_F(Window_, WithFrameBlendingOnTheMovieIsShownUnblended) {
  ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=81", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                     "LIBGL_ALWAYS_SOFTWARE=1", "PSX_FRAME_INTERPOLATION=1", "PSX_FRAME_INTERPOLATION_FPS=120"},
                    {"--renderer", "opengl"}));
  ASSERT_EQ(program.wait_exit(), 0) << program.output();
  const std::string out = program.output();
  EXPECT_NE(out.find("morvathen: GL temporal frame blending enabled: 120.0 presents/s from "), std::string::npos) << out;
  EXPECT_NE(out.find("demo: movie played, 8 frames"), std::string::npos) << out;
  Picture shown, display;
  ASSERT_TRUE(load(t / "present_000081.png", shown)) << out;
  ASSERT_TRUE(load(t / "display_000081.png", display));
  ASSERT_EQ(shown.w, 2 * display.w);
  ASSERT_EQ(shown.h, 2 * display.h);
  size_t differ = 0, movie = 0;
  for (int y = 0; y < shown.h; y++)
    for (int x = 0; x < shown.w; x++) {
      const int d = c15(display, x / 2, y / 2);
      differ += c15(shown, x, y) != d;
      movie += d != 0;
    }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(movie, 4000u);  // the movie's picture, not a black frame
}

// 2 x 2 blocks of a picture whose pixels are not all one colour.
size_t mixed_blocks(const Picture &p) {
  size_t n = 0;
  for (int y = 0; y + 1 < p.h; y += 2)
    for (int x = 0; x + 1 < p.w; x += 2) {
      const unsigned char *a = p.rgb.get() + (size_t(y) * p.w + x) * 3, *b = a + 3, *c = a + size_t(p.w) * 3,
                          *d = c + 3;
      n += std::memcmp(a, b, 3) != 0 || std::memcmp(a, c, 3) != 0 || std::memcmp(a, d, 3) != 0;
    }
  return n;
}

// At 1x each display pixel fills a 2 x 2 block of the 640 x 480 window; a
// renderer drawing above it shows edges inside those blocks. With the card's
// surfaces limited to 2048 pixels, 3x OpenGL draws the high-resolution window.
TEST_F(Window_, ASupersampledRendererShowsDetailFinerThanADisplayPixel) {
  struct Case {
    const char *renderer, *settings, *env, *line;
    bool finer;
  } cases[] = {
      {"software", "", "PSX_GL_MAX_DIM=", nullptr, false},
      {"software", "supersampling = 2\n", "PSX_GL_MAX_DIM=",
       "morvathen: supersampling 2x (antialiasing off, texture filter nearest)", true},
      {"opengl", "internal_resolution = \"720p\"\n", "PSX_GL_MAX_DIM=",
       "morvathen: internal resolution 720p (reference 240 lines): 3x requested", true},
      {"opengl", "internal_resolution = \"720p\"\n", "PSX_GL_MAX_DIM=2048",
       "keeping VRAM at 1x and the displayed area at 3x (high-resolution window)", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.renderer + std::string(" ") + c.settings + c.env);
    t.write("settings.toml", std::string("[video]\nantialiasing = false\n") + c.settings);
    Child run;
    ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                       "LIBGL_ALWAYS_SOFTWARE=1", c.env},
                      {"--renderer", c.renderer}, &run, "out_scaled.txt"));
    ASSERT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    if (c.line) {
      EXPECT_NE(out.find(c.line), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find("morvathen: supersampling"), std::string::npos) << out;
    }
    EXPECT_NE(out.find("morvathen: present capture of frame 200 (640x480)"), std::string::npos) << out;
    Picture shown;
    ASSERT_TRUE(load(t / "present_000200.png", shown));
    if (c.finer) {
      EXPECT_GT(mixed_blocks(shown), 20u);
    } else {
      EXPECT_EQ(mixed_blocks(shown), 0u);
    }
  }
}

// The software renderer's picture fills the 640 x 480 window at 1x and at
// 2x: at 1x a display pixel fills a 2 x 2 block of the window, at 2x the
// scaled surface is read out, a window pixel per surface pixel. The scene
// stands at the same place in the window either way, also when OpenGL
// cannot start and draws with the software rasteriser at 1x.
TEST_F(Window_, TheSoftwareRenderersPictureFillsTheWindowAtEveryScale) {
  const int clear = 1 << 10 | 1 << 5 | 3;    // the scene's clear (BGR 180808h)
  const int band = 2 << 10 | 3 << 5 | 8;     // the backdrop band (BGR 401810h), display 60..219 x 160..207
  const int amber = 30 << 10 | 22 << 5 | 4;  // the HUD bar (BGR 20B0F0h), display 8..71 x 8..13
  const struct {
    const char *renderer, *env;
    int scale;
  } cases[] = {{"software", "PSX_GL_MAX_DIM=", 1},
               {"software", "PSX_GL_MAX_DIM=", 2},
               {"opengl", "MESA_GL_VERSION_OVERRIDE=2.1", 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.renderer + std::string(" ") + std::to_string(c.scale));
    t.write("settings.toml", "[video]\nantialiasing = false\nsupersampling = " + std::to_string(c.scale) + "\n");
    fs::remove(t / "present_000200.png");
    fs::remove(t / "display_000200.png");
    Child run;
    ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                       "LIBGL_ALWAYS_SOFTWARE=1", c.env},
                      {"--renderer", c.renderer}, &run, "out_fill.txt"));
    ASSERT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    EXPECT_EQ(out.find("morvathen: supersampling 2x") != std::string::npos, c.scale == 2) << out;
    EXPECT_EQ(out.find("morvathen: the opengl renderer draws in software") != std::string::npos,
              c.renderer[0] == 'o')
        << out;
    EXPECT_NE(out.find("morvathen: present capture of frame 200 (640x480)"), std::string::npos) << out;
    Picture shown, display;
    ASSERT_TRUE(load(t / "present_000200.png", shown));
    ASSERT_TRUE(load(t / "display_000200.png", display));
    ASSERT_EQ(shown.w, 640);
    ASSERT_EQ(shown.h, 480);
    ASSERT_EQ(display.w, 320);
    ASSERT_EQ(display.h, 240);
    // Every display pixel inside a patch of one colour covers its 2 x 2
    // block of the window.
    size_t compared = 0, differ = 0;
    for (int y = 1; y < 239; y++)
      for (int x = 1; x < 319; x++) {
        if (!flat_around(display, x, y)) continue;
        compared++;
        const int want = c15(display, x, y);
        differ += c15(shown, 2 * x, 2 * y) != want || c15(shown, 2 * x + 1, 2 * y + 1) != want;
      }
    EXPECT_GT(compared, 60000u);
    EXPECT_EQ(differ, 0u);
    // The corners show the scene, not black around a smaller picture.
    for (const auto &[x, y] : {std::pair{0, 40}, {639, 40}, {0, 479}, {639, 479}})
      EXPECT_EQ(c15(shown, x, y), clear) << x << "," << y;
    // The edges of the band and the bar, to the window pixel.
    for (int y : {320, 360, 415}) {
      EXPECT_EQ(c15(shown, 119, y), clear) << y;
      EXPECT_EQ(c15(shown, 120, y), band) << y;
      EXPECT_EQ(c15(shown, 439, y), band) << y;
      EXPECT_EQ(c15(shown, 440, y), clear) << y;
    }
    for (int x : {120, 280, 439}) {
      EXPECT_EQ(c15(shown, x, 319), clear) << x;
      EXPECT_EQ(c15(shown, x, 416), clear) << x;
    }
    for (int y : {16, 27}) {
      EXPECT_EQ(c15(shown, 15, y), clear) << y;
      EXPECT_EQ(c15(shown, 16, y), amber) << y;
      EXPECT_EQ(c15(shown, 143, y), amber) << y;
      EXPECT_EQ(c15(shown, 144, y), clear) << y;
    }
    EXPECT_EQ(c15(shown, 80, 15), clear);
    EXPECT_EQ(c15(shown, 80, 28), clear);
  }
}

// The native-wide picture of the software renderer at 2x, its wide surface
// read out at the surface's scale, fills the 853 x 479 window as at 1x: the
// two windows differ only where the cube's edges fall between 1x pixels.
TEST_F(Window_, TheSoftwareRenderersWidePictureFillsTheWindowAt2x) {
  enable_widescreen_mod();
  Picture shown[2];
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    t.write("settings.toml", "[video]\nantialiasing = false\nsupersampling = " + std::to_string(scale) + "\n");
    fs::remove(t / "present_000200.png");
    Child run;
    ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                      {"--renderer", "software"}, &run, "out_wide_fill.txt"));
    ASSERT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    EXPECT_NE(out.find("morvathen: present capture of frame 200 (853x479)"), std::string::npos) << out;
    EXPECT_NE(out.find("demo: markers on screen 2\n"), std::string::npos) << out;
    Picture &p = shown[scale - 1];
    ASSERT_TRUE(load(t / "present_000200.png", p));
    ASSERT_EQ(p.w, 853);
    ASSERT_EQ(p.h, 479);
  }
  size_t differ = 0;
  for (int y = 0; y < 479; y++)
    for (int x = 0; x < 853; x++) differ += c15(shown[0], x, y) != c15(shown[1], x, y);
  EXPECT_LE(differ, size_t(853) * 479 / 1000);
  const int clear = 1 << 10 | 1 << 5 | 3;
  for (const auto &[x, y] : {std::pair{0, 40}, {848, 40}, {0, 478}, {848, 478}})
    EXPECT_EQ(c15(shown[1], x, y), clear) << x << "," << y;
}

// The window of a card renderer presents through the backend itself. Its
// composed window, read back before the swap, is the software renderer's
// picture but for at most 1% of the pixels (the GPU's own triangle coverage
// at the cube's edges); the frame-rate line of the on-screen display is
// composed over it in the top-right corner.
struct CardCase {
  const char *renderer, *window_line;
  std::vector<std::string> env;
};

const CardCase kCardCases[] = {
    {"opengl", "morvathen: window 640x480, renderer opengl", {"LIBGL_ALWAYS_SOFTWARE=1"}},
    {"vulkan",
     "morvathen: window 640x480, renderer vulkan",
     {"VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"}},
};

// Pixels of rows [y0, y1) (and columns [x0, x1), else all) whose three
// channels are all above 0xC0 (the OSD's text).
size_t white_in(const Picture &p, int y0, int y1, int x0 = 0, int x1 = -1) {
  size_t n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < (x1 < 0 ? p.w : x1); x++) {
      const unsigned char *c = p.rgb.get() + (size_t(y) * p.w + x) * 3;
      n += c[0] > 0xC0 && c[1] > 0xC0 && c[2] > 0xC0;
    }
  return n;
}

constexpr int kOsdRows = 48;  // the status line's band at the top

TEST_F(Window_, CardRenderersPresentTheSoftwareRenderersPictureWithTheOsdComposedOverIt) {
  ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}));
  ASSERT_EQ(program.wait_exit(), 0) << program.output();
  Picture sw;
  ASSERT_TRUE(load(t / "present_000200.png", sw));
  ASSERT_EQ(white_in(sw, 0, kOsdRows), 0u);
  for (const CardCase &c : kCardCases) {
    SCOPED_TRACE(c.renderer);
    fs::remove(t / "present_000200.png");
    std::vector<std::string> env = {"PSX_PRESENT_CAPTURE_FRAME=200", "PSX_FPS_TELEMETRY=1",
                                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    Child run;
    ASSERT_TRUE(start(env, {"--renderer", c.renderer}, &run, "out_card.txt"));
    ASSERT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    EXPECT_NE(out.find(c.window_line), std::string::npos) << out;
    EXPECT_NE(out.find("morvathen: present capture of frame 200 (640x480)"), std::string::npos) << out;
    EXPECT_NE(out.find("demo: done"), std::string::npos) << out;
    Picture card;
    ASSERT_TRUE(load(t / "present_000200.png", card));
    ASSERT_EQ(card.w, sw.w);
    ASSERT_EQ(card.h, sw.h);
    size_t differ = 0, lit = 0;
    for (int y = kOsdRows; y < card.h; y++)
      for (int x = 0; x < card.w; x++) {
        const size_t i = (size_t(y) * card.w + x) * 3;
        differ += std::memcmp(card.rgb.get() + i, sw.rgb.get() + i, 3) != 0;
        lit += card.rgb.get()[i] > 0x80;
      }
    EXPECT_LE(differ, size_t(card.w) * card.h / 100);
    EXPECT_GT(lit, 1000u);
    EXPECT_GT(white_in(card, 0, kOsdRows), 500u);  // "Game 60 FPS ..." in white
    // In the top right corner: the demo's HUD bar at the top left stays in view.
    EXPECT_EQ(white_in(card, 0, kOsdRows, 0, card.w / 2 - 24), 0u);
  }
}

// The demo's textured sprite at display (8, 216), 16 x 2: red and blue
// texels in turn, texel for pixel; the card renderers draw it at 2x (a
// window pixel each), where their filter samples between texel centres.
// Sampled nearest, each pixel is one of them exactly; with [video]
// texture_filtering = "bilinear" the pixels between texel centres take some
// of their neighbours (how much is each renderer's own sampling).
struct SpriteColours {
  size_t red = 0, blue = 0, other = 0;
};

SpriteColours sprite_colours(const Picture &p) {
  SpriteColours q;
  for (int y = 2 * 216; y < 2 * 218; y++)
    for (int x = 2 * 8; x < 2 * 24; x++) {
      const unsigned char *c = p.rgb.get() + (size_t(y) * p.w + x) * 3;
      const bool red = c[0] == 0xF8 && c[1] == 0 && c[2] == 0, blue = c[0] == 0 && c[1] == 0 && c[2] == 0xF8;
      q.red += red;
      q.blue += blue;
      q.other += !red && !blue;
    }
  return q;
}

TEST_F(Window_, TheTextureFilterSettingReachesEveryRenderer) {
  struct Case {
    const char *renderer, *env, *scale;
  } renderers[] = {
      {"software", "PSX_GL_MAX_DIM=", "1"},
      {"opengl", "LIBGL_ALWAYS_SOFTWARE=1", "2"},
      {"vulkan", "VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", "2"},
  };
  for (const Case &c : renderers)
    for (const bool bilinear : {false, true}) {
      SCOPED_TRACE(c.renderer + std::string(bilinear ? " bilinear" : " nearest"));
      t.write("settings.toml", std::string("[video]\nantialiasing = false\nsupersampling = ") + c.scale +
                                   "\ntexture_filtering = \"" + (bilinear ? "bilinear" : "nearest") + "\"\n");
      fs::remove(t / "present_000200.png");
      Child run;
      ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", c.env},
                        {"--renderer", c.renderer}, &run, "out_filter.txt"));
      ASSERT_EQ(run.wait_exit(), 0) << run.output();
      const std::string out = run.output();
      EXPECT_NE(out.find(std::string("morvathen: renderer backend requested: ") + c.renderer + "\n"), std::string::npos)
          << out;
      const std::string line = std::string("morvathen: supersampling ") + c.scale +
                               "x (antialiasing off, texture filter " + (bilinear ? "bilinear" : "nearest") + ")\n";
      EXPECT_EQ(out.find(line) != std::string::npos, bilinear || c.scale[0] != '1') << out;
      Picture shown;
      ASSERT_TRUE(load(t / "present_000200.png", shown));
      ASSERT_EQ(shown.w, 640);
      ASSERT_EQ(shown.h, 480);
      const SpriteColours q = sprite_colours(shown);
      if (bilinear) {
        EXPECT_GE(q.other, 32u);  // at least a quarter of the 128 window pixels
      } else {
        EXPECT_EQ(q.red, 64u);
        EXPECT_EQ(q.blue, 64u);
      }
    }
}

// A card renderer that cannot start on the window: OpenGL without a 3.3
// core context draws with the software rasteriser, Vulkan without a driver
// hands over to the software renderer; either way the window shows the
// software renderer's picture through the 2D renderer.
TEST_F(Window_, ACardRendererThatCannotStartFallsBackToTheSoftwarePicture) {
  ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}));
  ASSERT_EQ(program.wait_exit(), 0) << program.output();
  fs::rename(t / "present_000200.png", t / "software_000200.png");
  Picture sw;
  ASSERT_TRUE(load(t / "software_000200.png", sw));
  const struct {
    const char *renderer, *env, *message;
  } cases[] = {
      {"opengl", "MESA_GL_VERSION_OVERRIDE=2.1", "morvathen: the opengl renderer draws in software"},
      {"vulkan", "VK_ICD_FILENAMES=/nonexistent/icd.json", "morvathen: renderer = software (vulkan could not start)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.renderer);
    fs::remove(t / "present_000200.png");
    Child run;
    ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=200", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                       "LIBGL_ALWAYS_SOFTWARE=1", c.env},
                      {"--renderer", c.renderer}, &run, "out_fallback.txt"));
    ASSERT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_NE(out.find("demo: done"), std::string::npos) << out;
    Picture shown;
    ASSERT_TRUE(load(t / "present_000200.png", shown));
    ASSERT_EQ(shown.w, sw.w);
    ASSERT_EQ(shown.h, sw.h);
    EXPECT_EQ(std::memcmp(shown.rgb.get(), sw.rgb.get(), size_t(sw.w) * sw.h * 3), 0);
  }
}

/* Sample `index` of the 16-bit little-endian samples `pcm`. */
int16_t pcm_sample(const std::string &pcm, size_t index) {
  const size_t b = 2 * index;
  return (int16_t)((uint8_t)pcm[b] | (uint8_t)pcm[b + 1] << 8);
}

/* The left channel's sample `frame` of interleaved stereo `pcm`. */
int16_t left_sample(const std::string &pcm, size_t frame) {
  return pcm_sample(pcm, 2 * frame);
}

constexpr size_t kPowerBlock = 8192;

/* The starts of the blocks of 8,192 frames that play without a gap: no run
   of 32 frames at zero. A device the program cannot keep fed (a busy
   machine) plays silence between faded ends, and a gap inside a block
   splits the tone's window in two, moving its power off the tone. */
std::vector<size_t> gapless_blocks(const std::string &pcm) {
  std::vector<size_t> starts;
  for (size_t at = 0; at + kPowerBlock <= pcm.size() / 4; at += kPowerBlock) {
    size_t run = 0, longest = 0;
    for (size_t i = 0; i < kPowerBlock; ++i) {
      const int16_t v = left_sample(pcm, at + i);
      run = v > -2 && v < 2 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest < 32) starts.push_back(at);
  }
  return starts;
}

/* Power of the left channel at `cycles` per frame, summed over the
   Hann-windowed blocks starting at `starts` (Goertzel). */
double left_power_at(const std::string &pcm, const std::vector<size_t> &starts, double cycles) {
  const double pi = 3.14159265358979323846, c = 2.0 * std::cos(2.0 * pi * cycles);
  double total = 0.0;
  for (const size_t at : starts) {
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < kPowerBlock; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(kPowerBlock - 1));
      const double s0 = left_sample(pcm, at + i) * hann + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    total += s1 * s1 + s2 * s2 - c * s1 * s2;
  }
  return total;
}

TEST_F(Window_, TheDemoIsHeardOnTheAudioDeviceAndItsKeyBindingsAreWritten) {
  // SDL's disk driver stands for the playback device: the file holds what
  // the device produced, from the drift-corrected ring or the legacy queue,
  // at the rate settings.toml names (44,100 Hz without one). The disc's CD
  // track holds 220 Hz on the left, which at R Hz repeats every R / 220
  // frames: that frequency must stand out over where it would sit at the
  // other rates.
  const struct {
    const char *mode;
    int rate;
    const char *settings;
  } cases[] = {
      {"MORVATHEN_AUDIO_LEGACY=", 48000, "[audio]\nfrequency = 48000\n"},
      {"MORVATHEN_AUDIO_LEGACY=1", 32000, "[audio]\nfrequency = 32000\n"},
      {"MORVATHEN_AUDIO_LEGACY=", 44100, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.rate));
    t.write("settings.toml", std::string("[video]\nantialiasing = false\n") + c.settings);
    const fs::path raw = t / "audio.raw";
    fs::remove(raw);
    for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(t / card);
    Child run;
    ASSERT_TRUE(start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string(), c.mode,
                       "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                      {}, &run));
    ASSERT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    EXPECT_NE(out.find("demo: done"), std::string::npos) << out;
    EXPECT_EQ(out.find("morvathen: no audio"), std::string::npos) << out;
    EXPECT_NE(out.find("[Keybinds] Wrote " + (t / "keybinds.ini").string() + "\n"), std::string::npos) << out;
    std::error_code ec;
    EXPECT_GT(fs::file_size(t / "keybinds.ini", ec), 934u);
    fs::remove(t / "keybinds.ini");
    const std::string pcm = read_file(raw);
    ASSERT_GT(pcm.size(), 4u * unsigned(c.rate) / 10u) << "less than 100 ms played";
    size_t loud = 0;
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
      const int16_t v = pcm_sample(pcm, i);
      loud += v > 1000 || v < -1000;
    }
    EXPECT_GT(loud, 1000u);  // the demo's sound, not silence
    const std::vector<size_t> blocks = gapless_blocks(pcm);
    ASSERT_FALSE(blocks.empty()) << "no block of " << kPowerBlock << " frames played without a gap";
    const double at_rate = left_power_at(pcm, blocks, 220.0 / c.rate);
    for (int other : {32000, 44100, 48000}) {
      if (other == c.rate) continue;
      EXPECT_GT(at_rate, 10.0 * left_power_at(pcm, blocks, 220.0 / other)) << other;
    }
  }
}

TEST_F(Window_, ClosingTheWindowEndsTheRunInOrder) {
  ASSERT_TRUE(start({}));
  ASSERT_TRUE(program.wait_for_output("morvathen: present cadence: ")) << program.output();
  // As a user would, close again while the program is still up (a close
  // that reaches the window before it listens would otherwise be lost).
  ASSERT_TRUE(close_window_named(server.display(), kTitle)) << program.output();
  while (!program.exited_within(1000)) close_window_named(server.display(), kTitle);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  const std::string out = program.output();
  EXPECT_NE(out.find("morvathen: orderly exit (sdl_window_close)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("demo: done"), std::string::npos) << out;  // it did end early
  std::error_code ec;
  EXPECT_EQ(fs::file_size(t / "card1.mcd", ec), 131072u);
}

TEST_F(Window_, SigtermEndsTheRunInOrder) {
  ASSERT_TRUE(start({}));
  ASSERT_TRUE(program.wait_for_output("morvathen: present cadence: ")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  const std::string out = program.output();
  EXPECT_NE(out.find("morvathen: orderly exit (signal_sigterm)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("demo: done"), std::string::npos) << out;
  std::error_code ec;
  EXPECT_EQ(fs::file_size(t / "card1.mcd", ec), 131072u);
}

// The fields "pid ppid pgrp state" of every process but the zombies.
struct ProcessRow {
  pid_t pid, ppid, group;
};
std::vector<ProcessRow> live_processes() {
  std::vector<ProcessRow> rows;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator("/proc", ec)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) continue;
    char state = 0;
    long ppid = 0, group = 0;
    if (std::sscanf(line.c_str() + name_end + 1, " %c %ld %ld", &state, &ppid, &group) != 3 || state == 'Z') continue;
    rows.push_back({pid_t(std::atol(entry.path().filename().c_str())), pid_t(ppid), pid_t(group)});
  }
  return rows;
}

// A bad settings.toml shows a warning box before the game starts: a quit
// signal closes the box and ends the run in order, and a program killed
// outright takes its box with it.
TEST_F(Window_, TheSettingsWarningBoxEndsWithTheProgram) {
  const char *box_title = "Settings file ignored";
  for (const int sig : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGKILL");
    t.write("settings.toml", "garbage [[[\n");
    Child run;
    ASSERT_TRUE(start({}, {}, &run, sig == SIGTERM ? "term.txt" : "kill.txt"));
    ASSERT_TRUE(run.wait_for_output(std::string(box_title) + ": ")) << run.output();
    for (int i = 0; i < 1200 && window_width_named(server.display(), box_title) <= 0; ++i) usleep(50 * 1000);
    ASSERT_GT(window_width_named(server.display(), box_title), 0) << run.output();
    pid_t box = 0;
    for (const ProcessRow &p : live_processes())
      if (p.ppid == run.pid()) box = p.group;
    ASSERT_GT(box, 1) << "the box has no process of its own";
    run.signal(sig);
    ASSERT_TRUE(run.exited_within(60000)) << "still running after the signal\n" << run.output();
    if (sig == SIGTERM) {
      EXPECT_EQ(run.wait_exit(), 0) << run.output();
      EXPECT_NE(run.output().find("morvathen: orderly exit (signal_sigterm)\n"), std::string::npos) << run.output();
      EXPECT_EQ(run.output().find("demo: done"), std::string::npos) << run.output();
    }
    const auto in_box_group = [box] {
      const std::vector<ProcessRow> rows = live_processes();
      return std::count_if(rows.begin(), rows.end(), [box](const ProcessRow &p) { return p.group == box; });
    };
    for (int i = 0; i < 600 && in_box_group() > 0; ++i) usleep(50 * 1000);
    EXPECT_EQ(in_box_group(), 0) << "the box outlived the program";
    EXPECT_LE(window_width_named(server.display(), box_title), 0);
  }
}

std::string digest_of(const std::string &out) {
  std::string lines;
  for (size_t at = out.find("morvathen: run digest "); at != std::string::npos;
       at = out.find("morvathen: run digest ", at + 1))
    lines += out.substr(at, out.find('\n', at) - at + 1);
  return lines;
}

size_t count_of(const std::string &out, const std::string &text) {
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

// The end-of-run digest of the demo run without keys (once per process).
const std::string &plain_digest(Window_ &w);

TEST_F(Window_, AStateSavedAndLoadedFromTheMenuEndsTheRunAsTheRunWithoutIt) {
  const std::vector<std::string> env = {"PSX_RUN_DIGEST=1", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
  const std::string plain = plain_digest(*this);
  ASSERT_NE(plain, "");
  Child run;
  ASSERT_TRUE(run.start(
      {(t / "morvathen").string(), "--disc", DEMO_DISC, "--window-title", kTitle},
      {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1", env[0], env[1]},
      t.path(), t / "out2.txt"));
  ASSERT_TRUE(run.wait_for_output("morvathen: present cadence: ")) << run.output();
  // F7 opens the menu on slot 1; Shift+Space saves there.
  ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "F7"));
  ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "space", true));
  ASSERT_TRUE(run.wait_for_output("savestate: SAVED slot 0")) << run.output();
  ASSERT_TRUE(run.wait_for_output("demo: cube corner at")) << run.output();
  // Later, F7 and Space load it: the run goes back and plays on from there.
  ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "F7"));
  ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "space"));
  ASSERT_TRUE(run.wait_for_output("savestate: LOADED slot 0")) << run.output();
  ASSERT_EQ(run.wait_exit(), 0) << run.output();
  const std::string out = run.output();
  EXPECT_EQ(count_of(out, "demo: cube corner at"), 2u) << out;
  EXPECT_EQ(count_of(out, "demo: done"), 1u) << out;
  EXPECT_EQ(digest_of(out), plain) << out;
  size_t slots = 0;
  for (const auto &e : fs::recursive_directory_iterator(t.path()))
    slots += e.path().filename().string().ends_with("_slot00.pst");
  EXPECT_EQ(slots, 1u);
}

// The demo disc with its executables' "PS-X EXE" magic overwritten, so the
// kernel cannot boot it, at a path long enough that its error box, a line
// of text, would be wider than the screen.
fs::path unbootable_disc(TempDir &t) {
  std::string bin = read_file(fs::path(DEMO_DISC).replace_extension(".bin"));
  for (size_t at = bin.find("PS-X EXE"); at != std::string::npos; at = bin.find("PS-X EXE", at))
    bin.replace(at, 8, "NOT AEXE");
  const fs::path dir = std::string(180, 'x');
  t.write(dir / "broken.bin", bin);
  return t.write(dir / "broken.cue", "FILE \"broken.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
}

constexpr const char *kUnbootable = "Disc Image Not Bootable";

// Waits up to a minute for the window named `title`: its width, or -1.
int wait_for_window(const std::string &display, const char *title, Child &run) {
  for (int i = 0; i < 600; ++i) {
    if (const int w = window_width_named(display, title); w > 0) return w;
    if (run.exited_within(100)) return -1;
  }
  return -1;
}

// The box's text is broken into lines: the box fits the 1280-pixel screen.
TEST_F(Window_, AnErrorBoxFitsTheScreen) {
  const fs::path disc = unbootable_disc(t);
  Child run;
  ASSERT_TRUE(run.start({(t / "morvathen").string(), "--disc", disc.string()},
                        {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1",
                         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                        t.path(), t / "out_box.txt"));
  const int width = wait_for_window(server.display(), kUnbootable, run);
  ASSERT_GT(width, 0) << run.output();
  EXPECT_LE(width, 1280) << run.output();
  // The standard error line keeps the text whole.
  EXPECT_NE(run.output().find(std::string(kUnbootable) + ": " + disc.string() + " cannot boot: "), std::string::npos)
      << run.output();
  // Closed as a window manager closes it (the box may be SDL's or zenity's).
  ASSERT_TRUE(close_window_named(server.display(), kUnbootable));
  ASSERT_TRUE(run.exited_within(60000)) << run.output();
  EXPECT_EQ(run.wait_exit(), 1) << run.output();
}

// A box waiting for its OK does not hold a run past its time limit.
TEST_F(Window_, ATimeLimitEndsARunWhileAMessageBoxIsOpen) {
  const fs::path disc = unbootable_disc(t);
  Child run;
  ASSERT_TRUE(run.start({(t / "morvathen").string(), "--disc", disc.string(), "--time-limit", "1"},
                        {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1",
                         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                        t.path(), t / "out_limit.txt"));
  // Whether the box is up by then or still starting, the limit ends the run.
  ASSERT_TRUE(run.wait_for_output(std::string(kUnbootable) + ": ")) << run.output();
  ASSERT_TRUE(run.exited_within(120000)) << "still waiting for the box's OK\n" << run.output();
  EXPECT_EQ(run.wait_exit(), 1) << run.output();
  EXPECT_NE(run.output().find("FATAL: time limit of 1 s passed while a message box waited for its OK"),
            std::string::npos)
      << run.output();
  // The box went with the run (a helper program showing it is closed too).
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    gone = window_width_named(server.display(), kUnbootable) < 0;
    if (!gone) usleep(100000);
  }
  EXPECT_TRUE(gone);
}

// The first title word as drawn: six 5 x 7 block letters of 5-pixel cells
// from display (70, 70), 30 pixels apart; a lit cell is the title's orange
// over the dusk-blue clear. Each letter is its seven rows, bit 4 the left
// column.
std::vector<std::vector<int>> title_word(const Picture &display) {
  std::vector<std::vector<int>> letters;
  for (int k = 0; k < 6; ++k) {
    std::vector<int> rows;
    for (int row = 0; row < 7; ++row) {
      int bits = 0;
      for (int col = 0; col < 5; ++col) {
        const unsigned char *c =
            display.rgb.get() + (size_t(70 + row * 5 + 2) * display.w + 70 + k * 30 + col * 5 + 2) * 3;
        bits |= (c[0] > 0xC0 && c[2] < 0x40 ? 0x10 : 0) >> col;
      }
      rows.push_back(bits);
    }
    letters.push_back(rows);
  }
  return letters;
}

// The demo's title renamed by its title-text package and by a translation
// table: every letter of the new word is drawn, none left blank.
TEST_F(Window_, TheRenamedTitleShowsEveryLetter) {
  const std::vector<int> E = {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, M = {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},
                         B = {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, R = {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
                         S = {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, W = {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11},
                         I = {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, L = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
                         D = {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E};
  fs::copy_file(SHIPPED_GAME_TOML, t / "game.toml");
  const struct {
    const char *what;
    bool package;  // else a translation table
    std::vector<std::vector<int>> word;
  } cases[] = {{"title-text", true, {E, M, B, E, R, S}}, {"translation", false, {W, I, L, D, E, R}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(t / "mods");
    fs::remove_all(t / "translations");
    if (c.package) {
      fs::create_directories(t / "mods" / "bundled");
      fs::copy(fs::path(DEMO_MODS) / "bundled" / "title-text", t / "mods" / "bundled" / "title-text",
               fs::copy_options::recursive);
      t.write("mods/state.toml", "format_version = 2\n[[package]]\nid = \"title-text\"\nenabled = true\n");
    } else {
      // Full-width CINDER, in the demo's Shift-JIS, becomes WILDER.
      t.write("translations/title.toml",
              "[[entry]]\nsrc_hex = \"82628268826D826382648271\"\nen = \"WILDER\"\n");
    }
    fs::remove(t / "display_000060.png");
    Child run;
    ASSERT_TRUE(start({"PSX_PRESENT_CAPTURE_FRAME=60", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                       "LIBGL_ALWAYS_SOFTWARE=1"},
                      {"--renderer", "software"}, &run, "out_title.txt"));
    ASSERT_EQ(run.wait_exit(), 0) << run.output();
    Picture display;
    ASSERT_TRUE(load(t / "display_000060.png", display)) << run.output();
    EXPECT_EQ(title_word(display), c.word) << run.output();
  }
}

// The window's picture once two read-outs a fifth of a second apart agree
// (the last read-out after ten seconds).
std::vector<uint32_t> settled_window_pixels(const std::string &display, const char *title, int *w, int *h) {
  std::vector<uint32_t> last;
  for (int i = 0; i < 50; ++i) {
    usleep(200000);
    std::vector<uint32_t> now = window_pixels_named(display, title, w, h);
    if (!last.empty() && now == last) return now;
    last = std::move(now);
  }
  return last;
}

// The first card's thumbnail box of the save-state menu (x 146 to 281, y 61
// to 162 of its 640 x 480 picture, drawn over the whole window): how many
// of its pixels are the fill of an empty box, 0x242A35.
size_t empty_thumb_pixels(const std::vector<uint32_t> &window, int w, int h) {
  size_t empty = 0;
  for (int y = 63; y <= 160; ++y)
    for (int x = 148; x <= 279; ++x) empty += window[size_t(y * h / 480) * w + x * w / 640] == 0x242A35u;
  return empty;
}

// A slot saved in one run is the next run's, run as a user runs the build:
// from the project root, the program and the demo disc under
// build/default/bin with the shipped game.toml, BIOS and mods, the default
// window. The menu lists the slot with its thumbnail and Return loads it.
TEST_F(Window_, AStateSavedInOneRunLoadsInTheNext) {
  const fs::path bin = t / "build" / "default" / "bin";
  fs::create_directories(bin / "bios");
  fs::create_symlink(MORVATHEN_EXE, bin / "morvathen");
  fs::create_symlink(SHIPPED_BIOS, bin / "bios" / "OpenBIOS.BIN");
  fs::copy_file(SHIPPED_GAME_TOML, bin / "game.toml");
  fs::create_directories(bin / "mods");
  fs::copy(fs::path(DEMO_MODS) / "bundled", bin / "mods" / "bundled", fs::copy_options::recursive);
  fs::create_symlink(DEMO_DISC, bin / "CinderHollow.cue");
  fs::create_symlink(fs::path(DEMO_DISC).replace_extension(".bin"), bin / "CinderHollow.bin");
  constexpr const char *kGameTitle = "Cinder Hollow  Recompiled";  // the shipped game.toml's
  const auto run = [&](Child &c, const char *log) {
    return c.start({"build/default/bin/morvathen", "--disc", "build/default/bin/CinderHollow.cue"},
                   {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1",
                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                   t.path(), t / log);
  };

  Child first;
  ASSERT_TRUE(run(first, "out_saved.txt"));
  ASSERT_TRUE(first.wait_for_output("demo: cube corner")) << first.output();
  ASSERT_TRUE(send_key_to_window(server.display(), kGameTitle, "F7"));
  ASSERT_TRUE(first.wait_for_output("savestate: menu shown")) << first.output();
  int w = 0, h = 0;
  std::vector<uint32_t> menu = settled_window_pixels(server.display(), kGameTitle, &w, &h);
  ASSERT_EQ(menu.size(), size_t(w) * h) << first.output();
  ASSERT_GT(w, 0);
  // Nothing saved yet: slot 01 shows the empty box.
  EXPECT_GT(empty_thumb_pixels(menu, w, h), 12000u);
  ASSERT_TRUE(send_key_to_window(server.display(), kGameTitle, "space", true));
  ASSERT_TRUE(first.wait_for_output("savestate: SAVED slot 0")) << first.output();
  ASSERT_EQ(first.wait_exit(), 0) << first.output();
  const fs::path slot = bin / "openbios" / "state_80010000_slot00";
  ASSERT_TRUE(fs::exists(slot.string() + ".pst"));
  // "PSTH", 128, 96 and 12,288 pixels.
  const std::string thumb = read_file(slot.string() + ".thumb");
  ASSERT_EQ(thumb.size(), 49164u);
  EXPECT_EQ(thumb.substr(0, 4), "PSTH");
  for (const auto &e : fs::directory_iterator(bin / "openbios"))
    EXPECT_TRUE(e.path().extension() == ".pst" || e.path().extension() == ".thumb") << e.path();

  Child second;
  ASSERT_TRUE(run(second, "out_loaded.txt"));
  ASSERT_TRUE(second.wait_for_output("demo: cube corner")) << second.output();
  ASSERT_TRUE(send_key_to_window(server.display(), kGameTitle, "F7"));
  ASSERT_TRUE(second.wait_for_output("savestate: menu shown")) << second.output();
  menu = settled_window_pixels(server.display(), kGameTitle, &w, &h);
  ASSERT_EQ(menu.size(), size_t(w) * h) << second.output();
  EXPECT_EQ(empty_thumb_pixels(menu, w, h), 0u) << second.output();
  ASSERT_TRUE(send_key_to_window(server.display(), kGameTitle, "Return"));
  ASSERT_TRUE(second.wait_for_output("savestate: LOADED slot 0")) << second.output();
  ASSERT_EQ(second.wait_exit(), 0) << second.output();
}

const std::string &plain_digest(Window_ &w) {
  static std::string digest;
  if (!digest.empty()) return digest;
  if (!w.start({"PSX_RUN_DIGEST=1", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"})) return digest;
  if (w.program.wait_exit() != 0) return digest;
  digest = digest_of(w.program.output());
  // The demo keeps a count of its runs on the card: the next run starts afresh.
  for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(w.t / card);
  return digest;
}

TEST_F(Window_, ARewindJumpBackEndsTheRunAsTheRunWithoutIt) {
  const std::string plain = plain_digest(*this);
  ASSERT_NE(plain, "");
  Child run;
  ASSERT_TRUE(run.start(
      {(t / "morvathen").string(), "--disc", DEMO_DISC, "--window-title", kTitle},
      {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1", "PSX_RUN_DIGEST=1",
       "PSX_REWIND=1", "PSX_REWIND_INTERVAL=4", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
      t.path(), t / "out2.txt"));
  ASSERT_TRUE(run.wait_for_output("demo: cube corner at")) << run.output();
  // F8 opens the strip on the newest capture; Left steps back, Return jumps.
  ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "F8"));
  // The strip reads held keys, so each press lasts a few of its polls.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "Left", false, 40));
  // The jump replays the cube's first line. A press the strip's poll never
  // saw (a slow machine) leaves it open and the game held: pressed again then.
  bool jumped = false;
  for (int attempt = 0; attempt < 10 && !jumped; ++attempt) {
    ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "Return", false, 40));
    for (int i = 0; i < 300 && !jumped; ++i) {
      jumped = count_of(run.output(), "demo: cube corner at") >= 2;
      if (!jumped) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(jumped) << run.output();
  ASSERT_EQ(run.wait_exit(), 0) << run.output();
  const std::string out = run.output();
  EXPECT_NE(out.find("morvathen: rewind on (interval="), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "demo: cube corner at"), 2u) << out;
  EXPECT_EQ(count_of(out, "demo: done"), 1u) << out;
  EXPECT_EQ(digest_of(out), plain) << out;
}

// Window pixels above the rewind strip (the 640 x 480 window's rows below
// the status line's band and above row 280: the strip, 176 rows of 640,
// covers the bottom 176) that differ.
size_t upper_differ(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  size_t n = 0;
  for (size_t i = size_t(640) * kOsdRows; i < std::min({a.size(), b.size(), size_t(640) * 280}); ++i)
    n += a[i] != b[i];
  return n;
}

// Above the strip the window shows the selected record: stepping back
// changes it, and back on the newest it is the held frame again.
TEST_F(Window_, TheRewindPreviewFollowsTheSelection) {
  Child run;
  ASSERT_TRUE(run.start({(t / "morvathen").string(), "--disc", DEMO_DISC, "--window-title", kTitle},
                        {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1",
                         "PSX_REWIND=1", "PSX_REWIND_INTERVAL=4", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                        t.path(), t / "out2.txt"));
  ASSERT_TRUE(run.wait_for_output("demo: cube corner at")) << run.output();
  ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "F8"));
  // The strip slides in; its picture settles.
  auto settled = [&] {
    int w = 0, h = 0;
    return settled_window_pixels(server.display(), kTitle, &w, &h);
  };
  const std::vector<uint32_t> newest = settled();
  ASSERT_EQ(newest.size(), size_t(640) * 480) << run.output();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "Left", false, 40));
  const std::vector<uint32_t> back10 = settled();
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "Left", false, 40));
  const std::vector<uint32_t> back40 = settled();
  EXPECT_GT(upper_differ(newest, back10), 10000u);
  EXPECT_GT(upper_differ(back10, back40), 1000u);
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "Right", false, 40));
  EXPECT_EQ(upper_differ(newest, settled()), 0u);
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait_exit(), 0) << run.output();
}

// The rewind strip and the save-state menu hold the game in loops of their
// own: SIGTERM still ends the run in order there.
TEST_F(Window_, SigtermEndsTheRunInOrderWhileAMenuIsOpen) {
  const struct {
    const char *menu, *key;
  } menus[] = {{"rewind strip", "F8"}, {"save-state menu", "F7"}};
  for (const auto &m : menus) {
    SCOPED_TRACE(m.menu);
    fs::remove(t / "card1.mcd");
    Child run;
    ASSERT_TRUE(run.start({(t / "morvathen").string(), "--disc", DEMO_DISC, "--window-title", kTitle},
                          {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1",
                           "PSX_REWIND=1", "PSX_REWIND_INTERVAL=4", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                          t.path(), t / (std::string(m.key) + ".txt")));
    ASSERT_TRUE(run.wait_for_output("demo: cube corner at")) << run.output();
    ASSERT_TRUE(send_key_to_window(server.display(), kTitle, m.key));
    // Time for the window to take the key; a menu that has not opened yet
    // only makes this the plain SIGTERM case.
    run.exited_within(500);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exited_within(60000)) << "still running after SIGTERM\n" << run.output();
    EXPECT_EQ(run.wait_exit(), 0) << run.output();
    const std::string out = run.output();
    EXPECT_NE(out.find("morvathen: orderly exit (signal_sigterm)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("demo: done"), std::string::npos) << out;
    std::error_code ec;
    EXPECT_EQ(fs::file_size(t / "card1.mcd", ec), 131072u);
  }
}

// Fast forward latched with F9 and 60 fps smoothing change only host pacing
// and what is shown.
TEST_F(Window_, FastForwardAndSmoothingEndTheRunAsTheRunWithoutThem) {
  const std::string plain = plain_digest(*this);
  ASSERT_NE(plain, "");
  Child run;
  ASSERT_TRUE(run.start(
      {(t / "morvathen").string(), "--disc", DEMO_DISC, "--window-title", kTitle},
      {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=", "PSX_NO_LAUNCHER=1", "PSX_RUN_DIGEST=1",
       "PSX_FAST_FORWARD_SPEED=max", "PSX_SMOOTH_60FPS=1", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
      t.path(), t / "out2.txt"));
  ASSERT_TRUE(run.wait_for_output("morvathen: present cadence: ")) << run.output();
  ASSERT_TRUE(send_key_to_window(server.display(), kTitle, "F9"));
  ASSERT_EQ(run.wait_exit(), 0) << run.output();
  const std::string out = run.output();
  EXPECT_EQ(count_of(out, "demo: done"), 1u) << out;
  EXPECT_EQ(digest_of(out), plain) << out;
}

// The flash guard's setting reaches the software and the card presenters:
// their pictures are guarded (the demo's cuts from black are eased) and the
// run ends as the run without it.
TEST_F(Window_, TheFlashGuardSettingGuardsThePresentedPicturesOnly) {
  const std::string plain = plain_digest(*this);
  ASSERT_NE(plain, "");
  Child run;
  ASSERT_TRUE(start({"PSX_RUN_DIGEST=1", "PSX_FAST_FORWARD_SPEED=max", "PSX_FLASH_GUARD=12",
                     "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                    {}, &run, "out_guard.txt"));
  ASSERT_EQ(run.wait_exit(), 0) << run.output();
  const std::string out = run.output();
  EXPECT_NE(out.find("morvathen: flash guard on (limit 12)\n"), std::string::npos) << out;
  unsigned long long pictures = 0, eased = 0, flashes = 0;
  const size_t at = out.find("morvathen: flash guard: ");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "morvathen: flash guard: %llu pictures, %llu eased, %llu flashes", &pictures,
                        &eased, &flashes),
            3)
      << out;
  EXPECT_GT(pictures, 0u) << out;
  EXPECT_GT(eased, 0u) << out;
  EXPECT_LE(eased, pictures);
  EXPECT_EQ(count_of(out, "demo: done"), 1u) << out;
  EXPECT_EQ(digest_of(out), plain) << out;

  // The card renderers guard the card's own picture on the card.
  for (const CardCase &c : kCardCases) {
    SCOPED_TRACE(c.renderer);
    for (const char *card : {"card1.mcd", "card2.mcd"}) fs::remove(t / card);
    std::vector<std::string> env = {"PSX_RUN_DIGEST=1", "PSX_FAST_FORWARD_SPEED=max", "PSX_FLASH_GUARD=12",
                                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    Child card_run;
    ASSERT_TRUE(start(env, {"--renderer", c.renderer}, &card_run, "out_guard_card.txt"));
    ASSERT_EQ(card_run.wait_exit(), 0) << card_run.output();
    const std::string on_card = card_run.output();
    EXPECT_NE(on_card.find(c.window_line), std::string::npos) << on_card;
    EXPECT_EQ(on_card.find("shown unguarded"), std::string::npos) << on_card;
    const size_t card_at = on_card.find("morvathen: flash guard: ");
    ASSERT_NE(card_at, std::string::npos) << on_card;
    ASSERT_EQ(std::sscanf(on_card.c_str() + card_at, "morvathen: flash guard: %llu pictures, %llu eased, %llu flashes",
                          &pictures, &eased, &flashes),
              3)
        << on_card;
    EXPECT_GT(pictures, 0u) << on_card;
    EXPECT_GT(eased, 0u) << on_card;
    EXPECT_LE(eased, pictures);
    EXPECT_EQ(digest_of(on_card), plain) << on_card;
  }
}

}  // namespace
