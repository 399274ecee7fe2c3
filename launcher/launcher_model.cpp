// The model's construction, views, defaults, language choice and hand-back.
#include "launcher/launcher_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/launcher_clamp.h"
#include "launcher/launcher_text.h"
#include "launcher/launcher_verdict_worker.h"
#include "launcher/launcher_worker.h"

namespace {

bool in_list(int v, std::initializer_list<int> list) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Any nonzero value counts as set, negatives included: -1 and 7 both give 1.
int b(int v) {
  return v ? 1 : 0;
}

/* The game description: flags as booleans, counts clamped, defaults filled. */
void describe_game(LauncherModel *m, const PelmoraLauncherCGameInfo *gi) {
  PelmoraLauncherCGameInfo &g = m->game;
  // Without a description has_game stays 0 from the zeroing in launcher_model_init, as do the
  // feature flags, so the model still has a title, two players and a media noun to show.
  if (!gi) {
    g.title = "Unknown Game";
    g.max_players = 2;
    g.media_noun = "ROM";
    return;
  }
  // The copy is shallow: the title, language list, disc table and other pointers still refer to
  // the host's memory, which must outlive the model.
  g = *gi;
  m->has_game = 1;
  if (!g.title) g.title = "Unknown Game";
  if (!g.media_noun) g.media_noun = "ROM";
  // Zero means the host gave no count and becomes 2; other values are clamped, so 12 becomes 8 and
  // -1 becomes 1.
  g.max_players = g.max_players == 0 ? 2 : clampi(g.max_players, 1, 8);
  g.default_pad_mode = clampi(g.default_pad_mode, 0, 2);
  for (int *flag :
       {&g.rom_crc32_known, &g.widescreen_offered, &g.msu1_offered, &g.pad_modes_offered, &g.per_player_pad_modes,
        &g.controller_panel_hidden, &g.window_size_offered, &g.renderer_offered, &g.internal_resolution_offered,
        &g.antialiasing_offered, &g.texture_filter_offered, &g.screen_kind_offered, &g.frame_interpolation_offered,
        &g.spu_hq_offered, &g.skip_fmv_offered, &g.bios_offered, &g.deadzone_step, &g.aspect_row_offered,
        &g.controller_config_offered, &g.mouse_offered, &g.integer_scale_offered, &g.hdpack_offered,
        &g.light_gun_offered, &g.solar_offered, &g.adaptive_view_offered, &g.netplay_available, &g.netplay_return,
        &g.setup_wizard_required, &g.gyro_offered, &g.scaling_filter_offered, &g.affine_filter_offered,
        &g.generate_offered, &g.rebuild_offered, &g.rebuild_after_generate, &g.sources_required, &g.toolchain_offered,
        &g.perspective_offered, &g.rewind_offered, &g.vsync_offered, &g.setup_host, &g.assist_offered,
        &g.bindings_host_managed, &g.identity_offered, &g.shader_offered, &g.fmv_filter_offered,
        &g.rom_patch_offered, &g.virtual_stylus_offered, &g.frame_blend_offered, &g.run_ahead_offered, &g.resume_mode,
        &g.open_launcher_hotkey_offered, &g.scanlines_offered, &g.host_keeps_sidecars})
    *flag = b(*flag);
  /* Netplay pages need both the switch and the table. */
  if (!g.netplay) g.netplay_available = 0;
  g.shortcut_count = clampi(g.shortcut_count, 0, LAUNCHER_MAX_SHORTCUTS);
  // Reads netplay_available after the table check above, so a host without a netplay table ends
  // with no modes.
  g.netplay_mode_count = g.netplay_available && g.netplay_modes ? clampi(g.netplay_mode_count, 0, 16) : 0;
  g.pak_port_count = clampi(g.pak_port_count, 0, 4);
  // A minimum below 1 becomes 2, and the maximum is then raised to at least the minimum: 0 and 1
  // give 2 and 2. The clamp in normalise_settings needs this order of bounds.
  g.fast_forward_min = g.fast_forward_min < 1 ? 2 : g.fast_forward_min;
  g.fast_forward_max = std::max(g.fast_forward_min, g.fast_forward_max);
  // List and count are cleared together, so later code may test the count alone before indexing.
  // The counts below are zeroed for the same reason when their tables are absent.
  if (!g.languages || g.language_count < 1) g.languages = nullptr, g.language_count = 0;
  if (!g.renderer_labels || g.renderer_count < 0) g.renderer_count = 0;
  if (!g.ir_labels || !g.ir_values || g.ir_count < 0) g.ir_count = 0;
  if (!g.aspect_labels || g.aspect_count < 0) g.aspect_count = 0;
  if (!g.layout_labels || g.layout_count < 0) g.layout_count = 0;
  /* The roster: the leading entries with a path, at most 8. */
  int discs = 0;
  // The scan stops at the first entry without a path, so slots "a", "b", empty, "d" give two discs
  // and the fourth is not reached. The limit of 8 also keeps disc_count within the model's
  // per-disc arrays.
  if (g.discs)
    while (discs < g.disc_count && discs < LAUNCHER_MAX_DISCS && g.discs[discs].path && *g.discs[discs].path) discs++;
  m->disc_roster = discs ? g.discs : nullptr;
  m->disc_count = discs;
}

// Values off the lists fall back to 50 snapshots and 15 frames, the same values the labels show
// for them. It takes the settings record rather than the model so that
// launcher_model_restore_defaults can use it too.
void normalise_rewind(PelmoraLauncherCSettings &s) {
  if (!in_list(s.rewind_depth, {50, 100, 150, 200})) s.rewind_depth = 50;
  if (!in_list(s.rewind_interval, {1, 4, 8, 12, 15})) s.rewind_interval = 15;
}

// Runs before a profile is chosen, so it relies on the game description alone; the steps that need
// the profile are in the later normalise functions.
void normalise_settings(LauncherModel *m) {
  PelmoraLauncherCSettings &s = m->settings;
  const PelmoraLauncherCGameInfo &g = m->game;
  normalise_rewind(s);
  // With no modes the limit is still 1, so mode 0 stays valid and any other stored mode returns to
  // 0.
  if (s.netplay_mode < 0 || s.netplay_mode >= std::max(g.netplay_mode_count, 1)) s.netplay_mode = 0;
  if (g.rom_patch_offered) {
    // A patch cannot be enabled without a file; when the game offers no patching, the stored path
    // is dropped as well.
    if (!s.rom_patch_path[0]) s.rom_patch_enabled = 0;
  } else {
    s.rom_patch_enabled = 0;
    s.rom_patch_path[0] = 0;
  }
  // The source and checksums describe an earlier patch result, so they are cleared on each start
  // instead of being carried over from the stored settings.
  s.rom_patch_source[0] = 0;
  s.rom_patch_sha1[0] = 0;
  s.rom_patch_crc32[0] = 0;
  // Without a game description both bounds are 0, and clamping would turn any stored speed into 0.
  if (m->has_game) s.fast_forward_speed = clampi(s.fast_forward_speed, g.fast_forward_min, g.fast_forward_max);
}

// Fills the model's default chords and gives unset shortcuts their default. A chord of 0 counts as
// unset, so a shortcut stored as 0 takes its default again at the next init.
void take_shortcut_chords(LauncherModel *m) {
  const PelmoraLauncherCGameInfo &g = m->game;
  PelmoraLauncherCSettings &s = m->settings;
  if (g.shortcut_default_keys && g.shortcut_default_pads) {
    // Copies the full table length whatever shortcut_count says, so the host's two arrays must
    // hold LAUNCHER_MAX_SHORTCUTS entries each.
    for (int i = 0; i < LAUNCHER_MAX_SHORTCUTS; i++) {
      m->shortcut_default_keys[i] = g.shortcut_default_keys[i];
      m->shortcut_default_pads[i] = g.shortcut_default_pads[i];
    }
    for (int i = 0; i < g.shortcut_count; i++) {
      if (!s.assist_key_chord[i]) s.assist_key_chord[i] = m->shortcut_default_keys[i];
      if (!s.assist_pad_chord[i]) s.assist_pad_chord[i] = m->shortcut_default_pads[i];
    }
  } else {
    // With no default tables, the chords that arrived in the settings serve as the defaults.
    std::memcpy(m->shortcut_default_keys, s.assist_key_chord, sizeof m->shortcut_default_keys);
    std::memcpy(m->shortcut_default_pads, s.assist_pad_chord, sizeof m->shortcut_default_pads);
  }
}

// Picks by system name first. An unmatched name falls to the PlayStation profile when the game
// offers one of the features tested below, and otherwise to the Super Nintendo one.
const LauncherSystemProfile *choose_profile(const LauncherModel *m) {
  if (!m->has_game) return launcher_profile_by_name("SUPER NINTENDO");
  const PelmoraLauncherCGameInfo &g = m->game;
  if (const LauncherSystemProfile *p = launcher_profile_by_name(g.system_name)) return p;
  if (g.pad_modes_offered || g.window_size_offered || g.renderer_offered || g.bios_offered || g.ir_count > 0)
    return launcher_profile_by_name("PLAYSTATION");
  return launcher_profile_by_name("SUPER NINTENDO");
}

void normalise_pad_modes(LauncherModel *m) {
  const PelmoraLauncherCGameInfo &g = m->game;
  PelmoraLauncherCSettings &s = m->settings;
  if (!g.pad_modes_offered) return;
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++) {
    // When players cannot choose for themselves, the host's default replaces whatever was stored
    // for each of them.
    if (!g.per_player_pad_modes) {
      s.pad_mode[p] = g.default_pad_mode;
      continue;
    }
    const LauncherSystemProfile *prof = m->profile;
    if (prof && prof->pad_modes) {
      // A stored mode must be an id from the profile's table, which need not equal its position;
      // an unknown id becomes the first entry's.
      bool known = false;
      for (int i = 0; i < prof->pad_mode_count; i++) known = known || prof->pad_modes[i].id == s.pad_mode[p];
      if (!known) s.pad_mode[p] = prof->pad_modes[0].id;
    } else {
      // Without a table, 0 is treated as unset and becomes 1. The keyboard test comes second so
      // that a keyboard player (source 1) ends on 2, digital, whatever was stored.
      if (s.pad_mode[p] == 0) s.pad_mode[p] = 1;
      if (s.player_source[p] == 1) s.pad_mode[p] = 2;
    }
  }
}

// Needs m->profile set, since the number of screen kinds comes from it. Most settings are touched
// only when the game offers them, which leaves the stored value of an unoffered one alone.
void normalise_display(LauncherModel *m) {
  const PelmoraLauncherCGameInfo &g = m->game;
  PelmoraLauncherCSettings &s = m->settings;
  if (g.aspect_count > 0) {
    s.aspect = clampi(s.aspect, 0, g.aspect_count - 1);
  } else if (g.aspect_flags) {
    const bool wide = g.aspect_flags & 1, ultra = g.aspect_flags & 2;
    // A choice the flags do not allow steps down: ultra-wide (2) with only bit 0 set becomes wide
    // (1), while wide (1) with only bit 1 set becomes 0.
    if (s.aspect < 1) s.aspect = 0;
    else if ((s.aspect == 1 && !wide) || (s.aspect == 2 && !ultra)) s.aspect = wide && s.aspect == 2 ? 1 : 0;
  }
  s.display_layout = g.layout_count > 0 ? clampi(s.display_layout, 0, g.layout_count - 1) : 0;
  if (g.window_size_offered && !in_list(s.window_width, {960, 1280, 1600, 1920})) s.window_width = 960;
  // Zero stands for unset and becomes 1; a stored 9 becomes 4.
  if (g.internal_resolution_offered) s.supersampling = s.supersampling == 0 ? 1 : clampi(s.supersampling, 1, 4);
  launcher_model_apply_internal_resolution_settings(m);
  if (g.screen_kind_offered) {
    // The fallback of 4 matches the built-in kinds Raw, CRT, Composite and Trinitron, used when
    // the profile lists none.
    const int kinds = m->profile && m->profile->screen_kind_count ? m->profile->screen_kind_count : 4;
    s.screen_kind = clampi(s.screen_kind, 0, kinds - 1);
  }
  if (g.texture_filter_offered) s.texture_filter = b(s.texture_filter);
  if (g.fmv_filter_offered && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
  launcher_model_apply_renderer_settings(m);
  if (g.frame_interpolation_offered && !in_list(s.frame_interpolation_fps, {0, 90, 120, 144, 165, 240}))
    s.frame_interpolation_fps = 0;
  if (g.vsync_offered && (s.vsync < 1 || s.vsync > 3)) s.vsync = 1;
  // With no language list the stored index is kept as it is, so it survives a run under a host
  // that offers no languages.
  s.language = g.language_count > 0 ? clampi(s.language, 0, g.language_count - 1) : s.language;
  // Linear filtering and sharp fractional scaling exclude each other, and linear wins when both
  // are stored.
  if (g.scaling_filter_offered && s.linear_filter) s.sharp_fractional = 0;
  if (g.scaling_filter_offered) s.linear_filter = b(s.linear_filter);
  if (g.frame_blend_offered) s.frame_blend = b(s.frame_blend);
  if (g.run_ahead_offered) s.run_ahead = clampi(s.run_ahead, 0, 4);
  s.adaptive_view = g.adaptive_view_offered ? b(s.adaptive_view) : 0;
  for (int &e : s.memcard_enabled) e = e >= 0 ? 1 : 0;
}

void normalise_input(LauncherModel *m) {
  const PelmoraLauncherCGameInfo &g = m->game;
  PelmoraLauncherCSettings &s = m->settings;
  if (g.deadzone_step) {
    // Integer division rounds down to a step of 5, so 13 becomes 10 and 72 is capped at 50. Both
    // entries then take the first one's value.
    const int dz = clampi(s.deadzone_pct[0] / 5 * 5, 0, 50);
    s.deadzone_pct[0] = s.deadzone_pct[1] = dz;
  }
  if (g.mouse_offered) {
    // A sensitivity of zero or less marks mouse settings that were never filled in, so the whole
    // group gets its starting values: player 1 on the keyboard, left button on control 0, right on
    // control 2, middle unbound (-1). The positive sensitivity stored here keeps a later start
    // from overwriting the user's choices once the settings are saved.
    if (s.mouse_sensitivity <= 0.0f) {
      s.player_source[0] = 1;
      s.mouse_source = 1;
      s.mouse_sensitivity = 0.06f;
      s.mouse_invert_x = 0;
      s.mouse_invert_y = 1;
      s.mouse_bind[0] = 0;
      s.mouse_bind[1] = 2;
      s.mouse_bind[2] = -1;
    } else {
      s.mouse_sensitivity = std::clamp(s.mouse_sensitivity, 0.01f, 0.5f);
    }
  }
  // Zero or less means unset and gives a gain of 1; other values are clamped, so 0.1 becomes 0.25.
  if (g.gyro_offered) s.gyro_sensitivity = s.gyro_sensitivity <= 0.0f ? 1.0f : std::clamp(s.gyro_sensitivity, 0.25f, 4.0f);
  if (m->profile && m->profile->ws_cells_offered) s.ws_cells = s.ws_cells == 0 ? 8 : clampi(s.ws_cells, 1, 16);
}

// Gives each binding cell a text before any real binding is known. Player 1 shows the default
// keys; everything else shows as unbound.
void seed_labels(LauncherModel *m) {
  static const char *const kKeys[12] = {"Up", "Down", "Left", "Right", "X", "Z", "S", "A", "D", "C", "Enter", "RShift"};
  // The cap keeps a profile with many buttons inside the label arrays.
  const int controls = m->profile ? std::min(m->profile->pad_button_count, (int)LAUNCHER_MAX_CONTROLS) : 12;
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++)
    for (int c = 0; c < controls; c++) {
      // The key table has 12 names, so player 1's controls from index 12 on show as unbound
      // instead of reading past it.
      safe_copy(m->key_label[p][c], 32, p == 0 && c < 12 ? kKeys[c] : "(unbound)");
      safe_copy(m->key2_label[p][c], 32, "(unbound)");
      safe_copy(m->pad_label[p][c], 32, "(unbound)");
    }
  std::memset(m->hotkey_capture_label, 0, sizeof m->hotkey_capture_label);
}

// Decides whether the wizard opens and at which step. It reads the medium and BIOS state, so it
// must run after launcher_model_set_rom and launcher_model_refresh_bios_status.
void setup_wizard(LauncherModel *m) {
  const PelmoraLauncherCGameInfo &g = m->game;
  if (g.setup_host) {
    // Only disc systems can be held up by a BIOS, and one whose switch is still pending does not
    // count as missing.
    const bool needs_bios = m->profile && m->profile->disc_media && !m->bios_usable && !m->bios_switch_pending;
    m->setup_wizard_open = !launcher_model_medium_loaded(m) || needs_bios || g.setup_wizard_required;
  }
  if (g.toolchain_offered && g.toolchain_ready) {
    m->toolchain_ready = g.toolchain_ready() ? 1 : 0;
    if (!m->toolchain_ready) {
      // An update is asked about only when the toolchain works; a broken one puts the host's
      // repair note in the job status instead.
      if (g.toolchain_repair_note) safe_copy(m->job_status, sizeof m->job_status, g.toolchain_repair_note());
    } else if (g.toolchain_update_available) {
      // Zeroed so that both version texts are valid, empty strings if the host writes nothing.
      char cur[64] = {0}, latest[64] = {0};
      m->toolchain_update_offered = g.toolchain_update_available(cur, 64, latest, 64) ? 1 : 0;
      safe_copy(m->toolchain_current, 64, cur);
      safe_copy(m->toolchain_latest, 64, latest);
    }
  } else {
    // A host without a toolchain counts as ready, so the toolchain step never holds up its setup.
    m->toolchain_ready = 1;
  }
  // Step 0 is the toolchain step, used when the wizard is open and the toolchain is missing or has
  // an update; in every other case the step is 1.
  m->setup_wizard_step = m->setup_wizard_open && (!m->toolchain_ready || m->toolchain_update_offered) ? 0 : 1;
}

}  // namespace

namespace {
/* The medium the host passed (even one that does not open: the user is
   told), else the first cached one that opens. */
std::string restored_medium(const LauncherModel *m, const char *rom_path) {
  if (rom_path && *rom_path) return rom_path;
  const char *first = m->game.rom_cache_name && *m->game.rom_cache_name ? m->game.rom_cache_name : "rom.cfg";
  char out[1024];
  if (lm_try_cached_rom_name(first, out, sizeof out)) return out;
  // Skips the name already tried: if the game's cache name is "disc.cfg", only "rom.cfg" is left
  // to try.
  for (const char *name : {"rom.cfg", "disc.cfg"})
    if (!lm_same_cache_name(first, name) && lm_try_cached_rom_name(name, out, sizeof out)) return out;
  return {};
}
}  // namespace

// The order matters: the description is cleaned before the settings are checked against it, the
// profile is chosen before the pad, display and input steps that read it, and the medium and BIOS
// are known before the setup wizard is decided.
extern "C" void launcher_model_init(LauncherModel *m, const PelmoraLauncherCSettings *settings,
                                    const PelmoraLauncherCGameInfo *gi, const char *rom_path) {
  if (!m) return;
  std::memset(m, 0, sizeof *m);
  describe_game(m, gi);
  m->mod_provider = m->game.mods;
  if (settings) m->settings = *settings;
  normalise_settings(m);
  // The stored disc number counts from 1 and the selection from 0. With three discs, number 5
  // selects index 2 and number 0 selects index 0; -1 means there is no disc set.
  m->disc_selected = m->disc_count > 0 ? clampi(m->settings.disc_number - 1, 0, m->disc_count - 1) : -1;
  take_shortcut_chords(m);
  safe_copy(m->np.direct_host, sizeof m->np.direct_host, "127.0.0.1");
  safe_copy(m->np.direct_port, sizeof m->np.direct_port, "7777");
  safe_copy(m->np.player_name, sizeof m->np.player_name, m->settings.player_name);
  // An empty player name leaves the lobby name empty rather than producing "'s Lobby".
  if (m->settings.player_name[0])
    launcher_model_default_lobby_name(m->settings.player_name, m->np.lobby_name, sizeof m->np.lobby_name);
  // The defaults are copied without being checked, so launcher_model_restore_defaults normalises
  // some of them when it applies them.
  if (m->has_game && m->game.defaults) {
    m->defaults = *m->game.defaults;
    m->has_defaults = 1;
  }
  m->profile = choose_profile(m);
  m->game.max_players = std::min(m->game.max_players, m->profile->max_players);
  // A room needs two players even for a single-player game, so a maximum of 1 still gives a room
  // size of 2.
  m->netplay_room_size = clampi(m->game.max_players < 2 ? 2 : m->game.max_players, 2, 8);
  normalise_pad_modes(m);
  normalise_display(m);
  normalise_input(m);
  for (int i = 0; i < m->disc_count; i++) m->disc_located[i] = (uint8_t)lm_file_opens(launcher_model_disc_path(m, i));
  const std::string medium = restored_medium(m, rom_path);
  launcher_model_set_rom(m, medium.c_str());
  launcher_model_password_reload(m);
  for (int slot = 0; slot < 2; slot++) lm_inspect_memcard(m, slot);
  for (int port = 0; port < 4; port++) lm_inspect_tpak(m, port);
  m->view = LAUNCHER_VIEW_DASHBOARD;
  m->job_fraction = -1.0f;
  m->toolchain_auto_download = 1;
  launcher_model_refresh_bios_status(m);
  // Coming back from a match opens the netplay page at once and tells the host the pages are
  // active, as launcher_model_set_view does on entering them.
  if (m->game.netplay_return && m->game.netplay_available) {
    m->netplay_pages_active = 1;
    if (m->game.netplay_page_active) m->game.netplay_page_active(1);
    m->view = LAUNCHER_VIEW_NETPLAY;
    m->lobby_return = 1;
    /* The record of the match that ended tells which kind of room it was. */
    if (m->settings.netplay_launch.lan) {
      m->np.netplay_mode = 1;
      m->np.lobby_is_lan = 1;
      // The lobby address supplied by the host comes first; the peer recorded at launch is the
      // fallback. Both must be read before the launch record is cleared below.
      safe_copy(m->np.lan_endpoint, sizeof m->np.lan_endpoint,
                m->game.netplay_return_lobby ? m->game.netplay_return_lobby : m->settings.netplay_launch.peer);
    }
  }
  m->settings.netplay_launch = PelmoraLauncherCNetplayLaunch{}; /* an ended match never starts again by itself */
  setup_wizard(m);
  seed_labels(m);
}

// Ends both background jobs and clears their pending flags, since no result will arrive any more.
// The pointers are nulled so that the model keeps no reference to a destroyed job.
extern "C" void launcher_model_shutdown(LauncherModel *m) {
  if (!m) return;
  lvw_destroy(m->worker);
  m->worker = nullptr;
  launcher_prep_destroy(m->prep);
  m->prep = nullptr;
  m->job_running = 0;
  m->disc_verdict_pending = 0;
}

// A null destination skips handing back the settings, but the model is still marked as saved and
// the cartridge ROM is still cached.
extern "C" void launcher_model_commit(LauncherModel *m, PelmoraLauncherCSettings *dst) {
  if (!m) return;
  if (dst) *dst = m->settings;
  m->saved_on_close = 1;
  lm_persist_cart_rom(m);
}

extern "C" void launcher_model_set_view(LauncherModel *m, LauncherView view) {
  if (!m || view < 0 || view > 9) return;
  // The netplay, lobby, netplay mode and sign-in views form one group. The host is told when the
  // group is first entered and when the dashboard is reached; moving to settings or another view
  // in between keeps the pages active.
  const bool netplay_view = view == 3 || view == 7 || view == 8 || view == 9;
  if (netplay_view && m->game.netplay_available && !m->netplay_pages_active) {
    m->netplay_pages_active = 1;
    if (m->game.netplay_page_active) m->game.netplay_page_active(1);
  } else if (view == 0 && m->netplay_pages_active) {
    m->netplay_pages_active = 0;
    if (m->game.netplay_page_active) m->game.netplay_page_active(0);
  }
  // Must run before the view is replaced, as it compares the old view with the new one.
  if (m->view == 3 && view != 3) m->lobby_return = 0;
  m->view = view;
}

// A long name is cut to fit `size`, terminator included: "P1" gives "P1's Lobby". The player text
// must not be null.
extern "C" void launcher_model_default_lobby_name(const char *player, char *out, size_t size) {
  std::snprintf(out, size, "%s's Lobby", player);
}

extern "C" void launcher_model_open_config(LauncherModel *m, int player) {
  if (!m) return;
  m->view = LAUNCHER_VIEW_CONTROLLER;
  m->current_player = clampi(player, 0, 7);
}

extern "C" int launcher_model_can_restore_defaults(const LauncherModel *m) {
  return m && m->has_defaults ? 1 : 0;
}

// First half of a two-step restore: this raises the question, and launcher_model_restore_defaults
// or launcher_model_cancel_restore_defaults lowers it again.
extern "C" void launcher_model_request_restore_defaults(LauncherModel *m) {
  if (m && m->has_defaults) m->restore_defaults_confirm = 1;
}

// Replaces the whole settings record, so every unsaved change in it is lost. Rewind and run-ahead
// are brought into range again because the host's defaults were stored as given: a rewind depth of
// 0 becomes 50.
extern "C" void launcher_model_restore_defaults(LauncherModel *m) {
  if (!m || !m->has_defaults) return;
  m->settings = m->defaults;
  normalise_rewind(m->settings);
  m->settings.run_ahead = clampi(m->settings.run_ahead, 0, 4);
  m->restore_defaults_confirm = 0;
}

extern "C" void launcher_model_cancel_restore_defaults(LauncherModel *m) {
  if (m) m->restore_defaults_confirm = 0;
}

extern "C" void launcher_model_cycle_language(LauncherModel *m) {
  if (!m || m->game.language_count <= 0) return;
  m->settings.language = (m->settings.language + 1) % m->game.language_count;
  // The remainder keeps the sign of a negative index: -5 with three languages gives -4 % 3 = -1,
  // which is set to 0.
  if (m->settings.language < 0) m->settings.language = 0;
}

// Returns the host's own string, not a copy. The index is clamped because the settings can be
// replaced after init, for example by restored defaults.
extern "C" const char *launcher_model_language_label(const LauncherModel *m) {
  if (!m || !m->game.languages || m->game.language_count <= 0) return "";
  const char *entry = m->game.languages[clampi(m->settings.language, 0, m->game.language_count - 1)];
  return entry ? entry : "";
}

extern "C" void launcher_model_set_renderer(LauncherModel *m, int renderer) {
  if (!m || !m->game.renderer_offered || m->game.renderer_count <= 0) return;
  if (renderer < 0 || renderer >= m->game.renderer_count) return;
  m->settings.renderer = renderer;
  // The id is stored along with the index because launcher_model_apply_renderer_settings selects
  // by the stored id when the host has ids; a stale one would bring back the earlier renderer.
  if (m->game.renderer_ids && m->game.renderer_ids[renderer])
    safe_copy(m->settings.renderer_id, sizeof m->settings.renderer_id, m->game.renderer_ids[renderer]);
}

// Takes a number of output lines, not a list index, and ignores a value missing from the host's
// list. No table check is needed here, as describe_game sets ir_count to 0 when either table is
// absent.
extern "C" void launcher_model_set_internal_resolution(LauncherModel *m, int lines) {
  if (!m || !m->game.internal_resolution_offered) return;
  for (int i = 0; i < m->game.ir_count; i++)
    if (m->game.ir_values[i] == lines) {
      m->settings.internal_resolution = lines;
      return;
    }
}
