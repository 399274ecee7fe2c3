// The Video page of the real launcher (bin/morvathen on a private X server,
// clicked with xdotool through the boot-timing marks): each display control
// changed in the window is what PLAY writes to settings.toml and what the
// game it starts applies, as its start-up log says.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

/* The value of `key` in settings.toml's [video] table as written ("" when absent). */
std::string video_value(const std::string &file, const std::string &key) {
  const size_t section = file.find("[video]");
  if (section == std::string::npos) return {};
  const size_t end = file.find("\n[", section + 1);
  for (size_t at = file.find('\n', section); at != std::string::npos && at < end; at = file.find('\n', at + 1)) {
    const size_t eol = file.find('\n', at + 1);
    const std::string line = file.substr(at + 1, eol == std::string::npos ? std::string::npos : eol - at - 1);
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    name.erase(name.find_last_not_of(' ') + 1);
    if (name == key) return line.substr(line.find_first_not_of(' ', eq + 1));
  }
  return {};
}

class LauncherVideoPage : public LauncherProgram {
 protected:
  /* Turns the wheel over `control` until the page is at its end: the
     control's mark has moved and then stays put for a second. */
  bool wheel_to_end(const std::string &control) {
    const std::string mark = "zel:item " + control + " ";
    const size_t before = output_count(program, mark);
    const auto [x, y] = marked_item(program, control);
    if (x < 0) return false;
    xdotool(xdo, server.display(), {"mousemove", "--window", w, std::to_string(x), std::to_string(y)});
    xdotool(xdo, server.display(), {"click", "--repeat", "10", "--delay", "50", "5"});
    if (!wait_for_output_count(program, mark, before + 1, 60)) return false;
    size_t seen = 0;
    for (int i = 0; i < 60 && seen != output_count(program, mark); i++) {
      seen = output_count(program, mark);
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return seen == output_count(program, mark);
  }

  std::string w;
};

/* settings.toml holds no display choice, so each row starts at its default:
   the launcher's 1280-wide window, windowed, OpenGL at the native resolution,
   nearest filtering for textures and movies, antialiasing on (4x), no geometry
   correction (nor its CPU mode), perspective textures, screen model (Raw) or
   scanlines, vsync on, low-latency input on, rewind off at 50 snapshots every
   15 frames. */
TEST_F(LauncherVideoPage, EachControlIsSavedAndAppliedByTheGame) {
  const struct {
    std::vector<const char *> clicks;  // in order, on the settings page
    const char *key;                   // settings.toml [video]
    const char *value;                 // as written
    const char *log;                   // the game's start-up line
    int dx = 0;                        // the last click, right of the control's centre
    const char *wheel = nullptr;       // first the page wheeled to its end over this control (the footer covers it)
  } rows[] = {
      {{"window_size", "window_size", "window_size"}, "window_width", "960", "morvathen: window 960x720, renderer "},
      {{"renderer", "renderer_0"}, "renderer", "\"software\"", "morvathen: renderer backend requested: software\n"},
      {{"internal_resolution", "internal_resolution_1"}, "internal_resolution", "\"720p\"",
       "morvathen: internal resolution 720p (reference 240 lines): 3x requested"},
      {{"fullscreen", "fullscreen_1"}, "fullscreen", "1", "morvathen: window fullscreen (borderless)\n"},
      {{"texture_filter"}, "texture_filtering", "\"bilinear\"", ", texture filter bilinear)"},
      // Before antialiasing: with it off the movie filter is fixed at nearest.
      {{"fmv_filter"}, "fmv_filter", "\"bilinear\"", "morvathen: FMV filter bilinear\n"},
      {{"antialiasing", "antialiasing"}, "antialiasing", "false", "supersampling 3x (antialiasing off"},
      {{"persptex"}, "perspective_texturing", "true", ", perspective texturing on"},
      {{"geometry_correction"}, "geometry_correction", "true", "morvathen: geometry correction on"},
      {{"video.pgxp_cpu_mode"}, "pgxp_cpu_mode", "true", "morvathen: precise geometry CPU mode on\n"},
      {{"screen_kind"}, "crt_filter", "\"crt\"", "morvathen: screen-colour model crt\n"},
      {{"vsync_mode", "vsync_mode_3"}, "vsync", "\"adaptive\"", "morvathen: vsync adaptive\n"},
      {{"video.low_latency_input"}, "low_latency_input", "false", "morvathen: low-latency input off"},
      {{"rewind_enabled"}, "rewind", "true", "morvathen: rewind on (interval="},
      {{"rewind_depth"}, "rewind_depth", "100", " fmv=4 depth=100 ", 0, "rewind_enabled"},
      {{"rewind_interval"}, "rewind_interval", "1", "morvathen: rewind on (interval=1 "},
      // Last: its strength row moves the rows below it. The slider is 150
      // wide: a click 70 right of its centre is past its last step.
      {{"scanlines"}, "scanlines", "true", "morvathen: scanlines on, strength "},
      {{"scanline_strength"}, "scanline_strength", "1.0", "morvathen: scanlines on, strength 100%\n", 70},
  };
  // Movie skipping and frame interpolation belong to mods on this console:
  // the page has no switch for them and the game sets a saved choice aside.
  t.write("settings.toml", "[video]\nframe_interpolation = true\nauto_skip_fmv = true\n");
  ASSERT_TRUE(program.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, marked_env(), t.path(),
                            t / "out.txt"));
  w = wait_for_launcher(program);
  ASSERT_FALSE(w.empty()) << program.output();
  // The screen's height: the page's end lies under the footer.
  ASSERT_TRUE(resize_launcher(program, w, 1280, 1024)) << program.output();
  ASSERT_TRUE(click_item(program, xdo, server.display(), w, "settings"));
  for (const auto &row : rows) {
    if (row.wheel) {
      ASSERT_TRUE(wheel_to_end(row.wheel)) << program.output();
    }
    for (const char *control : row.clicks)
      ASSERT_TRUE(click_item(program, xdo, server.display(), w, control, "1", control == row.clicks.back() ? row.dx : 0))
          << control;
  }
  ASSERT_TRUE(click_play(program, xdo, server.display(), w)) << "PLAY waits for the disc's verdict";
  EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
  for (const char *mod_owned : {"morvathen: Skip FMVs is mod-owned on PSX; ignoring the legacy Settings value\n",
                                 "morvathen: Frame interpolation is mod-owned for this title; ignoring the legacy "
                                 "Settings value\n"})
    EXPECT_NE(program.output().find(mod_owned), std::string::npos) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();

  const std::string settings = read_file(t / "settings.toml");
  const std::string out = program.output();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(video_value(settings, row.key), row.value) << settings;
    EXPECT_NE(out.find(row.log), std::string::npos) << out;
  }
}

}  // namespace
