/*
 * Shows the launcher before the game and turns the user's choices into an outcome for the caller.
 * The start state is first made into a game-info record, settings, defaults and a disc to mount;
 * then the window runs, the choices are written back, and its result selects play, quit or
 * relaunch. The records hold raw pointers into locals and statics of the function that builds
 * them, so the window has to finish before that function returns. A default outcome means no quit
 * and no new choices, which is also what a skipped launcher or a window that failed to open gives.
 */
#include "frontend/launcher_handoff.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/controller_writeback.h"
#include "config/game_config.h"
#include "config/host_options.h"
#include "config/settings_location.h"
#include "config/user_settings.h"
#include "frontend/host_media.h"
#include "frontend/host_osd.h"
#include "frontend/launcher_codegen_setup.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "frontend/launcher_shortcut_keys.h"
#include "frontend/memcard_loss_notice.h"
#include "lobby/lan/netplay_settings_ops.h"
#include "frontend/psx_launcher_adapter.h"
#include "frontend/psx_launcher_jobs.h"
#include "frontend/read_only_install.h"
#include "launcher/launcher_model.h"
#include "launcher/window/launcher_run_window.h"
#include "util/exe_dir.h"
#include "util/psx_log.h"
#include "frontend/lan/lan_start.h"
#include "lobby/lan/lan_start_wait.h"

namespace {

/* Bounded: a verdict of a large image keeps running off this thread. */
constexpr int kVerdictWaitMs = 10000;

void log_model(const LauncherModel &m) {
  std::printf("[launcher] %s (%s): %d players, profile %s, %d renderers, %d internal resolutions\n", m.game.title,
              m.game.region ? m.game.region : "", m.game.max_players, m.profile ? m.profile->id : "none",
              m.game.renderer_count, m.game.ir_count);
  std::printf("[launcher] disc %s: %s, verdict %d%s (serial %s, region %s)%s%s\n", m.medium_name, m.medium_size_text,
              m.disc_verdict, m.disc_verdict_pending ? " pending" : "", m.disc_serial, m.disc_region,
              m.disc_message[0] ? ": " : "", m.disc_message);
  std::printf("[launcher] BIOS %s: %s%s\n", m.settings.bios_path[0] ? m.settings.bios_path : "(OpenBIOS)",
              m.bios_usable ? "usable" : "not usable", m.bios_message[0] ? (std::string(", ") + m.bios_message).c_str() : "");
  // The used blocks arrive as a bit mask, so the count is its number of set bits: 0x7 prints as 3
  // of 15.
  for (int slot = 0; slot < 2; slot++)
    std::printf("[launcher] memory card %d %s: %s, %d of 15 blocks used\n", slot + 1, m.settings.memcard_path[slot],
                m.memcard_formatted[slot] ? "formatted" : "not formatted",
                __builtin_popcount(launcher_model_memcard_blocks_used(&m, slot)));
  // The mod table and its count hook are both optional, and a negative count prints as 0.
  int features = 0;
  if (m.game.mods && m.game.mods->feature_count) features = m.game.mods->feature_count(m.game.mods->user_data);
  std::printf("[launcher] mods: %d features; setup host %s; Play %s\n", features < 0 ? 0 : features,
              m.game.setup_host ? "present" : "absent", launcher_model_can_launch(&m) ? "allowed" : "not allowed");
}

/* A rebuilt executable replaces this process; comes back only by exiting with 1. */
[[noreturn]] void relaunch(const char *chosen, const std::string &medium) {
  std::printf("morvathen: relaunch after generate/rebuild\n");
  // An empty choice falls back to the disc the launcher was opened with.
  psx_game_codegen_relaunch_or_exit(*chosen ? chosen : medium.c_str());
}

/* The window: the user's choices written back, and on Play returned; false when no window could open. */
bool run_window(const LauncherStartState &st, PelmoraLauncherCSettings *settings, const PelmoraLauncherCGameInfo *gi,
                const std::string &medium, LauncherModel *model, LauncherOutcome *out) {
  char chosen[1024] = "";
  pelmora_launcher_set_preserve_sdl(1); /* the game's window reuses SDL */
  const std::string title = (st.game && !st.game->name.empty() ? st.game->name : "PSX") + " - Launcher";
  const int r = pelmora_launcher_run_window(title.c_str(), settings, gi, model, medium.c_str(), chosen, sizeof chosen);
  // Leaves before anything is logged or saved, so the start-up choices stay as they were.
  if (r == LAUNCHER_RUN_NO_WINDOW) return false;
  // Gives a running disc check up to ten seconds, so that the log and the saved settings can
  // include its verdict. After that the log line shows it as pending.
  launcher_model_wait_verdict(model, kVerdictWaitMs);
  log_model(*model);
  /* The choices are kept however the window ended: Play, Quit, a close or a relaunch. */
  std::string error;
  // Has to come before the relaunch branch, which never returns.
  out->settings_written = psx_launcher_write_back(model, st.settings_path, &error, exe_dir_from_argv(st.argv0));
  if (!out->settings_written) psx_log(PSX_LOG_WARN, "morvathen: launcher settings not saved: %s\n", error.c_str());
  /* The multitap's analog choice belongs to the game's own file. */
  if (st.game && !st.game->config_path.empty() && !g_force_digital_pads &&
      !MorvathenV4::upsert_game_toml_controller_bool(st.game->config_path, "multitap_analog", model->settings.multitap_analog != 0))
    psx_log(PSX_LOG_WARN, "morvathen: %s not updated with the multitap choice\n", st.game->config_path.c_str());
  if (r == LAUNCHER_RUN_RELAUNCH) relaunch(chosen, medium);
  // Any ending other than Play that gets here counts as quit. The function still returns true,
  // because a window did open, and leaves disc and BIOS empty.
  out->quit = r != LAUNCHER_RUN_PLAY;
  if (out->quit) return true;
  host_volume_set(model->settings.volume);  // the game's master volume is the launcher's
  read_only_install_osd(MorvathenV4::locate_user_settings(exe_dir_from_argv(st.argv0)), out->settings_written,
                        model->settings);
  out->disc = chosen;
  out->bios = model->settings.bios_path;
  // The match record is taken from the settings passed to the window, while volume and BIOS come
  // from the model's copy.
  out->netplay = settings->netplay_launch;
  return true;
}

// Builds everything the window reads, in dependency order, and keeps it alive until the window has
// closed. It dereferences the settings without a check, so the caller must rule out null.
LauncherOutcome run_model(const LauncherStartState &st) {
  LauncherOutcome outcome;
  const MorvathenV4::GameConfig *g = st.game;
  g_lnch.argv0 = st.argv0 ? st.argv0 : "";
  ae_zel_set_sidecar_paths(st.argv0);
  launcher_set_exe_dir(exe_dir_from_argv(st.argv0).c_str());
  // The first listed serial is expected, or the game's id when none is listed. Without a game it
  // is empty.
  g_lnch.expected_serial = g ? (g->disc_serials.empty() ? g->id : g->disc_serials.front()) : "";
  g_lnch.has_crc = g && g->has_disc_crc;
  g_lnch.expected_crc = g ? g->disc_crc : 0;
  // A run without a game allows OpenBIOS; otherwise the game's configuration decides.
  s_openbios_allowed = !g || g->runtime.openbios;
  ae_np_lan_set_bios_offer_refresh(ae_np_refresh_bios_offer);
  std::vector<std::string> labels;
  // This list is global and may hold the codes of an earlier launcher run.
  g_lnch.language_codes.clear();
  if (g)
    for (const auto &l : g->runtime.languages) {
      // Code and label are added as a pair, so an index into the labels shown also selects the
      // right code.
      g_lnch.language_codes.push_back(l.code);
      labels.push_back(l.label.empty() ? l.code : l.label);
    }
  std::vector<const char *> language_ptrs;
  // Pointers are taken only after the label vector is full, since growth could move the strings
  // they point to.
  for (const std::string &l : labels) language_ptrs.push_back(l.c_str());
  psx_ir_build_list(st.internal_resolution, st.supersampling, st.reference_lines);

  static PelmoraLauncherCGameInfo gi;  // the host keeps it alive for the whole run
  // The static record is reset on each run because it would otherwise keep pointers into locals of
  // an earlier call.
  gi = PelmoraLauncherCGameInfo{};
  const std::string title = g && !g->name.empty() ? g->name : "", region = g ? g->region : "";
  ae_fill_psx_launcher_game_info(&gi, title.empty() ? nullptr : title.c_str(), region.c_str(), g ? g->players : 1,
                                 g && g->runtime.offer_vulkan, g && g->runtime.lock_mode, 0,
                                 g ? g->runtime.p1_pad_mode : 1, language_ptrs.data(), (int)language_ptrs.size(),
                                 st.netplay_return ? 1 : 0);
  std::string vulkan_why;
  // Vulkan is probed only when the game offers it; on failure the record is amended with the
  // reason.
  if (g && g->runtime.offer_vulkan && !host_vulkan_can_start(vulkan_why)) {
    std::printf("[launcher] Vulkan is offered but cannot start here: %s\n", vulkan_why.c_str());
    ae_psx_launcher_vulkan_unavailable(&gi, vulkan_why);
  }
  std::vector<PelmoraLauncherCDisc> discs;
  std::vector<std::string> disc_paths;
  if (g)
    for (const auto &d : g->discs) disc_paths.push_back(d.string());
  // As with the labels, all paths are in place before their pointers are taken.
  for (size_t i = 0; i < disc_paths.size(); i++) discs.push_back({(int)i + 1, nullptr, disc_paths[i].c_str()});
  gi.discs = discs.data();
  gi.disc_count = (int)discs.size();
  psx_launcher_offer_disc_conversion(&gi, g ? g->disc_data_folder.c_str() : nullptr);
  // Must follow the disc assignment above: a codegen roster of two or more discs replaces this
  // list, and a later assignment would undo that.
  if (g) psx_game_codegen_setup_apply(&gi);  // the game's sources are regenerated only for a game
  psx_launcher_offer_bios_prepare(&gi, exe_dir_from_argv(st.argv0).c_str());

  PelmoraLauncherCSettings settings;
  psx_launcher_settings_from_user(*st.settings, exe_dir_from_argv(st.argv0), &settings);
  if (st.netplay_return) settings.netplay_launch = st.last_match;  // the lobby shown again is of its kind
  if (!g_zel_config_ini_path.empty()) psx_shortcut_keys_read(g_zel_config_ini_path.c_str(), &settings);
  PelmoraLauncherCSettings defaults;
  psx_launcher_defaults_for(settings, exe_dir_from_argv(st.argv0), &defaults);
  gi.defaults = &defaults;
  static std::string save_note;  // read by the window as long as it is open
  const MorvathenV4::SettingsLocation where = MorvathenV4::locate_user_settings(exe_dir_from_argv(st.argv0));
  save_note = st.settings_path.empty() ? "" : memcard_loss_record_take(st.settings_path.parent_path());
  if (!save_note.empty()) std::printf("[launcher] card losses of the last run: %s\n", save_note.c_str());
  // The install note is made only when the located settings file is the one this run uses.
  const std::string install_note = where.file == st.settings_path ? read_only_install_note(where, settings) : "";
  // A space is added only between two non-empty notes: "A" and "B" give "A B", "A" alone stays
  // "A". The pointer is taken afterwards, as appending may move the text.
  save_note += (save_note.empty() || install_note.empty() ? "" : " ") + install_note;
  gi.save_note = save_note.empty() ? nullptr : save_note.c_str();
  /* The disc the program would mount: the command line's, settings.toml's, the remembered one, the roster's. */
  std::string medium = st.disc.string();
  // Each source is tried only while the path is still empty, so a settings entry that is present
  // but blank falls through to the remembered disc.
  if (medium.empty() && st.settings->disc_path.present) medium = st.settings->disc_path.value.string();
  if (medium.empty()) medium = read_cached_path(st.argv0, "disc.cfg").string();
  if (medium.empty() && !disc_paths.empty()) medium = disc_paths.front();
  static LauncherModel model;  // large: kept off the stack
  const bool shown = run_window(st, &settings, &gi, medium, &model, &outcome);
  // The outcome owns its own strings and paths, so the model can be shut down before it is
  // returned.
  launcher_model_shutdown(&model);
  if (!shown) std::printf("morvathen: the launcher window could not open; starting the game\n");
  return outcome;
}

}  // namespace

// The forced case returns the default, which is wanted, before any skip switch is read. A skip
// setting that is present but false does not hide the launcher.
LauncherChoices launcher_choices_resolve(const LaunchOptions &o, const MorvathenV4::UserSettings *s) {
  LauncherChoices c;
  if (o.force_launcher) return c;
  c.wanted = !o.skip_launcher && !psx_host_options()->no_launcher &&
             !(s && s->skip_launcher.present && s->skip_launcher.value);
  return c;
}

// Headless wins even over a forced launcher.
bool launcher_wanted(const LauncherChoices &choices, bool headless) {
  return !headless && choices.wanted;
}

LauncherOutcome launcher_handoff(bool wanted, const LauncherStartState &state) {
  if (!wanted || !state.settings) return {};
  return run_model(state);
}
