// The runtime blocks of "game.toml": [localization], [runtime],
// [quillet_timing], [video], [audio] and [controller].
#include <gtest/gtest.h>

#include "tests/config/game_toml_fixture.h"

using namespace MorvathenV4;

namespace {

// Returns the runtime part by value, so it stays valid after the configuration it came from is
// gone.
RuntimeConfig runtime_of(const GameToml &g, const std::string &tables) {
  return g.load_with(tables).runtime;
}

}  // namespace

// The has_ flags tell a value that was written from one that was left at its default, so they must
// stay false when no table is given.
TEST(RuntimeBlock, DefaultsWithoutTables) {
  GameToml g;
  const RuntimeConfig r = runtime_of(g, "");
  EXPECT_FALSE(r.has_debug_port || r.has_window_title || r.has_memcard_dir || r.has_instant_max_per_frame);
  EXPECT_TRUE(r.openbios && r.bios_hle && r.hle_scheduler);
  EXPECT_FALSE(r.fast_boot || r.overlay_cache);
  EXPECT_EQ(r.timing_mode, "stock");
  // The defaults lie inside the ranges the reader enforces: 1 is the lowest supersampling, 8 lies
  // within 0..64 and 240 within 120..1024.
  EXPECT_EQ(r.supersampling, 1);
  EXPECT_EQ(r.depth24_trailing_margin, 8);
  EXPECT_EQ(r.resolution_reference_lines, 240);
  // 1 is neither of the values that "immediate" (0) and "adaptive" (-1) give.
  EXPECT_EQ(r.vsync, 1);
  EXPECT_DOUBLE_EQ(r.pgxp_tolerance, 0.5);
  // 4 is also the lowest value accepted for this key.
  EXPECT_EQ(r.fmv_skip_no_xa_hold, 4);
  EXPECT_EQ(r.aspect_num, 4);
  EXPECT_EQ(r.aspect_den, 3);
  EXPECT_EQ(r.audio_buffer_ms, 180);
  // Pad modes are numbers: 1 is analog and 2 is digital.
  EXPECT_EQ(r.p1_pad_mode, 1);
  EXPECT_EQ(r.multitap_port, 1);
  EXPECT_TRUE(r.multitap_analog);
}

TEST(RuntimeBlock, LanguagePrecedence) {
  GameToml g;
  // The language in [runtime] wins over both keys of [localization], though it is read from a
  // later table.
  EXPECT_EQ(
      runtime_of(g, "[localization]\ndefault = \"de\"\nlanguage = \"it\"\n[runtime]\nlanguage = \"fr\"\n").language,
      "fr");
  // "default" beats "language" within [localization] even when it is written second, so the order
  // in the file does not decide.
  EXPECT_EQ(runtime_of(g, "[localization]\nlanguage = \"it\"\ndefault = \"de\"\n").language, "de");
  EXPECT_EQ(runtime_of(g, "[localization]\nlanguage = \"it\"\n").language, "it");
  // Entries with an empty or missing code are dropped without an error, so two of these four
  // remain, in file order. An entry without a label shows its code instead.
  const RuntimeConfig r = runtime_of(
      g,
      "[localization]\nlanguages = [{ code = \"\", label = \"x\" }, { label = \"none\" }, { code = \"ja\" }, "
      "{ code = \"en\", label = \"English\" }]\n");
  // The lines below index the list, so a wrong size has to end the test here.
  ASSERT_EQ(r.languages.size(), 2u);
  EXPECT_EQ(r.languages[0].code, "ja");
  EXPECT_EQ(r.languages[0].label, "ja");
  EXPECT_EQ(r.languages[1].label, "English");
  // A value that is no array leaves the list empty and is not refused.
  EXPECT_TRUE(runtime_of(g, "[localization]\nlanguages = \"en\"\n").languages.empty());
}

TEST(RuntimeBlock, RuntimeTable) {
  GameToml g;
  // Mixes edge values such as port 65535 and 4096 per frame with text whose treatment differs from
  // key to key: some is folded to lower case, some is joined to a folder and some is kept as
  // written.
  const RuntimeConfig r = runtime_of(
      g,
      "[runtime]\ndebug_port = 65535\nwindow_title = \"Demo\"\ncontroller = \"DualShock\"\nmemcard_dir = \"cards\"\n"
      "disc_speed = \"2x\"\ninstant_max_per_frame = 4096\nfast_boot = true\nopenbios = false\n"
      "overlay_capture_persist_dir = \"a/./b\"\nturbo_loads = false\noverlay_autocompile_cmd = \"\"\n"
      "overlay_autocompile_cmd_tcc = \"tcc -c\"\noverlay_backend = \"tcc\"\n"
      "overlay_region_floor = \"0x80010000\"\noverlay_native_block = [\"80020000\", \"0x80030000\"]\n");
  EXPECT_TRUE(r.has_debug_port);
  EXPECT_EQ(r.debug_port, 65535);
  EXPECT_EQ(r.window_title, "Demo");
  // The name is folded to lower case before it is checked and stored, so "DualShock" is accepted.
  EXPECT_EQ(r.controller_kind, "dualshock");
  // This directory is resolved against the fixture's root, while overlay_capture_persist_dir below
  // stays relative and is not even normalized.
  EXPECT_EQ(r.memcard_dir, g.root() / "cards");
  EXPECT_EQ(r.disc_speed, "2x");
  EXPECT_EQ(r.instant_max_per_frame, 4096);
  EXPECT_TRUE(r.fast_boot);
  EXPECT_FALSE(r.openbios);
  EXPECT_EQ(r.overlay_capture_persist_dir, "a/./b");
  // The flag records that the key was written, even though its value is false. A caller can so
  // tell "off" from "not set".
  EXPECT_TRUE(r.has_turbo_loads);
  EXPECT_FALSE(r.has_offer_turbo_loads);
  EXPECT_FALSE(r.has_overlay_autocompile_cmd);  // an empty command counts as none
  EXPECT_TRUE(r.has_overlay_autocompile_cmd_tcc);
  EXPECT_EQ(r.overlay_backend, "tcc");
  EXPECT_TRUE(r.has_overlay_region_floor);
  EXPECT_EQ(r.overlay_region_floor, 0x80010000u);  // stored unmasked
  // List elements are hexadecimal with or without the 0x prefix.
  EXPECT_EQ(r.overlay_native_block, (std::vector<uint32_t>{0x80020000, 0x80030000}));
  // A name that merely begins with two dots is no step to the parent folder, so the check has to
  // compare whole path components.
  EXPECT_EQ(runtime_of(g, "[runtime]\noverlay_capture_persist_dir = \"captures/..x\"\n").overlay_capture_persist_dir,
            "captures/..x");
  // The floor may also be a TOML integer. 65536 is 0x10000, the lowest value allowed.
  EXPECT_EQ(runtime_of(g, "[runtime]\noverlay_region_floor = 65536\n").overlay_region_floor, 0x10000u);
}

TEST(RuntimeBlock, WarmCdRoutes) {
  GameToml g;
  // Capture has to begin before the load, since the deprecation warning is written while the file
  // is read.
  testing::internal::CaptureStderr();
  const RuntimeConfig r =
      runtime_of(g,
                 "[runtime.warm_cd_route]\narm_lba = 100\nlbas = [200, 300]\n"
                 "[[runtime.warm_cd_routes]]\narm_lba = 101\nlbas = [200]\ninstant_max_per_frame = 8\n"
                 "[[runtime.warm_cd_routes]]\narm_lba = 100\nlbas = [201]\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "morvathen: warning: [runtime.warm_cd_route] is deprecated; use [[runtime.warm_cd_routes]]\n");
  // The single deprecated table comes first, and the array's entries follow in file order. Routes
  // may share an arm LBA or a first LBA as long as the pair differs: here 100/200, 101/200 and
  // 100/201.
  ASSERT_EQ(r.warm_cd_routes.size(), 3u);
  EXPECT_EQ(r.warm_cd_routes[0].lbas, (std::vector<int32_t>{200, 300}));
  // A route without its own limit gets 32.
  EXPECT_EQ(r.warm_cd_routes[0].instant_max_per_frame, 32);
  EXPECT_EQ(r.warm_cd_routes[1].instant_max_per_frame, 8);

  // One route over the limit of 16. Their arm LBAs run from 0 to 16, so the duplicate rule cannot
  // be what refuses them.
  std::string seventeen;
  for (int i = 0; i < 17; ++i)
    seventeen += "[[runtime.warm_cd_routes]]\narm_lba = " + std::to_string(i) + "\nlbas = [1]\n";
  // The numbers 0 to 64 make 65 entries, one over the limit. The last one is followed by the
  // closing bracket in place of a comma.
  std::string lbas65 = "[";
  for (int i = 0; i < 65; ++i) lbas65 += std::to_string(i) + (i < 64 ? ", " : "]");
  // Entry numbers count from 0 within the array of tables and leave out the deprecated table, as
  // the last case shows. A duplicate is judged by arm LBA and first LBA, so 200, 300 and 200, 400
  // clash. In the list 5, 2147483648, -3 the first value out of range is the one reported, and
  // 2147483648 is one more than a signed 32-bit integer holds.
  const std::pair<std::string, std::string> bad[] = {
      {seventeen, "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
      {"[runtime]\nwarm_cd_routes = []\n", "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
      {"[runtime]\nwarm_cd_routes = 5\n", "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
      {"[runtime]\nwarm_cd_routes = [5]\n", "[[runtime.warm_cd_routes]] entries must be tables"},
      {"[[runtime.warm_cd_routes]]\narm_lba = 1\n", "[[runtime.warm_cd_routes]] entry 0 arm_lba and lbas are required"},
      {"[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [1]\n[[runtime.warm_cd_routes]]\narm_lba = -1\nlbas = [1]\n",
       "[[runtime.warm_cd_routes]] entry 1 arm_lba out of range: -1"},
      {"[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = " + lbas65 + "\n",
       "[[runtime.warm_cd_routes]] entry 0 lbas must contain 1..64 entries"},
      {"[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = []\n",
       "[[runtime.warm_cd_routes]] entry 0 lbas must contain 1..64 entries"},
      {"[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [5, 2147483648, -3]\n",
       "[[runtime.warm_cd_routes]] entry 0 LBA out of range: 2147483648"},
      {"[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [5]\ninstant_max_per_frame = 0\n",
       "[[runtime.warm_cd_routes]] entry 0 instant_max_per_frame out of range (1..4096): 0"},
      {"[runtime.warm_cd_route]\narm_lba = 100\nlbas = [200, 300]\n[[runtime.warm_cd_routes]]\narm_lba = 100\n"
       "lbas = [200, 400]\n",
       "[[runtime.warm_cd_routes]] entry 0 duplicates route arm 100 / first LBA 200"},
  };
  for (const auto &[text, message] : bad) {
    // The last case uses the deprecated table and would print its warning into the test's output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.error_with(text), message) << text;
    // Reading the text ends the capture. Googletest allows one stderr capture at a time, so it
    // must end before the next round starts another.
    testing::internal::GetCapturedStderr();
  }
}

// Most numeric cases sit one step outside a limit, so a bound that moves by one shows up here. The
// accepted ends of several of these ranges are loaded in the tests around this one.
TEST(RuntimeBlock, ValueErrors) {
  GameToml g;
  // Path checks do not depend on the host: a backslash separates components and "C:" counts as a
  // drive everywhere. The region floor 8388608 is 0x800000, one past the top. 4294967296 does not
  // fit in 32 bits and is printed in decimal, where the smaller values appear as eight hex digits.
  // The controller name is quoted in lower case because it is folded before the check, while
  // texture_filtering is compared as written, so "Bilinear" fails.
  const std::pair<const char *, const char *> cases[] = {
      {"[runtime]\ndebug_port = 65536", "[runtime] debug_port out of range (0..65535): 65536"},
      {"[runtime]\ndebug_port = -1", "[runtime] debug_port out of range (0..65535): -1"},
      {"[runtime]\ncontroller = \"Analog\"", "[runtime] controller must be 'digital' or 'dualshock', got 'analog'"},
      {"[runtime]\ninstant_max_per_frame = 0", "[runtime] instant_max_per_frame out of range (1..4096): 0"},
      {"[runtime]\noverlay_capture_persist_dir = \"captures/../x\"",
       "runtime.overlay_capture_persist_dir must stay inside the project"},
      {"[runtime]\noverlay_capture_persist_dir = \"..\\\\x\"",
       "runtime.overlay_capture_persist_dir must stay inside the project"},
      {"[runtime]\noverlay_capture_persist_dir = \"C:captures\"",
       "runtime.overlay_capture_persist_dir must be project-relative"},
      {"[runtime]\noverlay_capture_persist_dir = \"/captures\"",
       "runtime.overlay_capture_persist_dir must be project-relative"},
      {"[runtime]\noverlay_capture_persist_dir = \"a\\u0000b\"",
       "runtime.overlay_capture_persist_dir must not contain a NUL byte"},
      {"[runtime]\noverlay_region_floor = \"0xFFFF\"",
       "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix allowed): "
       "0x0000FFFF"},
      {"[runtime]\noverlay_region_floor = 8388608",
       "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix allowed): "
       "0x00800000"},
      {"[runtime]\noverlay_region_floor = 4294967296",
       "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix allowed): "
       "4294967296"},
      {"[runtime]\noverlay_native_block = [\"g\"]",
       "config field 'runtime.overlay_native_block': expected hex string, got 'g' (stoul)"},
      {"[quillet_timing]\nextra_late = 61", "[quillet_timing] extra_late out of range (0..60): 61"},
      {"[quillet_timing]\nextra_early = -1", "[quillet_timing] extra_early out of range (0..60): -1"},
      {"[video]\nsupersampling = 33", "[video] supersampling out of range (1..32): 33"},
      {"[video]\nsupersampling = 0", "[video] supersampling out of range (1..32): 0"},
      {"[video]\ndepth24_trailing_margin = 65", "[video] depth24_trailing_margin out of range (0..64): 65"},
      {"[video]\ninternal_resolution = 1",
       "[video] internal_resolution must be native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or a number of lines"},
      {"[video]\ninternal_resolution = \"1\"",
       "[video] internal_resolution must be native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or a number of lines"},
      {"[video]\ninternal_resolution = true",
       "[video] internal_resolution must be native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or a number of lines"},
      {"[video]\nresolution_reference_lines = 119", "[video] resolution_reference_lines out of range (120..1024): 119"},
      {"[video]\nwindow_width = 639", "[video] window_width out of range (640..7680): 639"},
      {"[video]\ntexture_filtering = \"Bilinear\"",
       "[video] texture_filtering must be \"nearest\" or \"bilinear\": Bilinear"},
      {"[video]\nfmv_filter = \"lanczos\"",
       "[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": lanczos"},
      {"[video]\nrenderer = \"metal\"", "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": metal"},
      {"[video]\ncrt_filter = \"pvm\"", "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": pvm"},
      {"[video]\nfmv_skip_no_xa_hold = 3601", "[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks"},
      {"[video]\nvsync = \"fast\"", "[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\": fast"},
      {"[video]\nframe_interpolation_fps = 60", "[video] frame_interpolation_fps must be 0 (display) or >= 90"},
      {"[video]\naspect_ratio = \"5:4\"",
       "[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no wider than 32:9 (e.g. \"4:3\", \"16:9\"): "
       "5:4"},
      {"[audio]\nbuffer_ms = 29", "[audio] buffer_ms out of range (30..500): 29"},
      {"[audio]\nbuffer_ms = 501", "[audio] buffer_ms out of range (30..500): 501"},
      {"[controller]\ndeadzone = -1", "[controller] deadzone out of range (0..32767): -1"},
      {"[controller]\nanti_deadzone = 32768", "[controller] anti_deadzone out of range (0..32767): 32768"},
      {"[controller]\nmultitap_port = 3", "[controller] multitap_port must be 1 or 2, got 3"},
      {"[controller]\ndefault_mode = \"hybrid\"",
       "[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, not a game.toml value. "
       "Use \"analog\" or \"digital\" here."},
  };
  // The case texts leave off their last newline, which is added here.
  for (const auto &[text, message] : cases) EXPECT_EQ(g.error_with(std::string(text) + "\n"), message) << text;
  // A value of the wrong TOML type is the library's error, led by the file.
  const std::string e = g.error_with("[video]\nantialiasing = 1\n");
  // The library words the rest of this message, so just the file prefix and the quoted source line
  // are checked.
  EXPECT_EQ(e.rfind(g.prefix(), 0), 0u) << e;
  EXPECT_NE(e.find("antialiasing = 1"), std::string::npos) << e;
}

TEST(RuntimeBlock, VideoAudioAndControllerValues) {
  GameToml g;
  // Several numbers here are the accepted ends of their ranges: 90 frames, 3600 vblanks, 30 ms, a
  // dead zone of 0 and an anti-dead zone of 32767.
  RuntimeConfig r = runtime_of(
      g,
      "[video]\ninternal_resolution = \"4K\"\nscanline_strength = 1.7\npgxp_tolerance = -3.0\nvsync = \"immediate\"\n"
      "renderer = \"vulkan\"\nfmv_filter = \"bicubic\"\ncrt_filter = \"trinitron\"\nframe_interpolation_fps = 90\n"
      "fmv_skip_total_table = 4294967297\nfmv_skip_no_xa_hold = 3600\naspect_ratio = \"16:9\"\n"
      "[audio]\nbuffer_ms = 30\nspu_hq = true\n"
      "[controller]\ndefault_analog = false\np1_mode = \"analog\"\np1_device = \"\"\np2_device = \"pad0\"\n"
      "deadzone = 0\nmultitap_port = 2\nmultitap_analog = false\nanti_deadzone = 32767\n");
  // The names are matched without regard to case, and "4K" stands for its number of lines.
  EXPECT_EQ(r.internal_resolution, 2160);
  // Scanline strength is clamped, so 1.7 becomes 1.0, while the tolerance below keeps a negative
  // value as written. Neither is an error.
  EXPECT_DOUBLE_EQ(r.scanline_strength, 1.0);
  EXPECT_DOUBLE_EQ(r.pgxp_tolerance, -3.0);
  EXPECT_EQ(r.vsync, 0);
  EXPECT_TRUE(r.has_renderer);
  // A renderer is stored as its place in the list the error message gives, counted from 0:
  // software, opengl, vulkan. The two filters below follow the same scheme.
  EXPECT_EQ(r.renderer, 2);
  EXPECT_EQ(r.fmv_filter, 3);
  EXPECT_EQ(r.crt_filter, 3);
  EXPECT_EQ(r.frame_interpolation_fps, 90);
  EXPECT_EQ(r.fmv_skip_total_table, 1);  // low 32 bits
  EXPECT_EQ(r.fmv_skip_no_xa_hold, 3600);
  EXPECT_EQ(r.aspect_num, 16);
  EXPECT_EQ(r.aspect_den, 9);
  EXPECT_EQ(r.audio_buffer_ms, 30);
  EXPECT_TRUE(r.spu_hq);
  EXPECT_TRUE(r.has_controller_modes);
  // A player's own mode wins over default_analog. Player 2 has none here and so takes the digital
  // default.
  EXPECT_EQ(r.p1_pad_mode, 1);
  EXPECT_EQ(r.p2_pad_mode, 2);
  // An empty device name counts as not set.
  EXPECT_FALSE(r.has_p1_device);
  EXPECT_TRUE(r.has_p2_device);
  // Zero is a value like any other, so the flag is set. Testing the number itself would take it
  // for a missing key.
  EXPECT_TRUE(r.has_deadzone);
  EXPECT_EQ(r.multitap_port, 2);
  EXPECT_TRUE(r.has_multitap_analog);
  EXPECT_FALSE(r.multitap_analog);
  EXPECT_EQ(r.anti_deadzone, 32767);
  // A fresh load, so nothing from the first table carries over. An interpolation rate of 0 is
  // accepted, although 60 is refused.
  r = runtime_of(g,
                 "[video]\nframe_interpolation_fps = 0\nvsync = \"adaptive\"\n[controller]\nlock_mode = true\n"
                 "p2_mode = \"banana\"\n");
  EXPECT_EQ(r.vsync, -1);
  EXPECT_TRUE(r.has_controller_modes);
  // An unknown mode name falls back to analog without an error, whereas "hybrid" is refused by
  // name.
  EXPECT_EQ(r.p2_pad_mode, 1);
  // Other keys of [controller] do not count as choosing a pad mode.
  EXPECT_FALSE(runtime_of(g, "[controller]\ndeadzone = 5\n").has_controller_modes);
  // The mode alone is enough to mark the timing as changed, and its name is stored in lower case.
  EXPECT_TRUE(runtime_of(g, "[quillet_timing]\nmode = \"Easy\"\n").has_timing_tweak);
  EXPECT_EQ(runtime_of(g, "[quillet_timing]\nmode = \"Easy\"\n").timing_mode, "easy");
}
