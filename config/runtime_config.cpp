/*
 * Turns the parsed TOML document into one RuntimeConfig, with a reader for each table. A record
 * starts from its member defaults, and an absent key leaves its default in place. Keys with a
 * simple type and range are filled by read_plain_rows from the shared settings table; keys with a
 * rule of their own are read by hand beside that call. The has_ flags tell a later layer that a
 * key was given, which the value alone cannot show when it equals the default. A rejected value
 * ends the parse through fail, so no half-filled record is returned.
 */
#include "config/runtime_config.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/config_values.h"
#include "config/game_table_rows.h"
#include "config/setting_names.h"
#include "config/settings_table.h"
#include "util/psx_log.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace {

using toml_read::fail;
using toml_read::get;
using toml_read::sub_table;

bool in_range(int64_t v, int64_t lo, int64_t hi) {
  return v >= lo && v <= hi;
}

// Reads an integer key into `member` after a range test on the 64-bit value.
void ranged_int(const toml::value &t, const char *key, int64_t lo, int64_t hi, const char *message, int &member) {
  // An absent key returns before `member` is touched, so the caller's default stands.
  if (!t.contains(key)) return;
  const int64_t n = get<int64_t>(t, key);
  // The test must come before the narrowing: 4294967297 cast to int would become 1 and slip
  // through a range of 1..2. `message` is a format string whose one placeholder takes the refused
  // number.
  if (!in_range(n, lo, hi)) fail(fmt::format(fmt::runtime(message), n));
  member = int(n);
}

// The keys of [section] whose rule is their row's type and range: a boolean,
// an integer within LO..HI, a text, a hexadecimal word or list.
void read_plain_rows(const toml::value &t, std::string_view section, RuntimeConfig &rc) {
  for (const SettingEntry &e : k_settings_table) {
    std::string_view key;
    if (!setting_in_game_section(e, section, key)) continue;
    const std::string name(key);
    if (!t.contains(name)) continue;
    long long lo = 0, hi = 0;
    // A boolean row that carries a range text is passed over here, as is an integer row whose
    // range is not a plain LO..HI pair; such keys need a reader of their own.
    if (e.type == SETTING_BOOL && !*e.range) {
      // setting_member returns null when the row belongs to another record or its member has
      // another type, so the same table can serve several records and a foreign row is skipped.
      if (bool *member = setting_member<bool>(e.field, rc)) *member = get<bool>(t, name);
    } else if (e.type == SETTING_INT && setting_plain_range(e.range, lo, hi)) {
      // The doubled braces survive this first formatting as a single placeholder, which ranged_int
      // fills later. Section "video", key "k" and range "1..8" give "[video] k out of range
      // (1..8): {}".
      const std::string message = fmt::format("[{}] {} out of range ({}): {{}}", section, name, e.range);
      int value = 0;
      if (int *member = setting_member<int>(e.field, rc)) {
        ranged_int(t, name.c_str(), lo, hi, message.c_str(), *member);
      } else if (uint16_t *narrow = setting_member<uint16_t>(e.field, rc)) {
        // A 16-bit member cannot be bound to ranged_int's int reference, so the number passes
        // through `value`. The key is known to be present, so `value` is set or the parse has
        // failed. The row's range has to lie within 0..65535, or the cast would drop high bits.
        ranged_int(t, name.c_str(), lo, hi, message.c_str(), value);
        *narrow = uint16_t(value);
      }
    }
  }
  read_text_rows(t, section, rc);
  read_hex_rows(t, section, rc);
}

void read_localization(const toml::value &t, RuntimeConfig &rc) {
  read_plain_rows(t, "localization", rc);  // language, then default
  if (!t.contains(game_key("localization.languages")) || !t.at(game_key("localization.languages")).is_array()) return;
  // An entry with no code, or an empty one, is skipped rather than refused. The label falls back
  // to the code, so an entry holding just code "fr" is listed as "fr".
  for (const toml::value &entry : t.at(game_key("localization.languages")).as_array()) {
    if (!entry.contains("code")) continue;  // contains() also demands a table
    RuntimeConfig::LanguageOption option;
    option.code = get<std::string>(entry, "code");
    if (option.code.empty()) continue;
    option.label = entry.contains("label") ? get<std::string>(entry, "label") : option.code;
    rc.languages.push_back(std::move(option));
  }
}

// Checks one route completely before appending it, for both the single-table and the array
// spelling; `context` starts each message so that the user can tell which entry is wrong.
void read_route(const toml::value &t, const std::string &context, RuntimeConfig &rc) {
  if (!t.contains("arm_lba") || !t.contains("lbas")) fail(context + " arm_lba and lbas are required");
  RuntimeConfig::WarmCdRoute route;
  const int64_t arm = get<int64_t>(t, "arm_lba");
  if (!in_range(arm, 0, INT32_MAX)) fail(fmt::format("{} arm_lba out of range: {}", context, arm));
  route.arm_lba = int32_t(arm);
  const toml::array &lbas = toml_read::array_at(t, "lbas");
  // The lower bound also protects the duplicate test below, which calls front() on this list and
  // on those already held.
  if (lbas.empty() || lbas.size() > 64) fail(context + " lbas must contain 1..64 entries");
  for (const toml::value &item : lbas) {
    const int64_t lba = toml_read::item<int64_t>(item, "lbas");
    if (!in_range(lba, 0, INT32_MAX)) fail(fmt::format("{} LBA out of range: {}", context, lba));
    route.lbas.push_back(int32_t(lba));
  }
  // Without this key the route keeps the struct's default of 32.
  if (t.contains("instant_max_per_frame")) {
    const int64_t n = get<int64_t>(t, "instant_max_per_frame");
    if (!in_range(n, 1, 4096)) fail(fmt::format("{} instant_max_per_frame out of range (1..4096): {}", context, n));
    route.instant_max_per_frame = int32_t(n);
  }
  // A route is identified by its arm LBA and first LBA together. With arm 100 and LBAs 200, 201
  // held, arm 100 with 200, 300 is refused, but arm 100 starting at 201 is accepted.
  for (const RuntimeConfig::WarmCdRoute &held : rc.warm_cd_routes)
    if (held.arm_lba == route.arm_lba && held.lbas.front() == route.lbas.front())
      fail(fmt::format("{} duplicates route arm {} / first LBA {}", context, route.arm_lba, route.lbas.front()));
  rc.warm_cd_routes.push_back(std::move(route));
}

void check_persist_dir(const std::string &dir) {
  const char *field = "runtime.overlay_capture_persist_dir";
  if (dir.find('\0') != std::string::npos) fail(fmt::format("{} must not contain a NUL byte", field));
  // A letter and a colon count as a drive even without a slash after them, so "C:dir" is refused
  // along with "C:/dir".
  const bool drive =
      dir.size() >= 2 && dir[1] == ':' && ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z'));
  if (!dir.empty() && (dir[0] == '/' || dir[0] == '\\' || drive))
    fail(fmt::format("{} must be project-relative", field));
  size_t start = 0;
  // Walks the components between separators, taking both slash kinds on every platform. "a/../b"
  // yields "a" and then "..", which fails, while "a..b" is one component and passes. The <= lets
  // an empty path or a trailing slash end in one empty component, which is accepted.
  while (start <= dir.size()) {
    const size_t end = dir.find_first_of("/\\", start);
    const size_t stop = end == std::string::npos ? dir.size() : end;
    if (dir.compare(start, stop - start, "..") == 0 && stop - start == 2)
      fail(fmt::format("{} must stay inside the project", field));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void read_region_floor(const toml::value &v, RuntimeConfig &rc) {
  static const char *kMessage =
      "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix allowed): ";
  uint32_t floor = 0;
  if (v.is_integer()) {
    const int64_t n = v.as_integer();
    // Negative numbers and those wider than 32 bits are refused here, since the cast below would
    // wrap them into values that might pass the later test.
    if (!in_range(n, 0, UINT32_MAX)) fail(fmt::format("{}{}", kMessage, n));
    floor = uint32_t(n);
  } else {
    if (!v.is_string()) toml_read::wrong_type("overlay_region_floor", "an integer or a string", v);
    floor = parse_hex32(v.as_string().str, "runtime.overlay_region_floor");
  }
  // Dropping the top three bits reduces a KSEG0 or KSEG1 address to its physical one: 0x80010000
  // becomes 0x10000, the lowest accepted value, and 0x80800000 becomes 0x800000, just past the
  // top.
  const uint32_t phys = floor & 0x1FFFFFFFu;
  if (phys < 0x10000u || phys > 0x7FFFFFu) fail(fmt::format("{}0x{:08X}", kMessage, floor));
  // The value is kept as written, prefix included; the masked form serves the range test alone, so
  // a user of this member must mask it before comparing physical addresses.
  rc.overlay_region_floor = floor;
  rc.has_overlay_region_floor = true;
}

void read_runtime(const toml::value &t, RuntimeConfig &rc, const std::filesystem::path &root) {
  read_plain_rows(t, "runtime", rc);
  // Presence is taken from the key itself, so a port or title equal to the default still counts as
  // given.
  rc.has_debug_port = t.contains(game_key("runtime.debug_port"));
  rc.has_window_title = t.contains(game_key("runtime.window_title"));
  if (t.contains(game_key("runtime.controller"))) {
    // Lower-casing first makes "DualShock" acceptable and means that the record holds one of the
    // two lower-case words.
    const std::string kind = ascii_lower(get<std::string>(t, game_key("runtime.controller")));
    if (kind != "digital" && kind != "dualshock")
      fail(fmt::format("[runtime] controller must be 'digital' or 'dualshock', got '{}'", kind));
    rc.controller_kind = kind;
    rc.has_controller_kind = true;
  }
  if (t.contains(game_key("runtime.memcard_dir"))) {
    rc.memcard_dir = host_resolve(root, get<std::string>(t, game_key("runtime.memcard_dir")));
    rc.has_memcard_dir = true;
  }
  if (t.contains(game_key("runtime.disc_speed"))) {
    rc.disc_speed = get<std::string>(t, game_key("runtime.disc_speed"));
    rc.has_disc_speed = true;
  }
  rc.has_instant_max_per_frame = t.contains(game_key("runtime.instant_max_per_frame"));
  // The single route is read before the array, so an array entry with the same arm and first LBA
  // is the one reported as a duplicate.
  if (const toml::value *route = sub_table(t, game_key("runtime.warm_cd_route"))) {
    psx_log(PSX_LOG_WARN,
            "morvathen: warning: [runtime.warm_cd_route] is deprecated; use [[runtime.warm_cd_routes]]\n");
    read_route(*route, "[runtime.warm_cd_route]", rc);
  }
  if (t.contains(game_key("runtime.warm_cd_routes"))) {
    const toml::value &routes = t.at(game_key("runtime.warm_cd_routes"));
    // An empty array is an error too; a game without warm routes leaves the key out.
    if (!routes.is_array() || routes.as_array().empty() || routes.as_array().size() > 16)
      fail("[[runtime.warm_cd_routes]] must contain 1..16 routes");
    size_t index = 0;
    for (const toml::value &entry : routes.as_array()) {
      if (!entry.is_table()) fail("[[runtime.warm_cd_routes]] entries must be tables");
      // Entries are numbered from zero in messages: the first one is "entry 0".
      read_route(entry, fmt::format("[[runtime.warm_cd_routes]] entry {}", index++), rc);
    }
  }
  if (t.contains(game_key("runtime.overlay_capture_persist_dir"))) {
    rc.overlay_capture_persist_dir = get<std::string>(t, game_key("runtime.overlay_capture_persist_dir"));
    check_persist_dir(rc.overlay_capture_persist_dir);
  }
  if (t.contains(game_key("runtime.turbo_loads"))) {
    rc.turbo_loads = get<bool>(t, game_key("runtime.turbo_loads"));
    rc.has_turbo_loads = true;
  }
  if (t.contains(game_key("runtime.offer_turbo_loads"))) {
    rc.offer_turbo_loads = get<bool>(t, game_key("runtime.offer_turbo_loads"));
    rc.has_offer_turbo_loads = true;
  }
  // These two flags come from the text, not from the key, so an empty command counts as not given.
  // They must follow read_plain_rows, which runs the text rows.
  rc.has_overlay_autocompile_cmd = !rc.overlay_autocompile_cmd.empty();
  rc.has_overlay_autocompile_cmd_tcc = !rc.overlay_autocompile_cmd_tcc.empty();
  if (t.contains(game_key("runtime.overlay_region_floor")))
    read_region_floor(t.at(game_key("runtime.overlay_region_floor")), rc);
}

void read_timing(const toml::value &t, RuntimeConfig &rc) {
  // The table's presence is enough to set this, even if it holds no keys.
  rc.has_timing_tweak = true;
  if (t.contains(game_key("quillet_timing.mode")))
    rc.timing_mode = ascii_lower(get<std::string>(t, game_key("quillet_timing.mode")));
  read_plain_rows(t, "quillet_timing", rc);
}

// A string key that must be one of the table's names.
template <std::size_t N>
void word_code(const toml::value &t, const char *key, const SettingName (&names)[N], const char *message, int &member) {
  if (!t.contains(key)) return;
  const std::string text = get<std::string>(t, key);
  // Names match exactly as spelled in the table, so "Bilinear" is refused where "bilinear" is
  // accepted. `member` changes on a match and not otherwise.
  if (!setting_code_of(names, text, member)) fail(fmt::format(fmt::runtime(message), text));
}

void read_video(const toml::value &t, RuntimeConfig &rc) {
  read_plain_rows(t, "video", rc);
  if (t.contains(game_key("video.internal_resolution"))) {
    const toml::value &v = t.at(game_key("video.internal_resolution"));
    int lines = 0;
    // One flag gathers the ways to fail: text that psx_ir_parse refuses, an integer outside
    // 2..8640 and any other TOML type all end in the same message. An accepted integer is the line
    // count itself, so 1080 is stored as 1080.
    bool ok = false;
    if (v.is_string()) {
      ok = psx_ir_parse(v.as_string().str.c_str(), lines);
    } else if (v.is_integer() && in_range(v.as_integer(), 2, 8640)) {
      lines = int(v.as_integer());
      ok = true;
    }
    if (!ok)
      fail(
          "[video] internal_resolution must be native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or a number of "
          "lines");
    rc.internal_resolution = lines;
  }
  word_code(t, game_key("video.texture_filtering"), k_texture_filter_names,
            "[video] texture_filtering must be \"nearest\" or \"bilinear\": {}", rc.texture_filtering);
  word_code(t, game_key("video.fmv_filter"), k_fmv_filter_names,
            "[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": {}", rc.fmv_filter);
  word_code(t, game_key("video.renderer"), k_renderer_names,
            "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": {}", rc.renderer);
  rc.has_renderer = t.contains(game_key("video.renderer"));
  if (t.contains(game_key("video.pgxp_tolerance")))
    rc.pgxp_tolerance = get<double>(t, game_key("video.pgxp_tolerance"));
  word_code(t, game_key("video.crt_filter"), k_crt_filter_names,
            "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": {}", rc.crt_filter);
  // Out-of-range strengths are pulled to the nearest end instead of refused: 1.5 becomes 1.0.
  if (t.contains(game_key("video.scanline_strength")))
    rc.scanline_strength = std::clamp(get<double>(t, game_key("video.scanline_strength")), 0.0, 1.0);
  // These three have no range test; the cast keeps the low 32 bits, so 0x80010000 is stored as
  // -2147418112 with the same bit pattern.
  for (const auto &[key, member] : {std::pair{game_key("video.fmv_skip_total_table"), &rc.fmv_skip_total_table},
                                    std::pair{game_key("video.fmv_skip_movie_id"), &rc.fmv_skip_movie_id},
                                    std::pair{game_key("video.fmv_skip_end_total"), &rc.fmv_skip_end_total}})
    if (t.contains(key)) *member = int32_t(get<int64_t>(t, key));
  if (t.contains(game_key("video.fmv_skip_no_xa_hold"))) {
    const int32_t hold = int32_t(get<int64_t>(t, game_key("video.fmv_skip_no_xa_hold")));
    if (hold < 4 || hold > 3600) fail("[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks");
    rc.fmv_skip_no_xa_hold = hold;
  }
  word_code(t, game_key("video.vsync"), k_vsync_names,
            "[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\": {}", rc.vsync);
  if (t.contains(game_key("video.frame_interpolation_fps"))) {
    const int32_t fps = int32_t(get<int64_t>(t, game_key("video.frame_interpolation_fps")));
    // Negative rates fall to the same test as 1..89; there is no upper limit here.
    if (fps != 0 && fps < 90) fail("[video] frame_interpolation_fps must be 0 (display) or >= 90");
    rc.frame_interpolation_fps = fps;
  }
  if (t.contains(game_key("video.aspect_ratio"))) {
    const std::string ratio = get<std::string>(t, game_key("video.aspect_ratio"));
    if (!parse_aspect_ratio(ratio, rc.aspect_num, rc.aspect_den))
      fail(
          fmt::format("[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no wider than 32:9 (e.g. "
                      "\"4:3\", \"16:9\"): {}",
                      ratio));
  }
}

void read_audio(const toml::value &t, RuntimeConfig &rc) {
  read_plain_rows(t, "audio", rc);
}

// Gives the pad mode codes of k_pad_mode_names, where digital is 2 and not 0.
int analog_mode(bool analog) {
  return analog ? 1 : 2;
}

void read_controller(const toml::value &t, RuntimeConfig &rc) {
  // Any one of these keys marks the modes as given, even with a default value; dead zone and
  // multitap keys do not, as they have flags of their own.
  for (const char *key :
       {game_key("controller.default_analog"), game_key("controller.p1_analog"), game_key("controller.p2_analog"),
        game_key("controller.default_mode"), game_key("controller.p1_mode"), game_key("controller.p2_mode"),
        game_key("controller.p1_device"), game_key("controller.p2_device"), game_key("controller.lock_mode"),
        game_key("controller.lock_device")})
    if (t.contains(key)) rc.has_controller_modes = true;
  // From here to p2_mode the order is the precedence, since a later assignment wins. With
  // default_analog false and p1_analog true, player 1 gets 1 and player 2 gets 2. Adding
  // default_mode "digital" sets both back to 2, overriding p1_analog, and only a p1_mode or
  // p2_mode key can change that afterwards.
  if (t.contains(game_key("controller.default_analog")))
    rc.p1_pad_mode = rc.p2_pad_mode = analog_mode(get<bool>(t, game_key("controller.default_analog")));
  if (t.contains(game_key("controller.p1_analog")))
    rc.p1_pad_mode = analog_mode(get<bool>(t, game_key("controller.p1_analog")));
  if (t.contains(game_key("controller.p2_analog")))
    rc.p2_pad_mode = analog_mode(get<bool>(t, game_key("controller.p2_analog")));
  if (t.contains(game_key("controller.default_mode")))
    rc.p1_pad_mode = rc.p2_pad_mode = pad_mode_from_string(get<std::string>(t, game_key("controller.default_mode")), 1);
  if (t.contains(game_key("controller.p1_mode")))
    rc.p1_pad_mode = pad_mode_from_string(get<std::string>(t, game_key("controller.p1_mode")), 1);
  if (t.contains(game_key("controller.p2_mode")))
    rc.p2_pad_mode = pad_mode_from_string(get<std::string>(t, game_key("controller.p2_mode")), 1);
  read_plain_rows(t, "controller", rc);
  // The device flags test the text, so they have to follow the row reader, and an empty device
  // name counts as not given.
  rc.has_p1_device = !rc.p1_device.empty();
  rc.has_p2_device = !rc.p2_device.empty();
  rc.has_deadzone = t.contains(game_key("controller.deadzone"));
  if (t.contains(game_key("controller.multitap_port"))) {
    ranged_int(t, game_key("controller.multitap_port"), 1, 2, "[controller] multitap_port must be 1 or 2, got {}",
               rc.multitap_port);
    rc.has_multitap_port = true;
  }
  // Like has_deadzone, these record presence alone; the values are left to read_plain_rows above.
  rc.has_multitap_analog = t.contains(game_key("controller.multitap_analog"));
  rc.has_anti_deadzone = t.contains(game_key("controller.anti_deadzone"));
}

}  // namespace

// A missing table skips its reader and leaves its members at their defaults. Tables are read in
// this fixed order, whatever their order in the document, so with errors in several tables the
// first one here is reported.
RuntimeConfig parse_runtime_block(const toml::value &document, const std::filesystem::path &project_root) {
  RuntimeConfig rc;
  if (const toml::value *t = sub_table(document, "localization")) read_localization(*t, rc);
  if (const toml::value *t = sub_table(document, "runtime")) read_runtime(*t, rc, project_root);
  if (const toml::value *t = sub_table(document, "quillet_timing")) read_timing(*t, rc);
  if (const toml::value *t = sub_table(document, "video")) read_video(*t, rc);
  if (const toml::value *t = sub_table(document, "audio")) read_audio(*t, rc);
  if (const toml::value *t = sub_table(document, "controller")) read_controller(*t, rc);
  return rc;
}

}  // namespace MorvathenV4
