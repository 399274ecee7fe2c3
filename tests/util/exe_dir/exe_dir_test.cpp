// The executable's directory (with the AppImage rule), the path sidecars, and
// reading "settings.toml" at start-up.
#include "util/exe_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/host_warning.h"
#include "frontend/startup_settings.h"
#include "tests/config/temp_files.h"

// The cases share one process-wide variable, so their order matters. A filled APPIMAGE wins over
// argv, an empty one counts as unset, and it is cleared before the cases that depend on argv
// alone.
TEST(ExeDir, AppImageArgvAndFallback) {
  setenv("APPIMAGE", "/home/u/Apps/Game.AppImage", 1);
  EXPECT_EQ(exe_dir_from_argv("/opt/other/morvathen"), "/home/u/Apps");
  setenv("APPIMAGE", "", 1);
  EXPECT_EQ(exe_dir_from_argv("/opt/other/morvathen"), "/opt/other");
  unsetenv("APPIMAGE");
  TempDir t;
  in_dir(t.path(), [&] {
    // Paths compare element by element, so "./bin" and "bin" would differ here; the match shows
    // that the dot is kept.
    EXPECT_EQ(exe_dir_from_argv("./bin/game"), t.path() / "./bin");  // absolute, not normalised
    EXPECT_EQ(exe_dir_from_argv("game"), t.path());                  // not looked up in PATH
    setenv("APPIMAGE", "rel/Game.AppImage", 1);
    // Even a null argv gives a result while APPIMAGE is set, and its relative value is resolved
    // against the current directory.
    EXPECT_EQ(exe_dir_from_argv(nullptr), t.path() / "rel");
    unsetenv("APPIMAGE");
  });
  // With neither source usable the answer is the relative ".", not the absolute current directory.
  EXPECT_EQ(exe_dir_from_argv(nullptr), ".");
  EXPECT_EQ(exe_dir_from_argv(""), ".");
}

TEST(Sidecars, RoundTripAndLineRules) {
  TempDir t;
  // No file of this name is created: the sidecars need only the directory part of argv0.
  const std::string argv0 = (t / "morvathen").string();
  EXPECT_EQ(read_cached_path(argv0.c_str(), "disc.cfg"), std::filesystem::path());
  write_cached_path(argv0.c_str(), "disc.cfg", "/x/y z.cue");
  EXPECT_EQ(read_file(t / "disc.cfg"), "/x/y z.cue\n");
  EXPECT_EQ(read_cached_path(argv0.c_str(), "disc.cfg"), "/x/y z.cue");
  // An empty path still creates the file, holding a lone newline, and reads back the same as a
  // missing sidecar.
  write_cached_path(argv0.c_str(), "bios.cfg", "");
  EXPECT_EQ(read_file(t / "bios.cfg"), "\n");
  EXPECT_EQ(read_cached_path(argv0.c_str(), "bios.cfg"), std::filesystem::path());
  // Only the first line counts, and both carriage returns before its newline are dropped, not just
  // one.
  t.write("bios.cfg", "/b/scph1001.bin\r\r\n/second/line\n");
  EXPECT_EQ(read_cached_path(argv0.c_str(), "bios.cfg"), "/b/scph1001.bin");
  t.write("bios.cfg", "/no/newline.bin");
  EXPECT_EQ(read_cached_path(argv0.c_str(), "bios.cfg"), "/no/newline.bin");
  // A sidecar naming a missing file reads back as written; callers validate it.
  EXPECT_FALSE(std::filesystem::exists(read_cached_path(argv0.c_str(), "bios.cfg")));
  // The two entries are disc.cfg and bios.cfg; a leftover from a write would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 2);  // no temporary files left
}

// The directory of argv0 does not exist, so the write must neither create it nor throw, and the
// read must then act as for a missing sidecar.
TEST(Sidecars, UnwritableDirectoryKeepsNothingBroken) {
  TempDir t;
  const std::string argv0 = (t / "missing-dir/morvathen").string();
  write_cached_path(argv0.c_str(), "disc.cfg", "/x.cue");  // silently nothing
  EXPECT_FALSE(std::filesystem::exists(t / "missing-dir"));
  EXPECT_EQ(read_cached_path(argv0.c_str(), "disc.cfg"), std::filesystem::path());
}

TEST(StartupSettings, BrokenFileMovedAsideAndUserTold) {
  TempDir t;
  // The table header lacks its closing bracket, which makes the whole file a syntax error, so the
  // valid second line must not set the renderer either.
  const auto path = t.write("settings.toml", "[video\nrenderer = \"vulkan\"\n");
  g_headless = 1;
  // Capturing has to start before the load, which prints the warning; fetching the text ends the
  // capture, so the second load below starts its own.
  testing::internal::CaptureStderr();
  const MorvathenV4::UserSettings s = load_startup_user_settings(path);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(s.renderer.present);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(read_file(t / "settings.toml.bad"), "[video\nrenderer = \"vulkan\"\n");
  // Searching backwards from position 0 can match only at index 0, so this checks how the message
  // begins.
  EXPECT_EQ(err.rfind("Settings file ignored: settings.toml has a TOML syntax error", 0), 0u) << err;
  EXPECT_NE(err.find("The broken file was preserved as:\n" + (t / "settings.toml.bad").string()), std::string::npos);

  // The move left the original name free, so a sound file can take it. It must load without output
  // even though the .bad file is still there.
  t.write("settings.toml", "[video]\nrenderer = \"vulkan\"\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_startup_user_settings(path).renderer.value, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

// Paths kept in the install's files: inside the install relative to it,
// elsewhere as they are; read back against the install.
TEST(InstallPaths, InsideIsRelativeOutsideIsAbsolute) {
  // The fourth row guards against a plain string prefix test: "/opt/gamer" begins with "/opt/game"
  // but is another folder, so it stays absolute. In the second row "cards/.." cancels out before
  // the result is formed.
  const struct {
    const char *path, *within;
  } cases[] = {
      {"/opt/game/card1.mcd", "card1.mcd"},
      {"/opt/game/cards/../saves/card2.mcd", "saves/card2.mcd"},
      {"/opt/game", "."},
      {"/opt/gamer/card1.mcd", "/opt/gamer/card1.mcd"},
      {"/opt/card1.mcd", "/opt/card1.mcd"},
      {"saves/card1.mcd", "saves/card1.mcd"},
  };
  for (const auto &c : cases) EXPECT_EQ(path_within_install(c.path, "/opt/game"), std::filesystem::path(c.within)) << c.path;
  EXPECT_EQ(path_from_install("card1.mcd", "/srv/moved"), std::filesystem::path("/srv/moved/card1.mcd"));
  EXPECT_EQ(path_from_install("saves/../card2.mcd", "/srv/moved"), std::filesystem::path("/srv/moved/card2.mcd"));
  EXPECT_EQ(path_from_install("/opt/card1.mcd", "/srv/moved"), std::filesystem::path("/opt/card1.mcd"));
  // The "." stored for the install folder itself comes back as the bare folder, while an empty
  // entry stays empty, so the two remain distinct.
  EXPECT_EQ(path_from_install(".", "/srv/moved"), std::filesystem::path("/srv/moved"));
  EXPECT_EQ(path_from_install("", "/srv/moved"), std::filesystem::path());
}

}  // namespace
