/*
 * Builds the start-up values in layers: game configuration, then user settings, then command line,
 * each overwriting what it specifies. The settings step needs the game step first, because it uses
 * the disc roster and offer_vulkan from there. The command-line step also settles the directories
 * and card paths, and startup_locate_cards works from those. LaunchOptions carries the disc and
 * BIOS choice, which the settings fill where the command line left them open.
 */
#include "frontend/startup_values.h"

#include <cstdio>
#include <system_error>

#include "config/game_config.h"
#include "config/settings_location.h"
#include "config/user_settings.h"
#include "frontend/load_accel.h"
#include "frontend/run_renderer.h"
#include "machine/host.h"
#include "media/disc_run.h"
#include "util/exe_dir.h"
#include "util/psx_log.h"

namespace fs = std::filesystem;

namespace {

// Drops folder and extension and upper-cases ASCII letters, so games/disc1.cue and DISC1.bin share
// the key DISC1.
std::string stem_key(const fs::path &p) {
  std::string s = p.stem().string();
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::vector<std::string> roster_texts(const StartupValues &v) {
  std::vector<std::string> texts;
  for (const fs::path &p : v.disc_roster) texts.push_back(p.string());
  return texts;
}

/* [disc] selected picks the roster entry; without it the position of the
   chosen disc in the roster. A --disc or a disc of the same stem stays. */
void choose_roster_disc(const MorvathenV4::UserSettings &s, bool disc_from_cli, LaunchOptions &o, StartupValues &v) {
  const int size = int(v.disc_roster.size());
  if (size == 0) return;
  if (s.selected_disc.present) {
    // Clamps to the 1-based roster: of three discs, 0 picks the first and 5 the third.
    v.disc_index = s.selected_disc.value < 1 ? 1 : s.selected_disc.value > size ? size : s.selected_disc.value;
    const fs::path &pick = v.disc_roster[size_t(v.disc_index - 1)];
    // A matching stem keeps the path already chosen, which may be the same disc in another folder
    // or format. disc_index follows the setting even when the path does not.
    if (!disc_from_cli && size >= 2 && (!o.disc_path || stem_key(*o.disc_path) != stem_key(pick)))
      o.disc_path = normalize_disc_path_for_launch(pick).string();
    return;
  }
  // A missing or unlisted disc counts as the first.
  const int at = o.disc_path ? roster_index_for_disc(roster_texts(v), *o.disc_path) : -1;
  v.disc_index = at >= 0 ? at + 1 : 1;
}

}  // namespace

void startup_configure_game(const MorvathenV4::GameConfig &game) {
  MorvathenV4::NetplayDiscExpect expect;
  expect.require_cue = game.require_cue;
  expect.required_tracks = game.required_tracks;
  expect.check_leadout = game.has_required_leadout_lba;
  expect.required_leadout_lba = game.required_leadout_lba;
  expect.required_disc_fp = game.required_disc_fp;
  disc_run_configure(game.discs, game.disc_serials, game.required_disc_fps, expect);
  if (game.runtime.turbo_audio_sink) {
    g_turbo_audio_sink_config_enabled = g_turbo_audio_sink_enabled = 1;
    std::printf("morvathen: turbo_audio_sink enabled (opt-in)\n");
  }
}

void startup_apply_game(const MorvathenV4::GameConfig &game, StartupValues &v) {
  v.game_id = game.id;
  v.disc_roster = game.discs;
  // Values with a "has" flag are copied when the game names them, so what v held survives
  // otherwise; the others are copied regardless.
  if (game.runtime.has_renderer) v.renderer = game.runtime.renderer;
  v.offer_vulkan = game.runtime.offer_vulkan;
  if (game.runtime.has_window_title) v.window_title = game.runtime.window_title;
  if (game.runtime.has_memcard_dir) v.state_dir = game.runtime.memcard_dir;
  v.bios_hle = game.runtime.bios_hle;
  v.bios_hle_keep_intro = game.runtime.bios_hle_keep_intro;
  v.fast_boot = game.runtime.fast_boot;
  v.entry_pc = game.entry_pc;
}

void startup_apply_settings(const MorvathenV4::UserSettings &s, LaunchOptions &o, StartupValues &v) {
  if (s.renderer.present) {
    v.renderer = s.renderer.value;
    // Uses the offer_vulkan that startup_apply_game stored; a refused request becomes OpenGL, not
    // the game's renderer.
    if (v.renderer == PSX_RENDERER_VULKAN && !v.offer_vulkan) {
      std::printf("morvathen: settings requested Vulkan, but %s\n", kVulkanNotOffered);
      v.renderer = PSX_RENDERER_OPENGL;
    }
  }
  if (s.fast_boot.present) v.fast_boot = s.fast_boot.value;
  if (s.bios_hle.present) v.bios_hle = s.bios_hle.value;
  if (s.bios_path.present && !o.bios_given) {
    o.bios_path = s.bios_path.value.string();
    o.bios_given = true;
  }
  // Taken before the settings can fill disc_path; afterwards a disc from the settings would look
  // like one from the command line.
  const bool disc_from_cli = o.disc_path.has_value();
  if (s.disc_path.present && !disc_from_cli) o.disc_path = normalize_disc_path_for_launch(s.disc_path.value).string();
  choose_roster_disc(s, disc_from_cli, o, v);
  if (s.memcard_dir.present) v.state_dir = s.memcard_dir.value;
  if (s.card1_path.present) v.card1_path = s.card1_path.value;
  if (s.card2_path.present) v.card2_path = s.card2_path.value;
  if (s.enable_card1.present) v.card1_enabled = s.enable_card1.value;
  if (s.enable_card2.present) v.card2_enabled = s.enable_card2.value;
}

bool startup_apply_command_line(const LaunchOptions &o, const fs::path &exe_dir, StartupValues &v) {
  if (o.renderer_request != -1) v.renderer = o.renderer_request;
  if (o.window_title) v.window_title = *o.window_title;
  if (o.memcard_dir) {
    fs::path dir = *o.memcard_dir;
    // Relative to the executable's folder, not the working directory.
    if (dir.is_relative()) dir = exe_dir / dir;
    dir = dir.lexically_normal();
    // Two codes, so the type check cannot overwrite the creation error. A directory that already
    // exists is no error to create_directories.
    std::error_code ec, kind;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, kind)) {
      const std::string why = ec ? ec.message() : std::string("not a directory");
      psx_log(PSX_LOG_ERROR, "morvathen: cannot create --memcard-dir %s: %s\n", dir.string().c_str(), why.c_str());
      return false;
    }
    v.state_dir = dir;
    // Card paths from the settings would otherwise outrank the new directory in
    // startup_locate_cards.
    v.card1_path.clear();
    v.card2_path.clear();
    std::printf("morvathen: CLI writable-state directory = %s\n", dir.string().c_str());
  }
  if (v.state_dir.empty()) v.state_dir = exe_dir;
  v.state_dir = path_from_install(v.state_dir, exe_dir);
  v.card1_path = path_from_install(v.card1_path, exe_dir);
  v.card2_path = path_from_install(v.card2_path, exe_dir);
  return true;
}

void startup_locate_cards(StartupValues &v) {
  fs::path *cards[2] = {&v.card1_path, &v.card2_path};
  for (int slot = 0; slot < 2; slot++) {
    // An empty path stands for the default name in state_dir, card1.mcd or card2.mcd.
    const fs::path card = cards[slot]->empty() ? v.state_dir / ("card" + std::to_string(slot + 1) + ".mcd") : *cards[slot];
    const fs::path kept = MorvathenV4::locate_memory_card(card);
    // An unchanged location is not written back, so a default card's path stays empty.
    if (kept == card) continue;
    *cards[slot] = kept;
    std::printf("morvathen: memory card %d cannot be saved to %s; it is kept in %s\n", slot + 1,
                card.lexically_normal().string().c_str(), kept.string().c_str());
  }
}

fs::path startup_roster_disc(const StartupValues &v) {
  if (v.disc_roster.empty()) return {};
  // disc_index starts at 1 and must lie within the roster, the range choose_roster_disc gives it.
  return v.disc_roster[size_t(v.disc_index - 1)];
}
