// The plug-in operations and the built-in plug-ins, activated from plans the
// runtime commits for packages in a scratch mods root.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/psx_mod_hooks.h"
#include "core/psx_ram_arenas.h"
#include "devices/gte_precision.h"
#include "devices/pgxp.h"
#include "gpu/gpu.h"
#include "mods/mod_host_settings.h"
#include "mods/mod_plugin_api.h"
#include "mods/mod_registry.h"
#include "mods/mod_runtime.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;
using namespace MorvathenV4;

namespace {

// These bodies follow the header that SetUp writes. The ranges up to 4096 are wider than what the
// host operations accept, so a multiplier of 2000 passes the package manager and is refused only
// once the plug-in runs.
const char kCdSpeed[] =
    "[[feature]]\nid = \"cd-speed\"\nname = \"Disc speed\"\n"
    "[[option]]\nfeature = \"cd-speed\"\nid = \"instant\"\nlabel = \"Instant\"\ntype = \"boolean\"\ndefault = \"false\"\n"
    "[[option]]\nfeature = \"cd-speed\"\nid = \"instant_budget\"\nlabel = \"Budget\"\ntype = \"integer\"\nmin = 0\n"
    "max = 4096\ndefault = 32\n"
    "[[option]]\nfeature = \"cd-speed\"\nid = \"multiplier\"\nlabel = \"Multiplier\"\ntype = \"integer\"\nmin = 0\n"
    "max = 4096\ndefault = 4\n"
    "[[plugin]]\nfeature = \"cd-speed\"\nid = \"psx.cd-speed\"\n";
const char kFastLoading[] =
    "[[feature]]\nid = \"fast-loading\"\nname = \"Fast loading\"\n"
    "[[option]]\nfeature = \"fast-loading\"\nid = \"uncapped\"\nlabel = \"Uncapped\"\ntype = \"boolean\"\n"
    "default = \"false\"\n"
    "[[option]]\nfeature = \"fast-loading\"\nid = \"multiplier\"\nlabel = \"Multiplier\"\ntype = \"integer\"\nmin = 0\n"
    "max = 4096\ndefault = 4\n"
    "[[plugin]]\nfeature = \"fast-loading\"\nid = \"psx.fast-loading\"\n";
// The resource has no default, so the feature can be on with no image chosen.
const char kBezel[] =
    "[[feature]]\nid = \"bezel\"\nname = \"Bezel\"\n"
    "[[resource]]\nfeature = \"bezel\"\nid = \"artwork\"\nlabel = \"Artwork\"\n"
    "[[plugin]]\nfeature = \"bezel\"\nid = \"psx.bezel\"\n";
const char kPgxp[] =
    "[[feature]]\nid = \"pgxp\"\nname = \"Precise geometry\"\n"
    "[[option]]\nfeature = \"pgxp\"\nid = \"cpu_mode\"\nlabel = \"CPU mode\"\ntype = \"boolean\"\ndefault = \"false\"\n"
    "[[plugin]]\nfeature = \"pgxp\"\nid = \"psx.pgxp\"\n";
// There is no option here: enabling the feature is the whole request.
const char kRam[] =
    "[[feature]]\nid = \"ram\"\nname = \"8 MiB\"\n[[plugin]]\nfeature = \"ram\"\nid = \"psx.8mb-ram\"\n";

// Each test gets its own mods root and disc file, but the runtime, guest memory, host settings and
// hooks are shared by the whole process. SetUp and TearDown therefore bring that state to a known
// point around every test.
class PluginApi : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_reset();
    disc = scratch.write("disc.bin", std::string(4096, 'd'));
    // The id and version appear both in the directory path and in the manifest, and the target "*"
    // also covers the "GAME" passed to the runtime below.
    for (const auto &[id, body] : std::vector<std::pair<std::string, std::string>>{
             {"psx.enhancement.cd-speed", kCdSpeed},
             {"psx.enhancement.fast-loading", kFastLoading},
             {"psx.enhancement.bezel", kBezel},
             {"psx.enhancement.8mb-ram", kRam},
             {"psx.enhancement.pgxp", kPgxp}})
      scratch.write("mods/bundled/" + id + "/1.0.0/manifest.toml",
                    "format_version = 5\nid = \"" + id + "\"\nversion = \"1.0.0\"\nname = \"" + id +
                        "\"\n[[target]]\ngame_id = \"*\"\n" + body);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
    // half-built runtime.
    ASSERT_NO_THROW(mod_runtime_initialize(scratch / "mods", "GAME", 0x80010000, {}));
  }
  void TearDown() override {
    // The clear has to come first: activation works from the committed plan, so activating
    // afterwards lets go of what the last plan had set.
    mod_runtime_clear_for_netplay();
    mod_runtime_activate_plugins();
    psx_mod_set_hooks(nullptr);
  }
  ModPackageManager &manager() { return state().manager; }
  // This and option() change the manager's selection only; plug-ins see it after the next play().
  // A failed ASSERT leaves just the helper, not the calling test.
  void enable(const std::string &id, const std::string &feature) {
    ASSERT_NO_THROW(manager().set_feature_enabled(id, feature, true));
  }
  void option(const std::string &id, const std::string &feature, const std::string &name, const std::string &value) {
    ASSERT_NO_THROW(manager().set_feature_option(id, feature, name, value));
  }
  // Commits, activates and returns what the plug-ins printed.
  std::string play() {
    // ASSERT macros cannot be used in a function that returns a value, hence EXPECT. The capture
    // starts after the commit, so the returned text holds the output of the activation alone.
    EXPECT_NO_THROW(mod_runtime_commit(disc));
    testing::internal::CaptureStdout();
    mod_runtime_activate_plugins();
    return testing::internal::GetCapturedStdout();
  }

  TempDir scratch;
  fs::path disc;
};

// Registration needs a function pointer that is not null; these two do nothing when called.
void observe(CPUState *, uint32_t) {}
int filter(CPUState *, uint32_t) { return 0; }

// The built-in plug-ins stay registered: this test only adds a plug-in of its own.
TEST_F(PluginApi, FunctionEntryRegistrationsRefuseMissingPartsAndDuplicates) {
  EXPECT_EQ(psx_mod_register_function_entry_plugin("t.hook", 0, observe), 0);
  EXPECT_FALSE(mod_plugin_registered("t.hook"));  // never reached the registry
  EXPECT_EQ(psx_mod_register_function_entry_plugin(nullptr, 0x80020000, observe), 0);
  EXPECT_EQ(psx_mod_register_function_entry_plugin("t.hook", 0x80020000, nullptr), 0);
  // An id with capital letters is refused, even with a valid address and function.
  EXPECT_EQ(psx_mod_register_function_entry_plugin("T.Hook", 0x80020000, observe), 0);
  EXPECT_EQ(psx_mod_register_function_entry_plugin("t.hook", 0x80020000, observe), 1);
  EXPECT_EQ(psx_mod_register_function_filter_plugin("t.hook", 0xA0020000, filter), 0);  // same masked address
  EXPECT_EQ(psx_mod_register_function_filter_plugin("t.hook", 0x80020004, filter), 1);
  EXPECT_EQ(psx_mod_register_function_filter_plugin("t.hook", 0, filter), 0);
  // One observer and one filter: the refused calls left nothing behind, and both kinds count in
  // the same list.
  EXPECT_EQ(mod_function_entry_hooks("t.hook").size(), 2u);
}

TEST_F(PluginApi, OptionValuesOfTheCommittedPlanOnlyWhenTheyFit) {
  char buf[16] = "junk";
  EXPECT_EQ(psx_mod_option_value("psx.enhancement.cd-speed", "cd-speed", "instant", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");  // nothing committed yet
  enable("psx.enhancement.cd-speed", "cd-speed");
  play();
  // The size includes the terminator: "false" needs 6 bytes, and with 5 the call fails and leaves
  // an empty string, not a shortened one. Unknown names and null arguments end the same way.
  struct Case {
    const char *package, *feature, *option;
    uint32_t size;
    int result;
    const char *text;
  } cases[] = {
      {"psx.enhancement.cd-speed", "cd-speed", "instant", 6, 1, "false"},
      {"psx.enhancement.cd-speed", "cd-speed", "instant", 5, 0, ""},
      {"psx.enhancement.cd-speed", "cd-speed", "instant_budget", 16, 1, "32"},
      {"psx.enhancement.cd-speed", "cd-speed", "nothing", 16, 0, ""},
      {"psx.enhancement.cd-speed", "other", "instant", 16, 0, ""},
      {nullptr, "cd-speed", "instant", 16, 0, ""},
      {"psx.enhancement.cd-speed", nullptr, "instant", 16, 0, ""},
      {"psx.enhancement.cd-speed", "cd-speed", nullptr, 16, 0, ""},
  };
  for (const Case &c : cases) {
    // The buffer is refilled before each call, so an empty string afterwards proves that the call
    // itself cleared it.
    std::strcpy(buf, "junk");
    EXPECT_EQ(psx_mod_option_value(c.package, c.feature, c.option, buf, c.size), c.result) << c.option << c.size;
    EXPECT_STREQ(buf, c.text) << c.option << c.size;
  }
  std::strcpy(buf, "junk");
  EXPECT_EQ(psx_mod_option_value("psx.enhancement.cd-speed", "cd-speed", "instant", buf, 0), 0);
  EXPECT_STREQ(buf, "junk");  // a zero-sized buffer is not touched
  EXPECT_EQ(psx_mod_option_value("psx.enhancement.cd-speed", "cd-speed", "instant", nullptr, 16), 0);
}

TEST_F(PluginApi, DiscSpeedPlugInChoosesInstantOrSpedUpModes) {
  enable("psx.enhancement.cd-speed", "cd-speed");
  // Instant mode gives divisor 0 and the budget; otherwise the multiplier becomes the divisor and
  // the budget is 0. A multiplier of 0 takes the default 4. A refused case leaves all three
  // settings at 0, although the case before it had set them, so nothing carries over between
  // activations.
  struct Case {
    const char *instant, *budget, *multiplier;
    int set;
    uint32_t divisor, instant_budget;
    const char *log;
  } cases[] = {
      {"true", "0", "8", 1, 0, 32, ""},  // a budget below 1 takes the default
      {"true", "200", "8", 1, 0, 200, ""},
      {"true", "300", "8", 0, 0, 0, "morvathen: mod rejected disc speed (divisor 0, instant budget 300)\n"},
      {"false", "200", "8", 1, 8, 0, ""},
      {"false", "200", "0", 1, 4, 0, ""},
      {"false", "200", "2000", 0, 0, 0, "morvathen: mod rejected disc speed (divisor 2000, instant budget 0)\n"},
  };
  for (const Case &c : cases) {
    // The manager keeps values between rounds, so every case sets all three options.
    option("psx.enhancement.cd-speed", "cd-speed", "instant", c.instant);
    option("psx.enhancement.cd-speed", "cd-speed", "instant_budget", c.budget);
    option("psx.enhancement.cd-speed", "cd-speed", "multiplier", c.multiplier);
    EXPECT_EQ(play(), c.log) << c.instant << c.budget << c.multiplier;
    const ModHostSettings &s = *mod_host_settings();
    EXPECT_EQ(s.disc_speed_set, c.set) << c.instant << c.budget << c.multiplier;
    EXPECT_EQ(s.disc_divisor, c.divisor);
    EXPECT_EQ(s.instant_budget, c.instant_budget);
  }
}

TEST_F(PluginApi, FastLoadingUncappedIgnoresTheMultiplier) {
  enable("psx.enhancement.fast-loading", "fast-loading");
  // Uncapped is stored as multiplier 0, so the set flag is what tells it from a refused request,
  // which also leaves 0. A multiplier of 0 typed as the option means the default 4 instead.
  struct Case {
    const char *uncapped, *multiplier;
    int set;
    uint32_t multiplier_out;
    const char *log;
  } cases[] = {
      {"true", "8", 1, 0, ""},
      {"false", "8", 1, 8, ""},
      {"false", "0", 1, 4, ""},
      {"false", "2048", 0, 0, "morvathen: mod rejected load acceleration (multiplier 2048, release frames 0)\n"},
  };
  for (const Case &c : cases) {
    option("psx.enhancement.fast-loading", "fast-loading", "uncapped", c.uncapped);
    option("psx.enhancement.fast-loading", "fast-loading", "multiplier", c.multiplier);
    EXPECT_EQ(play(), c.log) << c.uncapped << c.multiplier;
    const ModHostSettings &s = *mod_host_settings();
    EXPECT_EQ(s.load_acceleration_set, c.set);
    EXPECT_EQ(s.load_multiplier, c.multiplier_out);
    EXPECT_EQ(s.release_frames, 0u);
  }
  // The plug-in passes 0 release frames in these cases, so the limit is tried directly: 60 is
  // accepted and 61 is not, both with a multiplier of 1024.
  EXPECT_EQ(psx_mod_set_load_acceleration(1024, 61), 0);
  EXPECT_EQ(psx_mod_set_load_acceleration(1024, 60), 1);
}

TEST_F(PluginApi, BezelArtworkComesFromTheRunningFeaturesResource) {
  enable("psx.enhancement.bezel", "bezel");
  EXPECT_EQ(play(), "morvathen: bezel artwork enabled with no image selected\n");
  EXPECT_EQ(mod_host_settings()->bezel_artwork, nullptr);
  const fs::path art = scratch.write("art/frame.png", "png");
  ASSERT_NO_THROW(manager().set_feature_resource_path("psx.enhancement.bezel", "bezel", "artwork", art));
  EXPECT_EQ(play(), "morvathen: mod selected bezel artwork " + art.string() + "\n");
  // This stops the test on null before the next line compares the text.
  ASSERT_NE(mod_host_settings()->bezel_artwork, nullptr);
  EXPECT_EQ(mod_host_settings()->bezel_artwork, art.string());
  char buf[1024] = "junk";
  // The name is looked up in the feature whose plug-in is running, and after play() has returned
  // there is none.
  EXPECT_EQ(psx_mod_current_resource_path("artwork", buf, sizeof buf), 0);  // outside a hook
  EXPECT_STREQ(buf, "");
  testing::internal::CaptureStdout();
  EXPECT_EQ(psx_mod_set_bezel_artwork(""), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvathen: mod rejected empty bezel artwork path\n");
}

TEST_F(PluginApi, PgxpPlugInSwitchesTheCorrectionsOnAndTheCpuModeByItsOption) {
  struct Case {
    const char *cpu_mode;
    int cpu_out;
  };
  for (const Case c : {Case{"true", 1}, Case{"false", 0}}) {
    // Everything starts at the opposite of the expected result, the CPU mode through 1 - cpu_out.
    // Without this, the second round could pass on values left by the first.
    gte_geometry_correction_set(0);
    gpu_texture_correction_set(0);
    pgxp_set_cpu_mode(1 - c.cpu_out);
    enable("psx.enhancement.pgxp", "pgxp");
    option("psx.enhancement.pgxp", "pgxp", "cpu_mode", c.cpu_mode);
    EXPECT_EQ(play(), "");
    EXPECT_EQ(gte_geometry_correction_enabled(), 1) << c.cpu_mode;
    EXPECT_EQ(gpu_texture_correction_enabled(), 1) << c.cpu_mode;
    EXPECT_EQ(pgxp_cpu_mode(), c.cpu_out) << c.cpu_mode;
  }
  // These switches are set through their own functions and not read from the host settings, so the
  // test returns them to 0 itself.
  gte_geometry_correction_set(0);
  gpu_texture_correction_set(0);
  pgxp_set_cpu_mode(0);
}

TEST_F(PluginApi, SettingsLastOnlyForThePlanThatMadeThem) {
  enable("psx.enhancement.cd-speed", "cd-speed");
  enable("psx.enhancement.8mb-ram", "ram");
  play();
  EXPECT_EQ(mod_host_settings()->disc_speed_set, 1);
  // The plug-in only requests the size; the active size is checked after the request has been
  // applied. The same step is repeated below to go back from 8 MiB.
  psx_ram_apply_size_request();
  EXPECT_EQ(psx_ram_8mb_active(), 1);
  ASSERT_NO_THROW(manager().set_feature_enabled("psx.enhancement.cd-speed", "cd-speed", false));
  ASSERT_NO_THROW(manager().set_feature_enabled("psx.enhancement.8mb-ram", "ram", false));
  play();
  EXPECT_EQ(mod_host_settings()->disc_speed_set, 0);
  psx_ram_apply_size_request();
  EXPECT_EQ(psx_ram_8mb_active(), 0);
  memory_reset();
}

TEST_F(PluginApi, GuestMemoryThroughEverySegment) {
  // Addresses starting at 0x80000000, 0xA0000000 and 0 reach the same RAM, so a word written
  // through one reads back through the others.
  psx_mod_write_word(0x80001000, 0x11223344);
  EXPECT_EQ(psx_mod_read_word(0xA0001000), 0x11223344u);
  EXPECT_EQ(psx_mod_read_word(0x00001000), 0x11223344u);
  psx_mod_write_half(0x00001002, 0xABCDEF01);  // cut to 16 bits
  // Memory is little-endian: offset 2 is the upper half of the word, so 0xEF01 replaces 0x1122 and
  // 0x3344 stays.
  EXPECT_EQ(psx_mod_read_word(0x80001000), 0xEF013344u);
  psx_mod_write_byte(0xA0001001, 0x1FF);  // cut to 8 bits
  // The byte at offset 1 was 0x33 and is now 0xFF, while 0x44 below it is untouched.
  EXPECT_EQ(psx_mod_read_half(0x80001000), 0xFF44u);
  EXPECT_EQ(psx_mod_read_byte(0x80001001), 0xFFu);
  psx_mod_write_code_word(0x80001004, 0x03E00008);
  EXPECT_EQ(psx_mod_read_word(0x80001004), 0x03E00008u);
  const uint32_t block = psx_mod_alloc_guest_memory(64, 16);
  ASSERT_NE(block, 0u);
  // Offset 60 is the last word of the 64-byte block, which is expected to be zero.
  EXPECT_EQ(psx_mod_read_word(block + 60), 0u);
  // A failed allocation returns 0, as here, where the request is as large as PSX_MOD_MEMORY_SIZE
  // itself.
  EXPECT_EQ(psx_mod_alloc_guest_memory(PSX_MOD_MEMORY_SIZE, 4), 0u);
  EXPECT_NE(psx_mod_alloc_gpu_dma_memory(64, 16), 0u);
}

}  // namespace
