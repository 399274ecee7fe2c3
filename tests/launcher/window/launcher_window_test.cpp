// bin/morvathen on a private X server: with a display the 1100 x 880 launcher
// window opens by default (and --no-launcher, PSX_NO_LAUNCHER or
// skip_launcher skip it); a real click on PLAY starts the demo (its TTY
// runs), a click on QUIT or closing the window ends the run with status 0
// and keeps the choices in settings.toml; a ZOZ_SCRIPT drives a hidden
// window and saves screenshots; a smoke run (ZOZ_SMOKE_FRAMES) closes by
// itself; choices made in Settings act in the
// game that PLAY starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

/* PLAY in window coordinates at 1100 x 880: it ends 18 px from the right
   edge, 46 px tall near the bottom. */
constexpr int kPlayX = 977, kButtonY = 825;

/* A script's click on PLAY, made again until the disc's verdict lets it
   start the game. */
std::string script_play() {
  std::string s;
  for (int i = 0; i < 25; i++) s += ";click:" + std::to_string(kPlayX) + "," + std::to_string(kButtonY) + ";wait:60";
  return s;
}

class LauncherWindow : public LauncherProgram {
 public:
  /* The program with the demo disc, `args` before it and `env` over the
     test's environment; `run` (logging to `log`) in place of `program`. */
  void start(const std::vector<std::string> &args = {}, const std::vector<std::string> &env = {},
             Child *run = nullptr, const char *log = "out.txt") {
    std::vector<std::string> e = launcher_env();
    e.insert(e.end(), env.begin(), env.end());
    std::vector<std::string> argv = {(t / "morvathen").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--disc", DEMO_DISC});
    ASSERT_TRUE((run ? *run : program).start(argv, e, t.path(), t / log));
  }

  /* The launcher window's id once it is mapped at its full size; empty when it never shows. */
  std::string launcher_window() { return wait_for_launcher(program, "1100x880"); }

  /* A real click on the marked control `name` of `window`, made again until the launcher takes it. */
  bool click(const std::string &window, const std::string &name) {
    return click_item(program, xdo, server.display(), window, name);
  }

  bool says(const std::string &text) const { return program.output().find(text) != std::string::npos; }

  /* The launcher shows and waits; SIGTERM then ends the run as a close
     does, before the game starts. */
  void sigterm_ends_the_launcher() {
    ASSERT_FALSE(launcher_window().empty()) << program.output();
    ASSERT_TRUE(program.wait_for_output("zel:idle")) << program.output();
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(), 0) << program.output();
    EXPECT_TRUE(says("morvathen: launcher closed; exiting.\n")) << program.output();
    EXPECT_FALSE(says("tty: demo")) << program.output();
  }

  /* A real click on PLAY once the launcher takes it (PLAY waits for the
     disc's verdict); false when the launcher never hands over to the game. */
  bool play(const std::string &window) { return click_play(program, xdo, server.display(), window); }

  /* PLAY in the launcher window, the demo's start, then SIGTERM: the run ends in order. */
  void play_until_the_demo_starts() {
    const std::string w = launcher_window();
    ASSERT_FALSE(w.empty()) << program.output();
    ASSERT_TRUE(play(w)) << program.output();
    EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(), 0) << program.output();
  }
};

TEST_F(LauncherWindow, OpensByDefaultAndPlayStartsTheDemo) {
  start({}, {"PSX_LAUNCHER_BOOT_TIMING=1"});
  play_until_the_demo_starts();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(says("launcher closed")) << program.output();
  EXPECT_TRUE(fs::exists(t / "settings.toml")) << "Play writes the choices back";
}

/* Play writes the multitap's analog choice (on unless settings.toml says
   otherwise) into the game's own game.toml as a text edit: the hand-written
   line is replaced and every other byte stays. */
TEST_F(LauncherWindow, PlayWritesTheMultitapAnalogChoiceIntoGameToml) {
  std::string text = read_file(SHIPPED_GAME_TOML);
  const std::string shipped = "multitap_analog = true\n", by_hand = "  multitap_analog=false  # set by hand\n";
  const size_t at = text.find(shipped);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, shipped.size(), by_hand);
  t.write("game.toml", text);
  start({"--launcher"}, {"PSX_LAUNCHER_BOOT_TIMING=1"});
  play_until_the_demo_starts();
  if (HasFatalFailure()) return;
  std::string expected = text;
  expected.replace(at, by_hand.size(), shipped);
  EXPECT_EQ(read_file(t / "game.toml"), expected);
}

/* A press and its release sent at once (a fast click or a touchpad tap) can
   reach the launcher in one pass of its events, at any moment after the
   pointer moved there: each such click still acts, QUIT's last of all. */
TEST_F(LauncherWindow, FastClicksActWheneverTheyCome) {
  start({"--launcher"}, {"PSX_LAUNCHER_BOOT_TIMING=1"});
  const std::string w = launcher_window();
  ASSERT_FALSE(w.empty()) << program.output();
  const char *const pauses[] = {"0", "0.003", "0.006", "0.01", "0.015", "0.02", "0.03", "0.04", "0.05", "0.065", "0.08", "0.1"};
  int moves = 0;
  const auto fast_click = [&](const std::string &name, const char *pause) {
    const auto [cx, cy] = marked_item(program, name);
    ASSERT_GE(cx, 0) << name;
    const int x = cx + (moves++ % 2 ? 4 : -4), y = cy; /* a move each time, inside the control */
    const size_t before = output_count(program, "zel:click " + name + "\n");
    xdotool(xdo, server.display(),
            {"mousemove", "--window", w, std::to_string(x), std::to_string(y), "sleep", pause, "mousedown", "1",
             "mouseup", "1"});
    for (int i = 0; i < 100 && output_count(program, "zel:click " + name + "\n") == before; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(output_count(program, "zel:click " + name + "\n"), before) << name << " after a pause of " << pause;
  };
  for (const char *pause : pauses) fast_click("pad_mode_0_2", pause); /* D-Pad, the mode a keyboard player can take */
  fast_click("quit", "0.01");
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("morvathen: launcher closed; exiting.\n")) << program.output();
}

/* SIGTERM while the launcher shows ends the run as closing the window does,
   also once it only waits for events. */
TEST_F(LauncherWindow, SigtermEndsTheLauncherAsAClose) {
  start({}, {"PSX_LAUNCHER_BOOT_TIMING=1"});
  sigterm_ends_the_launcher();
}

/* The option typed on the command line wins over the environment that
   skips the launcher. */
TEST_F(LauncherWindow, TheLauncherOptionShowsItOverPsxNoLauncher) {
  start({"--launcher"}, {"PSX_NO_LAUNCHER=1", "PSX_LAUNCHER_BOOT_TIMING=1"});
  sigterm_ends_the_launcher();
}

TEST_F(LauncherWindow, QuitEndsWithStatusZero) {
  start({"--launcher"}, {"PSX_LAUNCHER_BOOT_TIMING=1"});
  const std::string w = launcher_window();
  ASSERT_FALSE(w.empty()) << program.output();
  ASSERT_TRUE(click(w, "quit")) << program.output();
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("morvathen: launcher closed; exiting.\n")) << program.output();
  EXPECT_FALSE(says("tty: demo")) << program.output();
  EXPECT_TRUE(fs::exists(t / "settings.toml")) << "quitting keeps the choices";
}

TEST_F(LauncherWindow, ClosingTheWindowQuits) {
  start();
  ASSERT_FALSE(launcher_window().empty()) << program.output();
  ASSERT_TRUE(close_window_named(server.display(), kLauncherTitle));
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("morvathen: launcher closed; exiting.\n")) << program.output();
}

/* A smoke run draws its frames and then ends as a closed window does; its
   boot marks come in the order the launcher starts and stops. */
TEST_F(LauncherWindow, SmokeFramesEndAsAClose) {
  start({"--launcher"}, {"ZOZ_SMOKE_FRAMES=3", "PSX_LAUNCHER_BOOT_TIMING=1"});
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("morvathen: launcher closed; exiting.\n")) << program.output();
  EXPECT_FALSE(says("tty: demo")) << program.output();
  EXPECT_TRUE(fs::exists(t / "settings.toml")) << "closing keeps the choices";
  const std::string out = program.output();
  size_t at = 0;
  for (const char *mark :
       {"zel:run_window:enter", "zel:platform_open:begin", "zel:platform_open:window+gl_ready", "zel:model+binds_ready",
        "zel:backend_run:begin", "zel:imgui_gl_ready", "zel:textures_loaded", "zel:fonts_built", "zel:first_swap",
        "zel:action_requested", "zel:backend_closed", "zel:platform_closed"}) {
    const size_t next = out.find(std::string(mark) + "\n", at);
    ASSERT_NE(next, std::string::npos) << mark << " missing or out of order\n" << out;
    at = next;
  }
}

/* The game offers Vulkan: with no driver the launcher says why it cannot
   start and keeps it off the renderer list; with the software driver it
   says nothing. */
TEST_F(LauncherWindow, AVulkanThatCannotStartIsShownAsSuch) {
  fs::copy_file(SHIPPED_GAME_TOML, t / "game.toml");
  const std::string line = "[launcher] Vulkan is offered but cannot start here: ";
  start({"--launcher"}, {"ZOZ_SMOKE_FRAMES=3", "VK_ICD_FILENAMES=" + (t / "no_driver.json").string()});
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says(line + "vkCreateInstance failed: no Vulkan driver\n")) << program.output();
  Child lavapipe;
  start({"--launcher"}, {"ZOZ_SMOKE_FRAMES=3"}, &lavapipe, "lavapipe.txt");
  EXPECT_EQ(lavapipe.wait_exit(), 0) << lavapipe.output();
  EXPECT_NE(lavapipe.output().find("launcher closed"), std::string::npos) << lavapipe.output();
  EXPECT_EQ(lavapipe.output().find(line), std::string::npos) << lavapipe.output();
}

/* Each way of skipping the launcher: the demo runs at once, no launcher window is opened. */
TEST_F(LauncherWindow, SkippedRunsPlayAtOnce) {
  const struct {
    const char *name;
    std::vector<std::string> args, env;
    const char *settings;
  } cases[] = {
      {"--no-launcher", {"--no-launcher"}, {}, nullptr},
      {"PSX_NO_LAUNCHER set empty", {}, {"PSX_NO_LAUNCHER="}, nullptr},
      {"settings.toml skip_launcher", {}, {}, "[launcher]\nskip_launcher = true\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(t / "settings.toml");
    if (c.settings) t.write("settings.toml", c.settings);
    Child run;
    std::vector<std::string> e = {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY=", "PSX_HEADLESS=",
                                  "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy",
                                  "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    e.insert(e.end(), c.env.begin(), c.env.end());
    std::vector<std::string> argv = {(t / "morvathen").string(), "--time-limit", "60"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {"--disc", DEMO_DISC});
    ASSERT_TRUE(run.start(argv, e, t.path(), t / "skip.txt"));
    EXPECT_TRUE(run.wait_for_output("tty: demo: Cinder Hollow demo starting")) << run.output();
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(), 0) << run.output();
    EXPECT_EQ(run.output().find("[launcher]"), std::string::npos) << run.output();
  }
}

/* A scripted, hidden dashboard: the screenshot shows the game panel with the
   demo disc's good verdict (the theme's green and the verified badge), the
   pictures shipped in assets/img (the brand mark beside the title, a pad
   picture per player, the card in each memory-card slot), and the run ends
   as a quit. */
TEST_F(LauncherWindow, ScriptShotShowsTheDashboardVerdict) {
  start({}, {"ZOZ_TEST_HIDDEN=1", "ZOZ_SCRIPT=view:dashboard; wait:3;shot:dash.png;shot:nowhere/x.png;bogus;key:nokey"});
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("[dbg] script: 6 commands\n")) << program.output();
  EXPECT_TRUE(says("[dbg] shot -> dash.png (1100x880)\n")) << program.output();
  EXPECT_TRUE(says("[dbg] shot FAILED -> nowhere/x.png\n")) << program.output();
  EXPECT_TRUE(says("[dbg] unknown command: bogus\n")) << program.output();
  EXPECT_TRUE(says("[dbg] unknown key: nokey\n")) << program.output();
  EXPECT_TRUE(says("[launcher] disc CinderHollow.cue: ")) << program.output();
  EXPECT_TRUE(says(", verdict 1 ")) << program.output();
  EXPECT_TRUE(says("morvathen: launcher closed; exiting.\n")) << program.output();
  EXPECT_FALSE(says("tty: demo")) << program.output();

  int w = 0, h = 0, channels = 0;
  unsigned char *rgb = stbi_load((t / "dash.png").c_str(), &w, &h, &channels, 3);
  ASSERT_NE(rgb, nullptr);
  ASSERT_EQ(w, 1100);
  ASSERT_EQ(h, 880);
  const auto near = [&](int x, int y, int r, int g, int b, int tolerance) {
    const unsigned char *p = rgb + (size_t(y) * size_t(w) + size_t(x)) * 3;
    return std::abs(p[0] - r) < tolerance && std::abs(p[1] - g) < tolerance && std::abs(p[2] - b) < tolerance;
  };
  /* The good-verdict green (0.275, 0.890, 0.608) in the left column (the game
     panel); on the right only player 1's "connected" mark in the players'
     panels, none in the memory cards below them. */
  const auto green = [&](int x, int y) { return near(x, y, 70, 227, 155, 24); };
  /* The verified badge's white tick: no text of the panel is that white. */
  const auto white = [&](int x, int y) {
    const unsigned char *p = rgb + (size_t(y) * size_t(w) + size_t(x)) * 3;
    return p[0] >= 250 && p[1] >= 250 && p[2] >= 250;
  };
  /* The shipped pictures by their own colours: the brand mark's ember
     (232, 108, 44; 368 pixels, drawn at its size) left of the title, the
     digital pad's body grey (150, 154, 166; 3,710 pixels at its size) of the
     one keyboard player, the card's label (196, 200, 210; 1,544 pixels,
     drawn 108/82 as tall, about 2,680) in each slot's half. Edges blend. */
  int left = 0, players = 0, cards = 0, tick = 0, brand = 0, pad = 0, labels[2] = {0, 0};
  for (int y = 0; y < 780; y++)
    for (int x = 0; x < w; x++) {
      brand += x < 100 && y < 100 && near(x, y, 232, 108, 44, 10);
      if (y < 100) continue;
      (x < 440 ? left : y < 510 ? players : cards) += green(x, y);
      tick += x < 440 && white(x, y);
      if (x >= 440 && y < 510) pad += near(x, y, 150, 154, 166, 8);
      if (x >= 440 && y >= 510) labels[x < 745 ? 0 : 1] += near(x, y, 196, 200, 210, 8);
    }
  stbi_image_free(rgb);
  EXPECT_GE(left, 30);
  EXPECT_GE(players, 30);
  EXPECT_EQ(cards, 0);
  EXPECT_GE(tick, 10);
  EXPECT_GE(brand, 300);
  EXPECT_GE(pad, 3000);
  EXPECT_GE(labels[0], 2000);
  EXPECT_GE(labels[1], 2000);
}

/* A dashboard that does not change between shots is shown alike, however
   often it is shown again (from the kept frame); the settings page that
   follows is shown, not the kept dashboard. */
TEST_F(LauncherWindow, AnUnchangedFrameShowsAsDrawnAndAChangedOneIsDrawnAgain) {
  start({}, {"ZOZ_TEST_HIDDEN=1",
             "ZOZ_SCRIPT=view:dashboard;wait:10;shot:a.png;wait:5;shot:b.png;view:settings;wait:3;shot:c.png"});
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  std::vector<std::vector<unsigned char>> shots;
  for (const char *name : {"a.png", "b.png", "c.png"}) {
    int w = 0, h = 0, channels = 0;
    unsigned char *rgb = stbi_load((t / name).c_str(), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr) << name << "\n" << program.output();
    ASSERT_EQ(w, 1100);
    ASSERT_EQ(h, 880);
    shots.emplace_back(rgb, rgb + size_t(w) * size_t(h) * 3);
    stbi_image_free(rgb);
  }
  size_t differing = 0, colours_a = 0;
  std::vector<bool> seen(1u << 24);
  for (size_t i = 0; i < shots[0].size(); i += 3) {
    differing += std::memcmp(&shots[1][i], &shots[2][i], 3) != 0;
    const uint32_t c = uint32_t(shots[0][i]) << 16 | uint32_t(shots[0][i + 1]) << 8 | shots[0][i + 2];
    colours_a += !seen[c];
    seen[c] = true;
  }
  EXPECT_GT(colours_a, 100u) << "the dashboard is not drawn";
  EXPECT_TRUE(shots[0] == shots[1]) << "an unchanged dashboard changed between shots";
  EXPECT_GT(differing, 10000u) << "the settings page was not drawn";
}

/* The script's captures bind what its keys then press: "capbtn:" 0 takes J
   for Up on the controller page, "caphk:" 15 takes F3 for the save-states
   menu on the settings page. The pad commands say what they cannot do: a
   button before a pad is plugged, names SDL's gamepads do not have, an
   argument without its value; plugging a second time adds no pad. */
TEST_F(LauncherWindow, ScriptCapturesBindAndPadCommandsReportWhatTheyCannotDo) {
  start({}, {"ZOZ_TEST_HIDDEN=1",
             "ZOZ_SCRIPT=view:controller;capbtn:0;wait:3;key:j;wait:3;view:settings;caphk:15;wait:3;key:F3;wait:3"
             ";padbtn:guide,1;padplug;padplug;padbtn:thumb,1;padaxis:wheel,5;padbtn:guide;padbtn:guide,1;wait:3"});
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  std::ifstream binds(t / "keybinds.ini"), config(t / "config.ini");
  const std::string keys((std::istreambuf_iterator<char>(binds)), std::istreambuf_iterator<char>());
  const std::string hotkeys((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
  EXPECT_NE(keys.find("up        = J\n"), std::string::npos) << keys;
  EXPECT_NE(hotkeys.find("SaveStateMenu = F3\n"), std::string::npos) << hotkeys;
  EXPECT_TRUE(says("[dbg] padbtn:guide,1: no pad plugged\n")) << program.output();
  EXPECT_EQ(output_count(program, "[dbg] pad plugged: "), 1u) << program.output();
  EXPECT_TRUE(says("[dbg] unknown pad button: thumb\n")) << program.output();
  EXPECT_TRUE(says("[dbg] unknown pad axis: wheel\n")) << program.output();
  EXPECT_EQ(output_count(program, "[dbg] padbtn:guide,1: no pad plugged\n"), 1u) << program.output();
  EXPECT_FALSE(says("[dbg] unknown command")) << program.output();
}

/* 4 x 4 blocks of a captured 1280 x 960 picture that are not one colour:
   at 1x each pixel of the 320 x 240 display fills one such block. */
long mixed_blocks(const fs::path &png) {
  int w = 0, h = 0, channels = 0;
  unsigned char *rgb = stbi_load(png.c_str(), &w, &h, &channels, 3);
  if (!rgb) return -1;
  long n = 0;
  for (int y = 0; y + 3 < h; y += 4)
    for (int x = 0; x + 3 < w; x += 4) {
      const unsigned char *first = rgb + (size_t(y) * size_t(w) + size_t(x)) * 3;
      bool mixed = false;
      for (int j = 0; j < 4 && !mixed; j++)
        for (int i = 0; i < 4 && !mixed; i++)
          mixed = std::memcmp(first, rgb + (size_t(y + j) * size_t(w) + size_t(x + i)) * 3, 3) != 0;
      n += mixed;
    }
  stbi_image_free(rgb);
  return n;
}

/* Settings, then the renderer and internal-resolution lists, the sample
   rate and the SPU switch, then PLAY: the game started from it runs with
   them (its log names them, its picture is finer than the 1x picture of a
   plain PLAY) and settings.toml keeps them, where the run reads its device
   rate. Positions at 1100 x 880: the header's Settings button, the display
   panel's two lists and their second entries, the audio panel's sample
   rate button and high-quality SPU box. */
TEST_F(LauncherWindow, SettingsChoicesActInTheGameStartedFromPlay) {
  const std::string capture = "PSX_PRESENT_CAPTURE_FRAME=200";
  const std::string captured = "morvathen: present capture of frame 200 (1280x960)";
  t.write("settings.toml", "[video]\nrenderer = \"opengl\"\nantialiasing = false\n");
  Child plain;
  start({}, {capture, "ZOZ_TEST_HIDDEN=1", "ZOZ_SCRIPT=wait:2" + script_play()}, &plain, "plain.txt");
  ASSERT_TRUE(plain.wait_for_output(captured)) << plain.output();
  plain.signal(SIGTERM);
  EXPECT_EQ(plain.wait_exit(), 0) << plain.output();
  EXPECT_EQ(mixed_blocks(t / "present_000200.png"), 0) << "1x: whole display pixels";
  fs::remove(t / "present_000200.png");

  t.write("settings.toml", "[video]\nrenderer = \"software\"\nantialiasing = false\n");
  // The launcher's own script clicks between frames, so a slow frame loses none.
  const std::string script =
      "wait:2;click:905,47;wait:3"  // Settings
      ";click:435,248;wait:3"       // Renderer: Software
      ";click:420,324;wait:3"       // OpenGL (Recommended)
      ";click:435,334;wait:3"       // Internal resolution: Native
      ";click:400,410;wait:3"       // 720p
      ";click:983,206;wait:3"       // Sample rate: 44100 Hz to 48000 Hz
      ";click:1041,290;wait:3"      // High-quality SPU
      + script_play();
  start({}, {capture, "ZOZ_SCRIPT=" + script});
  EXPECT_TRUE(program.wait_for_output(captured)) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("morvathen: renderer backend requested: opengl\n")) << program.output();
  EXPECT_TRUE(says("morvathen: internal resolution 720p (reference 240 lines): 3x requested\n")) << program.output();
  EXPECT_TRUE(says("morvathen: SPU float-shadow enabled (verified-enhancement)\n")) << program.output();
  EXPECT_GT(mixed_blocks(t / "present_000200.png"), 20) << "3x: edges inside display pixels";
  std::ifstream in(t / "settings.toml");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("renderer          = \"opengl\""), std::string::npos) << written;
  EXPECT_NE(written.find("internal_resolution = \"720p\""), std::string::npos) << written;
  EXPECT_NE(written.find("[audio]\nfrequency = 48000\n"), std::string::npos) << written;
}

/* The smoothing choices of the launcher act in the game: "Antialiasing"
   from the Off of settings.toml to 2x smooths the picture (the 1x display
   in the 1280 x 960 window has blended edges, where with it off each
   display pixel fills a whole 4 x 4 block, as the plain run above shows),
   and "Texture filtering" from Nearest to Bilinear is what the game's
   renderer filters textures with (its log; the demo's scene draws no
   texture at frame 200); settings.toml keeps both. Positions at 1100 x
   880: the header's Settings button, the display panel's Texture filtering
   and Antialiasing buttons. */
TEST_F(LauncherWindow, SmoothingChosenInTheLauncherActsInTheGame) {
  t.write("settings.toml", "[video]\nrenderer = \"opengl\"\nantialiasing = false\n");
  start({}, {"PSX_PRESENT_CAPTURE_FRAME=200", "ZOZ_TEST_HIDDEN=1",
             "ZOZ_SCRIPT=wait:2;click:905,47;wait:3;click:435,462;wait:3;click:435,504;wait:3" + script_play()});
  ASSERT_TRUE(program.wait_for_output("morvathen: present capture of frame 200 (1280x960)")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_GT(mixed_blocks(t / "present_000200.png"), 20) << "blended edges";
  EXPECT_TRUE(says("morvathen: supersampling 1x (antialiasing on, texture filter bilinear)\n")) << program.output();
  std::ifstream in(t / "settings.toml");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("antialiasing      = true"), std::string::npos) << written;
  EXPECT_NE(written.find("texture_filtering = \"bilinear\""), std::string::npos) << written;
}

/* The mean red of the window rows y with y % 4 in `rows`, over x0..x1 and
   y0..y1 of a captured picture; -1 when it cannot be read. */
double mean_red(const fs::path &png, int x0, int x1, int y0, int y1, std::initializer_list<int> rows) {
  int w = 0, h = 0, channels = 0;
  unsigned char *rgb = stbi_load(png.c_str(), &w, &h, &channels, 3);
  if (!rgb || x1 >= w || y1 >= h) {
    if (rgb) stbi_image_free(rgb);
    return -1;
  }
  double sum = 0;
  long n = 0;
  for (int y = y0; y <= y1; y++) {
    bool wanted = false;
    for (int r : rows) wanted |= y % 4 == r;
    if (!wanted) continue;
    for (int x = x0; x <= x1; x++, n++) sum += rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
  }
  stbi_image_free(rgb);
  return n ? sum / double(n) : -1;
}

/* "Scanlines" ticked in the launcher darkens the edges of every display
   line in the game's picture. The 240 lines fill the 960-row window, four
   rows each; a row's light is 1 - s (1 - sin(pi f)), f the row centre's
   place within its line and s the default strength of 0.5: rows 0 and 3 of
   each line (f = 1/8, 7/8) keep 0.691 of it, rows 1 and 2 (f = 3/8, 5/8)
   0.962, so the outer rows of the demo's orange square are 0.719 as bright
   as the inner ones; with scanlines off (settings.toml) they would be
   alike. Positions at 1100 x 880: Settings, the Scanlines box. */
TEST_F(LauncherWindow, ScanlinesChosenInTheLauncherDarkenTheEdgesOfEveryLine) {
  t.write("settings.toml", "[video]\nrenderer = \"opengl\"\nantialiasing = false\nscanlines = false\n");
  start({}, {"PSX_PRESENT_CAPTURE_FRAME=200", "ZOZ_TEST_HIDDEN=1",
             "ZOZ_SCRIPT=wait:2;click:905,47;wait:3;click:493,714;wait:3" + script_play()});
  ASSERT_TRUE(program.wait_for_output("morvathen: present capture of frame 200 (1280x960)")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  /* The square's inside: 248..373 x 176..303 of a 640 x 480 picture. */
  const fs::path shot = t / "present_000200.png";
  const double outer = mean_red(shot, 520, 720, 372, 588, {0, 3}), inner = mean_red(shot, 520, 720, 372, 588, {1, 2});
  ASSERT_GT(inner, 100) << "the orange square";
  EXPECT_NEAR(outer / inner, 0.719, 0.03) << outer << " / " << inner;
  std::ifstream in(t / "settings.toml");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("scanlines         = true"), std::string::npos) << written;
}

/* The system panel's Browse asks the desktop dialog (a stand-in answering
   with a copy of the open BIOS): this build keeps its bundled BIOS, so the
   pick is refused with the reason the BIOS check gives, and PLAY boots the
   bundled one. The script holds while the dialog is open. Positions at 1100 x 880: Settings, the BIOS row's Browse. */
TEST_F(LauncherWindow, TheBiosRowsPickIsJudgedByTheBuild) {
  fs::create_directories(t / "bin");
  fs::create_directories(t / "mine");
  fs::copy_file(SHIPPED_BIOS, t / "mine" / "Mine.BIN");
  t.write("bin/zenity", "#!/bin/sh\necho " + (t / "mine" / "Mine.BIN").string() + "\n");
  fs::permissions(t / "bin" / "zenity", fs::perms::owner_all);
  const char *path = std::getenv("PATH");
  start({}, {"PATH=" + (t / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"), "ZOZ_TEST_HIDDEN=1",
             "ZOZ_SCRIPT=wait:2;click:905,47;wait:3;click:1011,438;wait:3" + script_play()});
  EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("[launcher] BIOS (OpenBIOS): usable, This build runs its bundled OpenBIOS only; a retail BIOS "
                   "cannot be selected."))
      << program.output();
  EXPECT_TRUE(says("morvathen: BIOS " + (t / "bios" / "OpenBIOS.BIN").string() + " (OPENBIOS)")) << program.output();
}

/* A scripted click on PLAY starts the demo in the same process. */
TEST_F(LauncherWindow, ScriptedClickOnPlayStartsTheDemo) {
  start({}, {"ZOZ_TEST_HIDDEN=1", "ZOZ_SCRIPT=wait:2" + script_play()});
  EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("[launcher] BIOS (OpenBIOS): usable")) << program.output();
  EXPECT_FALSE(says("launcher closed")) << program.output();
}

/* "Restore Defaults" on the settings page asks first: Cancel keeps the
   choices, Restore Defaults puts the display choices back (the software
   renderer and 720p of settings.toml become OpenGL at the native
   resolution in the game PLAY starts) and keeps the chosen memory card. */
TEST_F(LauncherWindow, RestoreDefaultsAsksThenPutsTheDisplayBackAndKeepsTheCard) {
  const fs::path card = t / "mine.mcd";
  t.write("settings.toml", "[video]\nrenderer = \"software\"\ninternal_resolution = \"720p\"\nantialiasing = false\n"
                           "\n[memcard]\ncard1 = \"" + card.string() + "\"\n");
  start({}, {"PSX_LAUNCHER_BOOT_TIMING=1"});
  const std::string w = launcher_window();
  ASSERT_FALSE(w.empty()) << program.output();
  ASSERT_TRUE(click(w, "settings"));
  ASSERT_TRUE(click(w, "restore_defaults"));
  ASSERT_TRUE(click(w, "restore_cancel"));
  ASSERT_TRUE(click(w, "restore_defaults"));
  ASSERT_TRUE(click(w, "restore_accept"));
  ASSERT_TRUE(play(w)) << program.output();
  EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_TRUE(says("morvathen: renderer backend requested: opengl\n")) << program.output();
  EXPECT_FALSE(says("720p")) << program.output();
  EXPECT_TRUE(says("[launcher] memory card 1 " + card.string() + ": ")) << program.output();
}

}  // namespace
