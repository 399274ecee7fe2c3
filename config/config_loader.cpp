/*
 * Turns one game TOML file into a filled GameConfig and gives up with an error at the first value
 * it rejects. load_game_config makes the path absolute, checks that the file exists and hands the
 * parsed document to load, which passes a single GameConfig through one reader per section. The
 * order matters: the project root is found first because relative paths are resolved against it,
 * and the game section comes before the recompiler section because the executable's file name
 * supplies the default output stem. The netplay, video, data_shards and load_accel sections may be
 * absent.
 */
#include <fmt/format.h>

#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>

#include "config/config_values.h"
#include "config/game_config.h"
#include "config/game_config_sections.h"
#include "config/game_layout_check.h"
#include "config/game_table_rows.h"
#include "config/ps1_exe_fit.h"
#include "config/ps1_exe_parser.h"
#include "config/settings_table.h"
#include "util/error.h"
#include "util/psx_log.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace {

using toml_read::fail;
using toml_read::get;
using toml_read::get_or;
using toml_read::hex32;
using toml_read::hex32_list;
using toml_read::sub_table;

// Rounds up to a multiple of 4096: 0x1234 becomes 0x2000, while 0x1000 stays as it is and 0 stays
// 0.
uint32_t page_round(uint32_t size) {
  return (size + 0xFFFu) & ~0xFFFu;
}

// A layout word written in the file wins over the executable's header, and the executable is
// opened only when at least one of the four words is missing. A header that can't be parsed is
// just a warning at first, since entry_pc and stack_base have other fallbacks; it becomes an error
// below if load_address or text_size is still unknown.
void read_layout(const toml::value &game, GameConfig &cfg) {
  const bool all_keys = game.contains(game_key("game.load_address")) && game.contains(game_key("game.entry_pc")) &&
                        game.contains(game_key("game.text_size")) && game.contains(game_key("game.stack_base"));
  std::optional<Morvathen::PS1ExeHeader> header;
  if (!all_keys) {
    std::string problem;
    if (auto exe = Morvathen::PS1ExeParser::parse_file(cfg.exe_path, problem); !exe) {
      psx_log(PSX_LOG_WARN, "morvathen: warning: game.toml: [game] exe %s gives no layout: %s\n", cfg.exe_path.c_str(),
              problem.c_str());
    } else {
      // An image the console could not start gives no layout to detect.
      std::vector<std::string> warnings;  // the console would run those
      // The check reports a fatal misfit by throwing, and the catch raises it again with the
      // executable's path in front so the message names the file at fault. Lesser problems come
      // back in the list and are logged without stopping the load.
      try {
        Morvathen::check_exe_fits_console(exe->header, Morvathen::kRetailRamBytes, warnings);
      } catch (const Error &e) {
        fail(fmt::format("game.toml: [game] exe {}: {}", cfg.exe_path.string(), e.what()));
      }
      for (const std::string &w : warnings)
        psx_log(PSX_LOG_WARN, "morvathen: warning: game.toml: [game] exe %s: %s\n", cfg.exe_path.c_str(), w.c_str());
      header = exe->header;
    }
  }
  // Has to run before the fallbacks below: the entry_pc fallback reads cfg.load_address, which
  // must already hold the file's value or the header's.
  read_hex_rows(game, "game", cfg);  // the layout words given, and disc_crc
  const std::string undetected = " in [game] and could not auto-detect from EXE header";
  if (!game.contains(game_key("game.load_address"))) {
    if (!header) fail("game.toml: missing 'load_address'" + undetected);
    cfg.load_address = header->load_address();
  }
  // With neither a given value nor a header, execution starts at the first loaded address.
  if (!game.contains(game_key("game.entry_pc"))) cfg.entry_pc = header ? header->entry_pc() : cfg.load_address;
  if (!game.contains(game_key("game.text_size"))) {
    if (!header) fail("game.toml: missing 'text_size'" + undetected);
    // Only the header's size is rounded to whole pages; a text_size given in the file isn't
    // rounded here.
    cfg.text_size = page_round(header->text_size());
  }
  // A header stack base of zero counts as not set and gets the same default as a missing header.
  if (!game.contains(game_key("game.stack_base")))
    cfg.stack_base = header && header->stack_base() != 0 ? header->stack_base() : 0x801FFFF0u;
}

// Fills the [game] part and hands back exe_text exactly as written in the file, because the caller
// needs it later for the output stem. When both 'exe' and 'rom' are present, 'exe' wins. exe_path
// must be set before read_layout, which may open that file, and the layout check comes after
// read_layout so that it sees the final words.
void read_game(const toml::value &game, const std::string &path, GameConfig &cfg, std::string &exe_text) {
  toml_read::at(game, game_key("game.name"));  // a game names itself
  read_text_rows(game, "game", cfg);           // name, id, region, disc_sha1, disc_data_folder
  cfg.players = int32_t(toml_read::int_in_range(game, game_key("game.players"), 1, 8, 1, "[game] players"));
  if (game.contains(game_key("game.exe")))
    exe_text = get<std::string>(game, game_key("game.exe"));
  else if (game.contains(game_key("game.rom")))
    exe_text = get<std::string>(game, game_key("game.rom"));
  else
    fail(fmt::format("{}: [game] missing 'exe' or 'rom' field", path));
  cfg.exe_path = host_resolve(cfg.project_root, exe_text);

  read_layout(game, cfg);
  check_game_layout(cfg, game.contains(game_key("game.exe")));

  // The 'discs' list takes precedence over a single 'disc', which is stored as a list of one. With
  // neither key the list stays empty, and that is not an error here.
  if (game.contains(game_key("game.discs"))) {
    for (const toml::value &disc : toml_read::array_at(game, game_key("game.discs")))
      cfg.discs.push_back(host_resolve(cfg.project_root, toml_read::item<std::string>(disc, game_key("game.discs"))));
  } else if (game.contains(game_key("game.disc"))) {
    cfg.discs.push_back(host_resolve(cfg.project_root, get<std::string>(game, game_key("game.disc"))));
  }
  cfg.disc_serials = get_or<std::vector<std::string>>(game, game_key("game.disc_serials"), {});
  // Presence is recorded apart from the value, so a CRC of 0 given in the file can be told from no
  // CRC at all.
  cfg.has_disc_crc = game.contains(game_key("game.disc_crc"));
  cfg.disc_sha1 = ascii_lower(cfg.disc_sha1);
}

// Text values are folded to lower case before they are compared or stored, so "Vertical_Split" is
// accepted and kept as "vertical_split". An empty string means the option is not set and skips its
// check.
void read_netplay(const toml::value &t, GameConfig &cfg) {
  read_text_rows(t, "netplay", cfg);
  cfg.require_cue = get_or(t, game_key("netplay.require_cue"), false);
  cfg.required_tracks =
      int32_t(toml_read::int_in_range(t, game_key("netplay.required_tracks"), 0, 99, 0, "[netplay] required_tracks"));
  // The separate flag is needed because 0 is a legal lead-out value. The upper limit is the last
  // sector of the longest disc: 100 * 60 * 75 = 450000 sectors, numbered 0 to 449999.
  if (t.contains(game_key("netplay.required_leadout_lba"))) {
    // A disc holds at most 100 minutes of 75 sectors a second.
    cfg.required_leadout_lba = uint32_t(toml_read::int_in_range(t, game_key("netplay.required_leadout_lba"), 0, 449999,
                                                                0, "[netplay] required_leadout_lba"));
    cfg.has_required_leadout_lba = true;
  }
  cfg.required_disc_fp = ascii_lower(cfg.required_disc_fp);
  for (const std::string &fp : get_or<std::vector<std::string>>(t, game_key("netplay.required_disc_fps"), {}))
    cfg.required_disc_fps.push_back(ascii_lower(fp));
  cfg.local_viewport = ascii_lower(get_or<std::string>(t, game_key("netplay.local_viewport"), ""));
  if (!cfg.local_viewport.empty() && cfg.local_viewport != "vertical_split")
    fail(fmt::format("[netplay] local_viewport must be \"vertical_split\", got '{}'", cfg.local_viewport));
  cfg.local_viewport_aspect = ascii_lower(get_or<std::string>(t, game_key("netplay.local_viewport_aspect"), ""));
  if (!cfg.local_viewport_aspect.empty()) {
    const std::string &aspect = cfg.local_viewport_aspect;
    if (aspect != "16:9" && aspect != "21:9" && aspect != "adaptive")
      fail(
          fmt::format("[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", or \"adaptive\", got '{}'", aspect));
    // Reached only with a valid aspect, so a misspelt aspect is reported before the missing
    // viewport.
    if (cfg.local_viewport.empty()) fail("[netplay] local_viewport_aspect requires local_viewport");
  }
}

// Expects 'seeds' to be present, which load checks first to give a clearer message. Optional paths
// that are absent stay empty instead of resolving to the project root.
void read_recompiler_settings(const toml::value &rec, const std::string &path, const std::string &exe_text,
                              GameConfig &cfg) {
  cfg.seeds = host_resolve(cfg.project_root, get<std::string>(rec, "seeds"));
  if (rec.contains("bios_thunks"))
    cfg.bios_thunks = host_resolve(cfg.project_root, get<std::string>(rec, "bios_thunks"));
  if (rec.contains("bios_config"))
    cfg.bios_config = host_resolve(cfg.project_root, get<std::string>(rec, "bios_config"));
  cfg.out_dir = host_resolve(cfg.project_root, get_or<std::string>(rec, "out_dir", "generated"));
  cfg.strict = get_or(rec, "strict", true);
  cfg.discovery = get_or<std::string>(rec, "discovery", "whole-image");
  if (cfg.discovery != "whole-image" && cfg.discovery != "reachable")
    fail(fmt::format("{}: [recompiler].discovery must be 'whole-image' or 'reachable'", path));
  // The default stem uses only the last path component, so "bin/GAME.EXE" gives "GAME".
  cfg.out_stem = rec.contains("out_stem") ? get<std::string>(rec, "out_stem")
                                          : derive_out_stem(std::filesystem::path(exe_text).filename().string());

  // These sets live for the whole patch list and catch a second patch with the same id or at the
  // same place.
  std::set<std::string> ids;
  std::set<uint32_t> sites;
  for (const toml::value &entry : toml_read::array_or_empty(rec, "patch")) {
    RecompilerPatch patch;
    patch.id = get<std::string>(entry, "id");
    patch.address = hex32(entry, "address", "recompiler.patch.address");
    patch.expected = hex32(entry, "expected", "recompiler.patch.expected");
    patch.replacement = hex32(entry, "replacement", "recompiler.patch.replacement");
    patch.note = get_or<std::string>(entry, "note", "");
    if (patch.id.empty()) fail("recompiler.patch.id must not be empty");
    if (patch.address % 4 != 0)
      fail(fmt::format("{}: recompiler patch '{}' address 0x{:08X} is not instruction-aligned", path, patch.id,
                       patch.address));
    if (!ids.insert(patch.id).second) fail(fmt::format("{}: duplicate [[recompiler.patch]] id '{}'", path, patch.id));
    // Dropping the top three bits makes the segment aliases equal: 0x80010000 and 0xA0010000 both
    // become 0x00010000, so the second is refused. The stored patch keeps the address as written.
    const uint32_t phys = patch.address & 0x1FFFFFFFu;
    if (!sites.insert(phys).second)
      fail(fmt::format("{}: duplicate [[recompiler.patch]] physical address 0x{:08X} (KUSEG/KSEG aliases are one site)",
                       path, phys));
    cfg.patches.push_back(std::move(patch));
  }
}

void read_recompiler_lists(const toml::value &rec, GameConfig &cfg) {
  cfg.mod_function_entry_funcs = hex32_list(rec, "mod_function_entry_funcs", "recompiler.mod_function_entry_funcs");
  cfg.hot_funcs = hex32_list(rec, "hot_funcs", "recompiler.hot_funcs");
  cfg.load_charge_batch = get_or(rec, "load_charge_batch", false);
  cfg.load_charge_batch_funcs = hex32_list(rec, "load_charge_batch_funcs", "recompiler.load_charge_batch_funcs");
  // Batching switched on without its own list applies to the hot functions, which is why hot_funcs
  // is read earlier. With the switch off, a given list is still stored.
  if (cfg.load_charge_batch && cfg.load_charge_batch_funcs.empty()) cfg.load_charge_batch_funcs = cfg.hot_funcs;
}

// The single-address settings of this section are all or nothing. The required set is counted from
// the settings table, so a new hex row there with a uint32_t member becomes mandatory here too,
// and the error text below must then be extended by hand.
void read_vsync_query(const toml::value &q, const std::string &path, GameConfig &cfg) {
  constexpr std::string_view kSection = "load_accel.vsync_query";
  int words = 0, present = 0;
  for (const SettingEntry &e : k_settings_table) {
    std::string_view name;
    if (e.type != SETTING_HEX || !setting_in_game_section(e, kSection, name)) continue;
    if (!setting_member<uint32_t>(e.field, cfg)) continue;  // the site lists are optional
    ++words;
    present += q.contains(std::string(name)) ? 1 : 0;
  }
  // With no address given the whole section is ignored, event_horizon_any included.
  if (present == 0) return;
  if (present != words)
    fail(
        fmt::format("{}: [load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, and "
                    "timer1_cache_addr must be set together",
                    path));
  read_hex_rows(q, kSection, cfg);
  cfg.event_horizon_any = get_or(q, game_key("load_accel.vsync_query.event_horizon_any"), false);
}

GameConfig load(const std::filesystem::path &abs, const toml::value &doc) {
  const std::string path = abs.string();
  GameConfig cfg;
  cfg.config_path = abs;
  cfg.project_root = find_project_root(abs);

  const toml::value *game = sub_table(doc, "game");
  // [program] is looked at only when there is no [game]; if a file has both, [program] is ignored.
  if (!game) game = sub_table(doc, "program");
  if (!game) fail(fmt::format("{}: missing [game] (or [program]) block", path));
  std::string exe_text;
  read_game(*game, path, cfg, exe_text);

  if (const toml::value *t = sub_table(doc, "netplay")) read_netplay(*t, cfg);

  const toml::value *rec = sub_table(doc, "recompiler");
  if (!rec) fail(fmt::format("{}: missing [recompiler] block", path));
  if (!rec->contains("seeds")) fail(fmt::format("{}: [recompiler] missing 'seeds' field", path));
  read_recompiler_settings(*rec, path, exe_text, cfg);

  if (const toml::value *video = sub_table(doc, "video"))
    cfg.offer_vulkan = get_or(*video, game_key("video.offer_vulkan"), false);
  if (const toml::value *shards = sub_table(doc, "data_shards")) read_hex_rows(*shards, "data_shards", cfg);
  read_recompiler_lists(*rec, cfg);
  if (const toml::value *accel = sub_table(doc, "load_accel"))
    if (const toml::value *q = sub_table(*accel, "vsync_query")) read_vsync_query(*q, path, cfg);

  read_widescreen_tables(doc, path, cfg);
  cfg.runtime = parse_runtime_block(doc, cfg.project_root);
  return cfg;
}

}  // namespace

GameConfig load_game_config(const std::filesystem::path &path) {
  std::error_code ec;
  const std::filesystem::path abs = path.has_root_directory() ? path : std::filesystem::absolute(path, ec);
  // symlink_status doesn't follow links, so a dangling link passes this test and is left for the
  // read to report. A status that can't be obtained is treated like a missing file.
  const std::filesystem::file_type type = std::filesystem::symlink_status(abs, ec).type();
  if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none)
    fail(fmt::format("game config not found: {}", abs.string()));
  return toml_read::read_config_file(abs, [&](const toml::value &doc) { return load(abs, doc); });
}

}  // namespace MorvathenV4
