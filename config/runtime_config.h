// The run-time preferences of "game.toml": [localization], [runtime],
// [quillet_timing], [video], [audio] and [controller]. Read strictly: a value
// out of range stops the load; "settings.toml" and the command line override
// these values later.
#ifndef MORV_CONFIG_RUNTIME_CONFIG_H
#define MORV_CONFIG_RUNTIME_CONFIG_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <toml.hpp>
#include <vector>

#include "config/setting_names.h"

namespace MorvathenV4 {

struct RuntimeConfig {
  struct LanguageOption {
    std::string code;
    std::string label;
  };
  // A CD read pattern the drive serves instantly once the arm LBA is read.
  struct WarmCdRoute {
    int32_t arm_lba = 0;
    std::vector<int32_t> lbas;
    int32_t instant_max_per_frame = 32;
  };

  bool has_debug_port = false;
  uint16_t debug_port = 0;

  std::string language = "en";
  std::vector<LanguageOption> languages;

  bool has_window_title = false;
  std::string window_title;

  bool has_controller_kind = false;
  std::string controller_kind;  // "digital" or "dualshock"

  bool has_memcard_dir = false;
  std::filesystem::path memcard_dir;

  bool has_disc_speed = false;
  std::string disc_speed;

  bool has_instant_max_per_frame = false;
  int32_t instant_max_per_frame = 0;
  std::vector<WarmCdRoute> warm_cd_routes;

  bool fast_boot = false;
  bool openbios = true;
  bool bios_hle = true;
  bool bios_hle_keep_intro = false;
  bool hide_hidden_mod_features = false;
  bool hle_scheduler = true;
  bool overlay_cache = false;
  bool overlay_capture_history = false;

  std::string overlay_capture_persist_dir;

  bool turbo_loads = false;
  bool has_turbo_loads = false;
  bool offer_turbo_loads = false;
  bool has_offer_turbo_loads = false;
  bool turbo_audio_sink = false;
  bool idle_skip = false;

  bool has_overlay_autocompile_cmd = false;
  std::string overlay_autocompile_cmd;
  bool has_overlay_autocompile_cmd_tcc = false;
  std::string overlay_autocompile_cmd_tcc;
  std::string overlay_backend;

  bool has_overlay_region_floor = false;
  uint32_t overlay_region_floor = 0;
  std::vector<uint32_t> overlay_native_block;

  bool has_timing_tweak = false;
  std::string timing_mode = "stock";
  int timing_extra_early = 0;
  int timing_extra_late = 0;

  // [video]; codes: texture filter 0 nearest 1 bilinear; FMV filter 0 nearest
  // 1 bilinear 2 sharp 3 bicubic; renderer 0 software 1 OpenGL 2 Vulkan; CRT
  // filter 0 raw 1 crt 2 composite 3 trinitron; vsync 1 on 0 off -1 adaptive.
  int supersampling = 1;
  int depth24_trailing_margin = 8;
  int internal_resolution = 0;  // 0 = not set
  int resolution_reference_lines = 240;
  int window_width = 0;  // 0 = not set
  bool antialiasing = true;
  int texture_filtering = 0;
  int fmv_filter = 0;
  bool has_renderer = false;
  int renderer = k_renderer_default;
  bool geometry_correction = false;
  bool perspective_texturing = false;
  bool pgxp_cpu_mode = false;
  double pgxp_tolerance = 0.5;
  bool offer_vulkan = false;
  bool low_latency_input = true;
  int vsync = 1;
  bool frame_interpolation = false;
  int frame_interpolation_fps = 0;
  bool offer_frame_interpolation = true;
  int crt_filter = 0;
  bool scanlines = false;
  double scanline_strength = 0.5;
  bool auto_skip_fmv = false;
  bool offer_skip_fmv = true;
  int32_t fmv_skip_total_table = 0;
  int32_t fmv_skip_movie_id = 0;
  int32_t fmv_skip_end_total = 0;
  bool fmv_skip_no_xa = false;
  int fmv_skip_no_xa_hold = 4;
  int aspect_num = 4;
  int aspect_den = 3;

  int audio_buffer_ms = 180;
  bool spu_hq = false;

  // [controller]; pad modes 1 analog, 2 digital.
  bool has_controller_modes = false;
  int p1_pad_mode = 1;
  int p2_pad_mode = 1;
  bool has_p1_device = false;
  bool has_p2_device = false;
  std::string p1_device;
  std::string p2_device;
  bool lock_mode = false;
  bool lock_device = false;
  bool has_deadzone = false;
  int deadzone = 0;
  bool has_multitap_port = false;
  int multitap_port = 1;
  bool has_multitap_analog = false;
  bool multitap_analog = true;
  bool legacy_pad_config = false;
  bool has_anti_deadzone = false;
  int anti_deadzone = 0;
};

// Reads the runtime tables of a parsed "game.toml"; `project_root` resolves
// `memcard_dir`. Throws Error (util/error.h) with a descriptive text, or lets the
// TOML library's type error through for a value of the wrong TOML type.
RuntimeConfig parse_runtime_block(const toml::value &document, const std::filesystem::path &project_root);

}  // namespace MorvathenV4

#endif
