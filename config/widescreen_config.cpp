// [widescreen] switches, guest layouts and signed screen-edge sites, and the
// [widescreen.bg2d], [widescreen.backdrop] and [widescreen.dome] tables.
#include <fmt/format.h>

#include <set>
#include <stdexcept>
#include <string_view>

#include "config/game_config_sections.h"
#include "config/guest_address.h"
#include "config/mips_word.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace {

using mips_word::imm;
using mips_word::opcode;
using mips_word::rs;
using mips_word::rt;
using toml_read::fail;
using toml_read::get;
using toml_read::get_or;
using toml_read::hex32;
using toml_read::hex32_list;
using toml_read::hex32_or;
using toml_read::sub_table;

// Each entry pairs a guest address with the instruction word expected there, and the word's opcode
// decides which operand rules apply.
void read_signed_x_bounds(const toml::value &ws, const std::string &path, GameConfig &cfg) {
  std::set<uint32_t> seen;
  for (const toml::value &entry : toml_read::array_or_empty(ws, "signed_x_bound")) {
    WidescreenSignedBoundSite site;
    site.address = hex32(entry, "address", "widescreen.signed_x_bound.address");
    site.expected = hex32(entry, "expected", "widescreen.signed_x_bound.expected");
    check_guest_address(site.address, 4, "widescreen.signed_x_bound.address");
    const uint32_t op = opcode(site.expected);
    // With rs=$zero both instructions load a constant, so the immediate alone is the edge. For
    // example, 0x24020140 is ADDIU $v0,$zero,320: opcode 9, rs 0, rt 2, immediate 0x140, and it
    // passes all three tests.
    if (op == 9 || op == 13) {  // ADDIU, ORI
      if (rs(site.expected) != 0)
        fail(fmt::format("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must use rs=$zero", path));
      if (rt(site.expected) == 0)
        fail(fmt::format("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must not write $zero", path));
      if (imm(site.expected) == 0)
        fail(fmt::format("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must have a non-zero signed screen edge",
                         path));
    } else if (op != 15) {  // LUI passes with any operands
      fail(fmt::format("{}: [[widescreen.signed_x_bound]] expected must be LUI or ADDIU/ORI", path));
    }
    // The segment bits are masked off because KSEG0 and KSEG1 mirror the same memory: 0x80010000
    // and 0xA0010000 both become 0x00010000 and count as duplicates.
    if (!seen.insert(site.address & 0x1FFFFFFFu).second)
      fail(fmt::format("{}: duplicate [[widescreen.signed_x_bound]] address 0x{:08X}", path, site.address));
    cfg.signed_x_bounds.push_back(site);
  }
}

void read_switches(const toml::value &ws, const std::string &path, GameConfig &cfg) {
  cfg.sprite_tag_funcs = hex32_list(ws, "sprite_tag_funcs", "widescreen.sprite_tag_funcs");
  cfg.sprite_anchor_addr = hex32_or(ws, "sprite_anchor_addr", "widescreen.sprite_anchor_addr", 0);
  // An anchor of 0 means unset, so writing an explicit zero address beside a non-empty function
  // list fails just like leaving the key out.
  if (!cfg.sprite_tag_funcs.empty() && cfg.sprite_anchor_addr == 0)
    fail(fmt::format("{}: [widescreen] sprite_tag_funcs requires sprite_anchor_addr", path));
  check_guest_addresses(cfg.sprite_tag_funcs, 4, "widescreen.sprite_tag_funcs");
  // Checked for a present key alone, because the 0 filled in for an absent one is a marker and not
  // a guest address.
  if (ws.contains("sprite_anchor_addr"))
    check_guest_address(cfg.sprite_anchor_addr, 1, "widescreen.sprite_anchor_addr");
  cfg.hud_sprt_squash = get_or(ws, "hud_sprt_squash", false);
  cfg.auto_ui_squash = get_or(ws, "auto_ui_squash", false);
  cfg.full_2d = get_or(ws, "full_2d", false);
  cfg.gte_game_mode = get_or(ws, "gte_game_mode", false);
  cfg.precise_nclip = get_or(ws, "precise_nclip", false);

  // The two results differ exactly when one key is given without the other. With neither key, both
  // members keep what cfg already holds.
  if (ws.contains("gameplay_state_addr") != ws.contains("gameplay_state_values"))
    fail(fmt::format("{}: [widescreen] gameplay_state_addr and gameplay_state_values must be set together", path));
  if (ws.contains("gameplay_state_addr")) {
    cfg.gameplay_state_addr = hex32(ws, "gameplay_state_addr", "widescreen.gameplay_state_addr");
    cfg.gameplay_state_values = hex32_list(ws, "gameplay_state_values", "widescreen.gameplay_state_values");
    if (cfg.gameplay_state_values.empty())
      fail(fmt::format("{}: [widescreen] gameplay_state_values must not be empty", path));
    check_guest_address(cfg.gameplay_state_addr, 1, "widescreen.gameplay_state_addr");
  }

  // Absent means on for this switch, as for `offer` below; the other switches read here default to
  // off.
  cfg.native_wide = get_or(ws, "native_wide", true);
  cfg.nw_hud_corners = get_or(ws, "nw_hud_corners", false);
  if (ws.contains("nw_left_hud_packet_lo") != ws.contains("nw_left_hud_packet_hi"))
    fail(fmt::format("{}: [widescreen] nw_left_hud_packet_lo and nw_left_hud_packet_hi must be set together", path));
  if (ws.contains("nw_left_hud_packet_lo")) {
    cfg.nw_left_hud_packet_lo = hex32(ws, "nw_left_hud_packet_lo", "widescreen.nw_left_hud_packet_lo");
    cfg.nw_left_hud_packet_hi = hex32(ws, "nw_left_hud_packet_hi", "widescreen.nw_left_hud_packet_hi");
    // This order test has to come first: it keeps `hi - 1` and `hi - lo` below from wrapping, as
    // hi = 0 would turn into 0xFFFFFFFF.
    if (cfg.nw_left_hud_packet_lo >= cfg.nw_left_hud_packet_hi)
      fail(fmt::format("{}: [widescreen] nw_left_hud_packet range is empty or reversed", path));
    check_guest_address(cfg.nw_left_hud_packet_lo, 1, "widescreen.nw_left_hud_packet_lo");
    // hi is exclusive, so the last byte inside the range is what gets checked; hi itself may be
    // one past the end of memory.
    check_guest_address(cfg.nw_left_hud_packet_hi - 1, 1, "widescreen.nw_left_hud_packet_hi (its last byte)");
    // The address checks look at each end alone, so the distance between them needs its own bound.
    if (cfg.nw_left_hud_packet_hi - cfg.nw_left_hud_packet_lo > kGuestRamWindowBytes)
      fail(fmt::format("{}: [widescreen] nw_left_hud_packet range is larger than guest RAM", path));
  }
  cfg.nw_backdrop = get_or(ws, "nw_backdrop", false);
  cfg.clear_reveal = get_or(ws, "clear_reveal", false);
  cfg.nw_flat_backdrop = get_or(ws, "nw_flat_backdrop", false);
  cfg.nw_phase_backdrop = get_or(ws, "nw_phase_backdrop", false);
  cfg.nw_textured_edges = get_or(ws, "nw_textured_edges", false);
  // Read as 64 bits so that the range test sees the full value before it is narrowed. 0, the
  // default, is let through on its own; 1 to 99 and negative values fail.
  const int64_t scale = get_or<int64_t>(ws, "nw_textured_edge_scale", 0);
  if (scale != 0 && (scale < 100 || scale > 400))
    fail(fmt::format("{}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]", path));
  cfg.nw_textured_edge_scale = int32_t(scale);
  cfg.nw_full_mirror = get_or(ws, "nw_full_mirror", false);
  read_signed_x_bounds(ws, path, cfg);
  cfg.offer = get_or(ws, "offer", true);
  cfg.offer_ultrawide = get_or(ws, "offer_ultrawide", false);
  cfg.adaptive_view = get_or(ws, "adaptive_view", false);
}

// The two tables tie each key to its member, so one loop applies the same rules to a whole group.
// A key absent from them leaves the member's existing value in place.
void read_bg2d(const toml::value &bg, GameConfig &cfg) {
  const std::pair<const char *, uint32_t *> addresses[] = {
      {"count_site", &cfg.count_site},
      {"startcol_site", &cfg.startcol_site},
      {"startx_site", &cfg.startx_site},
      {"stream_left_site", &cfg.stream_left_site},
      {"stream_right_site", &cfg.stream_right_site},
      {"bufbase_site", &cfg.bufbase_site},
      {"cap_site", &cfg.cap_site},
      {"layer_base", &cfg.layer_base},
      {"ring_base", &cfg.ring_base},
      {"map_size_addr", &cfg.map_size_addr},
      {"layer_stride_addr", &cfg.layer_stride_addr},
  };
  for (const auto &[key, member] : addresses) {
    const std::string field = fmt::format("widescreen.bg2d.{}", key);
    *member = hex32_or(bg, key, field, *member);
    // The key's ending picks the alignment: "count_site" is an instruction address and must be a
    // multiple of 4, while "ring_base" is checked with an alignment of 1. Values kept from cfg are
    // not checked here.
    if (bg.contains(key)) check_guest_address(*member, std::string_view(key).ends_with("_site") ? 4 : 1, field);
  }
  const std::pair<const char *, uint32_t *> counts[] = {
      {"ring_cols", &cfg.ring_cols},
      {"layer_count", &cfg.layer_count},
      {"layer_struct_stride", &cfg.layer_struct_stride},
      {"packet_cap", &cfg.packet_cap},
  };
  for (const auto &[key, member] : counts) {
    if (!bg.contains(key)) continue;
    const int64_t n = get<int64_t>(bg, key);
    // The upper bound stops silent truncation: 4294967296 would become 0 in the 32-bit member.
    if (n < 1 || n > int64_t(UINT32_MAX))
      fail(fmt::format("widescreen.bg2d.{} must be a positive 32-bit integer", key));
    *member = uint32_t(n);
  }
  // A power of two shares no bit with the number one below it: 64 & 63 is 0, while 48 & 47 is 32
  // and fails. The test sits outside the loop, so it also covers a value kept from cfg.
  if ((cfg.ring_cols & (cfg.ring_cols - 1)) != 0) fail("widescreen.bg2d.ring_cols must be a power of two");
  // Unlike the tabled keys, an absent init_func sets the member to 0 instead of keeping its value.
  cfg.init_func = hex32_or(bg, "init_func", "widescreen.bg2d.init_func", 0);
  if (bg.contains("init_func")) check_guest_address(cfg.init_func, 4, "widescreen.bg2d.init_func");
}

}  // namespace

// Without a [widescreen] table cfg stays untouched. With one, the switches are read even if no key
// is present, and a sub-table that is missing leaves its own members alone.
void read_widescreen_tables(const toml::value &document, const std::string &path, GameConfig &cfg) {
  const toml::value *ws = sub_table(document, "widescreen");
  if (!ws) return;
  read_switches(*ws, path, cfg);
  if (const toml::value *cull = sub_table(*ws, "cull")) read_widescreen_cull(*cull, path, cfg);
  if (const toml::value *bg = sub_table(*ws, "bg2d")) read_bg2d(*bg, cfg);
  if (const toml::value *backdrop = sub_table(*ws, "backdrop")) {
    cfg.backdrop_x_sites = hex32_list(*backdrop, "x_sites", "widescreen.backdrop.x_sites");
    cfg.unsquash_funcs = hex32_list(*backdrop, "unsquash_funcs", "widescreen.backdrop.unsquash_funcs");
    cfg.backdrop_camera_addr =
        hex32_or(*backdrop, "camera_addr", "widescreen.backdrop.camera_addr", cfg.backdrop_camera_addr);
    check_guest_addresses(cfg.backdrop_x_sites, 4, "widescreen.backdrop.x_sites");
    check_guest_addresses(cfg.unsquash_funcs, 4, "widescreen.backdrop.unsquash_funcs");
    // Runs whether or not the key was given, so once the backdrop table exists, the address
    // already held in cfg has to pass as well.
    check_guest_address(cfg.backdrop_camera_addr, 1, "widescreen.backdrop.camera_addr");
  }
  if (const toml::value *dome = sub_table(*ws, "dome")) {
    cfg.dome_call_sites = hex32_list(*dome, "call_sites", "widescreen.dome.call_sites");
    check_guest_addresses(cfg.dome_call_sites, 4, "widescreen.dome.call_sites");
  }
}

}  // namespace MorvathenV4
