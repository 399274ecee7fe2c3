// The Mods view of a launcher window opened in this process for a host that
// offers ROM patches and a mod provider that reports packages it could not
// load: which boxes the view draws (the launcher's control marks), and what
// clicks on the ROM-patch box do to the settings it hands back.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "launcher/window/launcher_run_window.h"
#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const bool kDriversKept = [] {
  for (const char *lib : {"libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
  return true;
}();

struct Failures {
  int count = 0;
};

int failure_count(void *user) {
  return static_cast<Failures *>(user)->count;
}

int failure_get(void *user, int index, PelmoraLauncherCModLoadFailure *out) {
  if (index < 0 || index >= static_cast<Failures *>(user)->count) return 0;
  std::snprintf(out->name, sizeof out->name, "broken-%d", index + 1);
  std::snprintf(out->message, sizeof out->message, "manifest.toml: missing [package]");
  return 1;
}

int no_packages(void *) {
  return 0;
}

int no_package(void *, int, PelmoraLauncherCModPackage *) {
  return 0;
}

/* One window on the Mods view running `script` after it; what the
   launcher wrote on standard error (its control marks among it). */
class LauncherModsView : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = XvfbServer::find_program();
    if (xvfb.empty()) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(server.start(xvfb));
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ZOZ_BOOT_TIMING", "1", 1);
    setenv("ZOZ_TEST_HIDDEN", "1", 1);
    cwd = fs::current_path();
    fs::current_path(t.path());
    mods.user_data = &failures;
    mods.package_count = no_packages;
    mods.package_get = no_package;
    mods.load_failure_count = failure_count;
    mods.load_failure_get = failure_get;
    gi.system_name = "PLAYSTATION";
    gi.rom_patch_offered = 1;
    gi.rom_patch_label = "Patches apply to a verified ROM.";
    gi.mods = &mods;
  }
  void TearDown() override {
    if (!cwd.empty()) fs::current_path(cwd);
    unsetenv("ZOZ_SCRIPT");
  }

  std::string run(const std::string &script) {
    setenv("ZOZ_SCRIPT", ("view:mods;wait:4;" + script + ";wait:4").c_str(), 1);
    const std::string disc = t.write("game.cue", "FILE \"game.bin\" BINARY\n").string();
    char chosen[512] = "";
    static LauncherModel model; /* too large for the stack */
    testing::internal::CaptureStderr();
    pelmora_launcher_run_window("Mods view test", &settings, &gi, &model, disc.c_str(), chosen, sizeof chosen);
    const std::string err = testing::internal::GetCapturedStderr();
    after = model.settings;
    status = model.rom_patch_message;
    launcher_model_shutdown(&model);
    return err;
  }

  /* The window point of control `name` from a run's marks. */
  static std::pair<int, int> at(const std::string &err, const std::string &name) {
    const std::string key = "zel:item " + name + " ";
    const size_t p = err.rfind(key);
    int x = -1, y = -1;
    if (p != std::string::npos) std::sscanf(err.c_str() + p + key.size(), "%d %d", &x, &y);
    return {x, y};
  }

  static std::string click_at(const std::pair<int, int> &xy) {
    return "click:" + std::to_string(xy.first) + "," + std::to_string(xy.second);
  }

  XvfbServer server;
  TempDir t;
  fs::path cwd;
  Failures failures;
  PelmoraLauncherCModProvider mods{};
  PelmoraLauncherCGameInfo gi{};
  PelmoraLauncherCSettings settings{};
  PelmoraLauncherCSettings after{};
  std::string status;
};

TEST_F(LauncherModsView, TheViewDrawsTheBoxesItsHostAndProviderOffer) {
  const struct {
    const char *name;
    int patch_offered;
    bool provider;
    int failures;
    bool patch_box;
    const char *failure_header; /* null: none drawn */
  } cases[] = {
      {"patches and one failed package", 1, true, 1, true, "1 mod package could not be loaded"},
      {"patches and two failed packages", 1, true, 2, true, "2 mod packages could not be loaded"},
      {"patches, every package loaded", 1, true, 0, true, nullptr},
      {"patches without mods", 1, false, 0, true, nullptr},
      {"no patches, three failed packages", 0, true, 3, false, "3 mod packages could not be loaded"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    gi.rom_patch_offered = c.patch_offered;
    gi.mods = c.provider ? &mods : nullptr;
    failures.count = c.failures;
    const std::string err = run("wait:1");
    for (const char *control : {"rom_patch_enable", "rom_patch_browse", "rom_patch_clear"})
      EXPECT_EQ(at(err, control).first >= 0, c.patch_box) << control << "\n" << err;
    for (int n = 1; n <= 3; n++) {
      const std::string header =
          std::to_string(n) + (n == 1 ? " mod package" : " mod packages") + " could not be loaded";
      EXPECT_EQ(at(err, header).first >= 0, c.failure_header && header == c.failure_header) << header << "\n" << err;
    }
  }
}

TEST_F(LauncherModsView, TheRomPatchBoxSwitchesAndClearsThePatch) {
  const struct {
    const char *name;
    const char *path;
    int enabled;
    const char *control;
    const char *path_after;
    int enabled_after;
    const char *status_after;
  } cases[] = {
      {"switch on a chosen patch", "/patches/fix.ips", 0, "rom_patch_enable", "/patches/fix.ips", 1, ""},
      {"switch off a chosen patch", "/patches/fix.ips", 1, "rom_patch_enable", "/patches/fix.ips", 0, ""},
      {"switch on without a patch", "", 0, "rom_patch_enable", "", 0, "Select a patch file first."},
      {"clear a chosen patch", "/patches/fix.bps", 1, "rom_patch_clear", "", 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    settings = PelmoraLauncherCSettings{};
    std::snprintf(settings.rom_patch_path, sizeof settings.rom_patch_path, "%s", c.path);
    settings.rom_patch_enabled = c.enabled;
    const auto xy = at(run("wait:1"), c.control);
    ASSERT_GE(xy.first, 0);
    const std::string err = run(click_at(xy));
    EXPECT_NE(err.find(std::string("zel:click ") + c.control), std::string::npos) << err;
    EXPECT_STREQ(after.rom_patch_path, c.path_after);
    EXPECT_EQ(after.rom_patch_enabled, c.enabled_after);
    EXPECT_EQ(status, c.status_after);
  }
}

/* "Clear" stays greyed out while no patch is chosen: a click on it is not taken. */
TEST_F(LauncherModsView, ClearIsDisabledWithoutAPatch) {
  const auto xy = at(run("wait:1"), "rom_patch_clear");
  ASSERT_GE(xy.first, 0);
  const std::string err = run(click_at(xy));
  EXPECT_EQ(err.find("zel:click rom_patch_clear"), std::string::npos) << err;
}

}  // namespace
