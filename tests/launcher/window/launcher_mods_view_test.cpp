// The Mods view of a launcher window opened in this process for a host that
// offers ROM patches and a mod provider that reports packages it could not
// load: which boxes the view draws (the launcher's control marks), and what
// clicks on the ROM-patch box do to the settings it hands back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/launcher/window/in_process_launcher.h"

namespace {

// The provider callbacks below reach this through their `user` pointer, so a test sets `count` to
// choose how many failed packages the next launcher run is told about.
struct Failures {
  int count = 0;
};

int failure_count(void *user) {
  return static_cast<Failures *>(user)->count;
}

// Indexes run from 0 but the names from 1: with a count of 2, index 1 fills in "broken-2" and
// index 2 returns 0 with `out` left untouched.
int failure_get(void *user, int index, PelmoraLauncherCModLoadFailure *out) {
  if (index < 0 || index >= static_cast<Failures *>(user)->count) return 0;
  std::snprintf(out->name, sizeof out->name, "broken-%d", index + 1);
  std::snprintf(out->message, sizeof out->message, "manifest.toml: missing [package]");
  return 1;
}

// With no packages reported, the failures are all that this provider has to show.
int no_packages(void *) {
  return 0;
}

int no_package(void *, int, PelmoraLauncherCModPackage *) {
  return 0;
}

class LauncherModsView : public InProcessLauncher {
 protected:
  void SetUp() override {
    InProcessLauncher::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be checked again here
    // before the fixture goes on.
    if (IsSkipped()) return;
    // The provider holds the address of `failures`, not a copy, so a later change of
    // `failures.count` needs no new wiring.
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

  /* A run on the Mods view; the patch settings and status it leaves. */
  std::string run(const std::string &script) {
    // The callback copies what the tests check out of the model into `after` and `status`; each
    // run overwrites them, and the returned text is what `at` and `clicked` search.
    return InProcessLauncher::run("mods", script, [this](const LauncherModel &m) {
      after = m.settings;
      status = m.rom_patch_message;
    });
  }

  Failures failures;
  PelmoraLauncherCModProvider mods{};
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
    // Every count from 1 to 3 is looked for, not just the expected one, so a wrong number or
    // plural fails too: with two failures "2 mod packages" must be there and "1 mod package" must
    // not.
    for (int n = 1; n <= 3; n++) {
      const std::string header =
          std::to_string(n) + (n == 1 ? " mod package" : " mod packages") + " could not be loaded";
      // The null test comes first because comparing a std::string with a null pointer is
      // undefined.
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
    // Starting from zeroed settings keeps one case's path and switch out of the next.
    settings = PelmoraLauncherCSettings{};
    std::snprintf(settings.rom_patch_path, sizeof settings.rom_patch_path, "%s", c.path);
    settings.rom_patch_enabled = c.enabled;
    // This first run only finds where the control is drawn; the second one clicks there, and its
    // results are the ones checked.
    const auto xy = at(run("wait:1"), c.control);
    ASSERT_GE(xy.first, 0);
    const std::string err = run(click_at(xy));
    EXPECT_TRUE(clicked(err, c.control)) << err;
    EXPECT_STREQ(after.rom_patch_path, c.path_after);
    EXPECT_EQ(after.rom_patch_enabled, c.enabled_after);
    EXPECT_EQ(status, c.status_after);
  }
}

/* "Clear" stays greyed out while no patch is chosen: a click on it is not taken. */
TEST_F(LauncherModsView, ClearIsDisabledWithoutAPatch) {
  const auto xy = at(run("wait:1"), "rom_patch_clear");
  // The greyed button must still have a position, or the missing click below would prove nothing.
  ASSERT_GE(xy.first, 0);
  const std::string err = run(click_at(xy));
  EXPECT_FALSE(clicked(err, "rom_patch_clear")) << err;
}

}  // namespace
