// "game.toml": the per-game configuration that ships with the build. It names
// the game and its PS-X EXE layout, carries the recompiler settings, the
// widescreen site tables, load acceleration and netplay disc requirements, and
// the run-time preferences (RuntimeConfig).
#ifndef MORV_CONFIG_GAME_CONFIG_H
#define MORV_CONFIG_GAME_CONFIG_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/runtime_config.h"

namespace MorvathenV4 {

// An instruction word the recompiler replaces in the guest image.
struct RecompilerPatch {
  std::string id;
  uint32_t address = 0;
  uint32_t expected = 0;
  uint32_t replacement = 0;
  std::string note;
};

// A comparison (SLT/SLTU/SLTI/SLTIU) whose outcome is fixed to `result`.
struct WidescreenCullKeepSite {
  uint32_t address = 0;
  uint32_t expected = 0;
  int32_t result = 0;
};

// An ADDI/ADDIU rt,zero,imm loading a small view-angle constant.
struct WidescreenAngleSite {
  uint32_t address = 0;
  uint32_t expected = 0;
};

// A signed SLTI/SLT comparing an object's view cosine against a threshold.
struct WidescreenAspectConeSite {
  uint32_t address = 0;
  uint32_t expected = 0;
  int32_t cosine_threshold = 0;
  int32_t object_reg = 0;
  int32_t x_reg = 0;
  int32_t z_reg = 0;
  int32_t y_reg = 0;
  bool queue_guard = true;
};

// A LUI, or an ADDIU/ORI from $zero, loading a signed screen-edge constant.
struct WidescreenSignedBoundSite {
  uint32_t address = 0;
  uint32_t expected = 0;
};

struct GameConfig {
  std::filesystem::path config_path;
  std::filesystem::path project_root;

  // [game] (or [program])
  std::string name;
  std::string id;
  std::string region;
  int32_t players = 1;
  std::filesystem::path exe_path;
  uint32_t load_address = 0;
  uint32_t entry_pc = 0;
  uint32_t text_size = 0;
  uint32_t stack_base = 0;
  std::vector<std::filesystem::path> discs;
  std::vector<std::string> disc_serials;
  bool has_disc_crc = false;
  uint32_t disc_crc = 0;
  std::string disc_sha1;
  // The folder of the game's disc data: when set, the launcher offers to
  // convert a raw 2448-byte/sector dump.
  std::string disc_data_folder;

  // [netplay]
  bool require_cue = false;
  int32_t required_tracks = 0;
  bool has_required_leadout_lba = false;
  uint32_t required_leadout_lba = 0;
  std::string required_disc_fp;
  std::vector<std::string> required_disc_fps;
  std::string local_viewport;
  std::string local_viewport_aspect;

  // [recompiler]
  std::filesystem::path seeds;
  std::filesystem::path bios_thunks;
  std::filesystem::path bios_config;
  std::filesystem::path out_dir;
  bool strict = true;
  std::string discovery = "whole-image";
  std::string out_stem;
  std::vector<RecompilerPatch> patches;

  RuntimeConfig runtime;

  // [widescreen] sprite handling
  std::vector<uint32_t> sprite_tag_funcs;
  uint32_t sprite_anchor_addr = 0;
  bool hud_sprt_squash = false;
  bool auto_ui_squash = false;

  std::vector<uint32_t> data_shard_funcs;

  std::vector<uint32_t> mod_function_entry_funcs;
  std::vector<uint32_t> hot_funcs;
  bool load_charge_batch = false;
  std::vector<uint32_t> load_charge_batch_funcs;

  // [load_accel.vsync_query]
  uint32_t vsync_query_func = 0;
  uint32_t vsync_query_counter_addr = 0;
  uint32_t vsync_query_gpustat_ptr_addr = 0;
  uint32_t vsync_query_timer1_ptr_addr = 0;
  uint32_t vsync_query_timer1_cache_addr = 0;
  std::vector<uint32_t> event_horizon_sites;
  std::vector<uint32_t> event_horizon_extra_sites;
  bool event_horizon_any = false;

  // [widescreen.cull] site lists
  std::vector<uint32_t> bias_sites;
  std::vector<uint32_t> bias_lower_sites;
  std::vector<uint32_t> range_sites;
  std::vector<uint32_t> a1_sites;
  std::vector<uint32_t> screen_x_sites;
  std::vector<uint32_t> slti_sites;
  std::vector<uint32_t> slti_lower_sites;
  std::vector<uint32_t> bltz_sites;
  std::vector<uint32_t> negsub_sites;
  std::vector<uint32_t> vxrange_sites;
  std::vector<uint32_t> depth_sites;
  std::vector<uint32_t> plane_nx_sites;
  std::vector<uint32_t> xclip_load_sites;
  std::vector<uint32_t> nclip_keep_sites;
  std::vector<uint32_t> nclip_exact_sites;
  std::vector<uint32_t> branch_keep_sites;

  std::vector<WidescreenCullKeepSite> cull_keep;
  std::vector<WidescreenAngleSite> cull_angle;
  std::vector<WidescreenAspectConeSite> aspect_cone_sites;

  // [widescreen.cull.aspect_cone]
  uint32_t forward_addr = 0;
  int32_t object_type_offset = 0;
  int32_t object_reg = 0;
  int32_t x_reg = 0;
  int32_t z_reg = 0;
  int32_t y_reg = 0;
  int32_t hysteresis_pixels = 0;
  int32_t queue_reserve = 0;
  std::array<uint32_t, 3> queue_count_addrs{};
  std::array<int32_t, 3> queue_capacities{};
  std::array<uint32_t, 3> queue_type_masks{};

  int32_t guard_pixels = 0;
  int32_t activation_guard_pixels = 0;
  std::vector<uint32_t> screen_w_imms{320, 321};
  std::vector<uint32_t> screen_h_imms{224, 241};

  // [widescreen.backdrop], [widescreen.dome]
  std::vector<uint32_t> backdrop_x_sites;
  std::vector<uint32_t> unsquash_funcs;
  uint32_t backdrop_camera_addr = 0x1F800176;  // the camera x halfword of the scroll code
  std::vector<uint32_t> dome_call_sites;

  bool auto_screen_x = false;
  bool auto_backdrop = false;

  // [widescreen] scene decisions and the native-wide layout
  bool full_2d = false;
  bool gte_game_mode = false;
  bool precise_nclip = false;
  uint32_t gameplay_state_addr = 0;
  std::vector<uint32_t> gameplay_state_values;
  bool native_wide = true;
  bool nw_hud_corners = false;
  uint32_t nw_left_hud_packet_lo = 0;
  uint32_t nw_left_hud_packet_hi = 0;
  bool nw_backdrop = false;
  bool clear_reveal = false;
  bool nw_flat_backdrop = false;
  bool nw_phase_backdrop = false;
  bool nw_textured_edges = false;
  int32_t nw_textured_edge_scale = 0;
  bool nw_full_mirror = false;
  std::vector<WidescreenSignedBoundSite> signed_x_bounds;

  bool offer = true;
  bool offer_vulkan = false;
  bool adaptive_view = false;
  bool offer_ultrawide = false;

  // [widescreen.bg2d]: the scrolling 2D background layers
  uint32_t count_site = 0;
  uint32_t startcol_site = 0;
  uint32_t startx_site = 0;
  uint32_t stream_left_site = 0;
  uint32_t stream_right_site = 0;
  uint32_t bufbase_site = 0;
  uint32_t cap_site = 0;
  uint32_t layer_base = 0x800971F8u;
  uint32_t ring_base = 0x800A21B8u;
  uint32_t map_size_addr = 0x800CD338u;
  uint32_t layer_stride_addr = 0x8008EC10u;
  uint32_t ring_cols = 64;
  uint32_t layer_count = 3;
  uint32_t layer_struct_stride = 84;
  uint32_t init_func = 0;
  uint32_t packet_cap = 1000;

  std::vector<uint32_t> bgez_sites;
  std::vector<uint32_t> clip_edge_x_load_sites;
  uint32_t clip_edge_width = 0;
};

// Reads "game.toml" (absolute, or relative to the working directory) in one
// pass. Throws std::runtime_error with the first problem; no partial record.
GameConfig load_game_config(const std::filesystem::path &path);

}  // namespace MorvathenV4

#endif
