/* The launcher's view model: one plain record of everything the launcher
   screens show and change, with a flat C interface. Reading operations take
   a null model (answering 0, an empty text or a default label); changing
   operations do nothing when the game does not offer the feature; every text
   is cut to its field. Main thread only; disc verdicts are computed by a
   worker of the model and picked up by launcher_model_poll. */
#ifndef MORV_LAUNCHER_LAUNCHER_MODEL_H
#define MORV_LAUNCHER_LAUNCHER_MODEL_H

#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_netplay_ui.h"
#include "launcher/launcher_records.h"
#include "launcher/launcher_settings.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LAUNCHER_VIEW_DASHBOARD = 0,
  LAUNCHER_VIEW_SETTINGS = 1,
  LAUNCHER_VIEW_CONTROLLER = 2,
  LAUNCHER_VIEW_NETPLAY = 3,
  LAUNCHER_VIEW_MODS = 4,
  LAUNCHER_VIEW_ASSIST = 5,
  LAUNCHER_VIEW_CREDITS = 6,
  LAUNCHER_VIEW_LOBBY = 7,
  LAUNCHER_VIEW_NETPLAY_MODE = 8,
  LAUNCHER_VIEW_SIGN_IN = 9,
};
typedef int LauncherView;
typedef int LauncherAction; /* 0 none, 1 play, 2 quit, 3 relaunch */

enum { LAUNCHER_MAX_DISCS = 8 };

typedef struct LauncherPadButton {
  const char *label;
  int index;
} LauncherPadButton;

typedef struct LauncherPadMode {
  int id;
  const char *label;
  int controls;
} LauncherPadMode;

/* A binding table's cells in `columns` columns of `rows` rows, the order
   giving the control of each cell column by column. */
typedef struct LauncherBindLayout {
  const int *order;
  int columns, rows;
} LauncherBindLayout;

typedef struct LauncherSystemProfile {
  const char *id;
  const char *system_name;
  const char *media_noun;
  const LauncherPadButton *pad_buttons;
  int pad_button_count;
  const char *pad_image, *pad_image_analog, *pad_image_digital;
  int max_players;
  int key_slots;
  const LauncherPadMode *pad_modes;
  int pad_mode_count;
  const int *gamepad_bind_order;
  int pak_ports; /* 1: every player has a pak port */
  int save_kind; /* 2 memory cards, 1 save RAM, 0 none */
  int disc_media;
  uint32_t hotkey_mask;
  const char *const *dashboard_panels, *const *settings_panels, *const *controller_panels;
  const char *const *screen_kinds;
  int screen_kind_count;
  const char *const *file_patterns;
  int file_pattern_count;
  const char *picker_filter;
  const char *const *renderer_labels;
  int fixed_sample_rate;
  const char *brand_image, *wordmark_image;
  int ws_cells_offered;
  int pad_bind_editor; /* the binding table edits a gamepad player's pad inputs */
  const LauncherBindLayout *bind_layout;
} LauncherSystemProfile;

/* The profile of a system name (ignoring case), or null for none. */
const LauncherSystemProfile *launcher_profile_by_name(const char *system_name);

typedef struct LauncherVerdictWorker LauncherVerdictWorker;
typedef struct LauncherPrepJob LauncherPrepJob;

typedef struct LauncherModel {
  /* Game description: the host's record with flags as booleans, counts
     clamped and defaults in place (title, media noun, players). */
  PelmoraLauncherCGameInfo game;
  int has_game;
  const LauncherSystemProfile *profile;

  /* Medium. */
  uint8_t medium_selected;
  uint8_t medium_missing; /* the selected medium does not open */
  char medium_path[512];
  char medium_name[128];
  char medium_size_text[48];
  char medium_sha1_hex[41];
  uint8_t medium_crc_ok, medium_sha256_ok, medium_sha1_ok;
  const PelmoraLauncherCDisc *disc_roster;
  int disc_count;
  int disc_selected;
  char disc_path[LAUNCHER_MAX_DISCS][512];
  char disc_label_text[LAUNCHER_MAX_DISCS][32];
  /* Whether each slot's file opens, taken when a path changes (not per frame). */
  uint8_t disc_located[LAUNCHER_MAX_DISCS];

  /* Disc verdict; `disc_verdict_pending` while the worker judges the medium. */
  char disc_serial[16];
  char disc_region[8];
  uint8_t disc_header_ok;
  int disc_verdict;
  int disc_track_count;
  int disc_netplay_ok;
  char disc_toc_fingerprint[65];
  char disc_message[160];
  uint8_t disc_verdict_pending;
  uint64_t disc_verdict_generation;

  /* BIOS state (the path itself is settings.bios_path). */
  uint8_t bios_usable, bios_warning, bios_needs_regen, bios_not_required;
  char bios_message[256];
  uint8_t bios_rejected, bios_switch_confirm;
  char bios_pending_path[512];
  uint8_t bios_switch_pending;
  char bios_previous_path[512];
  uint8_t bios_regen_requested, bios_play_prompt;

  /* Settings and defaults. */
  PelmoraLauncherCSettings settings;
  PelmoraLauncherCSettings defaults;
  int has_defaults;

  /* Shell state. */
  LauncherView view;
  LauncherAction action;
  int current_player;
  int restore_defaults_confirm;
  int skip_launcher_confirm;
  int saved_on_close;

  /* Setup. */
  int setup_wizard_open;
  int setup_wizard_step;
  int toolchain_ready;
  int toolchain_update_offered;
  uint8_t toolchain_auto_download, toolchain_update_skipped;
  char toolchain_current[64], toolchain_latest[64];
  char toolchain_zip_path[512]; /* an archive picked for an offline install */
  int job_running;
  float job_fraction;
  char job_status[256];
  char job_error[256];
  int sources_ready;
  char rebuilt_exe_path[1024];
  float job_pulse;     /* 0..1 phase of an indeterminate bar */
  char job_title[128]; /* the progress dialog's title; empty for prepare and rebuild */
  uint8_t pgo_confirm, fmv_timing_confirm;

  /* Mod pages: the host's operation table (null: no Mods view), the selected
     package and feature (provider indexes), the shared search text, the
     last message of a mod operation and which page shows (1 packages). */
  PelmoraLauncherCModProvider *mod_provider;
  int mod_selected;
  int mod_feature_selected;
  char mod_search[96];
  char mod_message[256];
  int mods_show_packages;
  /* An archive that would replace a shipped package, waiting for Install or
     Cancel (empty: none), and the question asked. */
  char mod_install_pending[4096];
  char mod_install_question[384];

  /* Game password ("1234-5678-1234" from a save record) and ROM patch. */
  char password_text[128];
  char rom_patch_cache_path[512];
  char rom_patch_sha1_hex[41]; /* the patched ROM's */
  char rom_patch_message[256];

  /* Netplay pages. */
  int netplay_pages_active;
  int lobby_return;
  int netplay_room_size;
  LauncherNetplayUi np; /* the netplay screens' state */

  /* Memory cards: bit i of the mask is directory block i + 1 in use; the
     flags say the host described the file, found it a formatted card, and
     that the launcher has just created it. */
  uint16_t memcard_used_mask[2];
  uint8_t memcard_inspected[2], memcard_formatted[2], memcard_created[2];

  /* Transfer Pak ports: the host inspector's record and its verdict. The
     record holds the cartridge's title (bytes 0..63) and id (64..79) as
     zero-terminated texts and its colour (byte 80: 1 red, 2 blue, 3 yellow,
     4 green, anything else none). */
  uint8_t tpak_info[4][152];
  uint8_t tpak_info_ok[4];

  /* Host shortcuts' default chords. */
  int shortcut_default_keys[LAUNCHER_MAX_SHORTCUTS];
  int shortcut_default_pads[LAUNCHER_MAX_SHORTCUTS];

  /* Binding labels. */
  char key_label[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_CONTROLS][32];
  char key2_label[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_CONTROLS][32];
  char pad_label[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_CONTROLS][32];
  char hotkey_capture_label[18][32]; /* each hotkey's chord, empty when unbound */

  /* Controller page: each player's gamepad (instance id, display name) and
     the capture of a control's binding (key slot 0 primary, 1 alternative);
     `capture_wait_release` holds a capture until no key is down; the
     "Auto Map All" walk goes through the profile's bind order by `map_step`. */
  int pad_instance_id[LAUNCHER_MAX_PLAYERS];
  char pad_name[LAUNCHER_MAX_PLAYERS][64];
  /* Light gun (hosts that offer one): the mouse aims and fires it; a
     crosshair replaces the OS cursor. */
  uint8_t zapper_mouse, zapper_crosshair;
  uint8_t capturing, capture_slot, capture_wait_release, map_all;
  uint8_t capture_from_pad; /* the capture takes a gamepad input, not a key */
  uint8_t capture_assist;   /* the capture is of host shortcut `capture_index`'s chord */
  int capture_index, map_step;
  /* A hotkey chord (0..17) being captured; `capture_wait_release` holds it too. */
  uint8_t hk_capturing;
  int hk_index;
  /* The 3D-camera actions' keys (NES bindings file) and the capture of one. */
  char camera_key_label[12][32];
  uint8_t camera_capturing;
  int camera_index;

  LauncherVerdictWorker *worker; /* owned; released by launcher_model_shutdown */
  LauncherPrepJob *prep;         /* the setup job's record; its thread is joined by launcher_model_shutdown */
} LauncherModel;

/* Core. init zeroes the whole model: a model built before is shut down first. */
void launcher_model_init(LauncherModel *model, const PelmoraLauncherCSettings *settings,
                         const PelmoraLauncherCGameInfo *game_info, const char *rom_path);
/* Stops the verdict worker; the model may be initialised again afterwards. */
void launcher_model_shutdown(LauncherModel *model);
void launcher_model_commit(LauncherModel *model, PelmoraLauncherCSettings *dst);
void launcher_model_set_view(LauncherModel *model, LauncherView view);
/* "<player>'s Lobby", the lobby name offered until one is typed. */
void launcher_model_default_lobby_name(const char *player, char *out, size_t size);
void launcher_model_open_config(LauncherModel *model, int player);
int launcher_model_can_restore_defaults(const LauncherModel *model);
void launcher_model_request_restore_defaults(LauncherModel *model);
void launcher_model_restore_defaults(LauncherModel *model);
void launcher_model_cancel_restore_defaults(LauncherModel *model);
void launcher_model_cycle_language(LauncherModel *model);
const char *launcher_model_language_label(const LauncherModel *model);
/* Once per frame: takes a finished disc verdict. Never blocks. */
void launcher_model_poll(LauncherModel *model);
/* Waits up to `timeout_ms` for a pending verdict (1 when none is pending). */
int launcher_model_wait_verdict(LauncherModel *model, int timeout_ms);

/* Medium and disc set. */
void launcher_model_set_rom(LauncherModel *model, const char *path);
/* A medium is selected, its path set and its file read. */
int launcher_model_medium_loaded(const LauncherModel *model);
void launcher_model_select_disc(LauncherModel *model, int index);
void launcher_model_set_disc_path(LauncherModel *model, int index, const char *path);
int launcher_model_autofill_sibling_discs(LauncherModel *model);
int launcher_model_disc_count(const LauncherModel *model);
int launcher_model_disc_selected(const LauncherModel *model);
int launcher_model_disc_number(const LauncherModel *model, int index);
const char *launcher_model_disc_label(LauncherModel *model, int index);
const char *launcher_model_disc_path(const LauncherModel *model, int index);
const char *launcher_model_disc_suggested_name(const LauncherModel *model, int index);
int launcher_model_disc_ready(const LauncherModel *model, int index);
int launcher_model_discs_ready_count(const LauncherModel *model);
const char *launcher_model_rom_path(const LauncherModel *model);
const char *launcher_model_effective_rom_path(const LauncherModel *model);
int launcher_model_rom_verified(const LauncherModel *model);

/* BIOS choice. */
void launcher_model_refresh_bios_status(LauncherModel *model);
void launcher_model_set_bios_path(LauncherModel *model, const char *path);
void launcher_model_request_bios_path(LauncherModel *model, const char *path);
void launcher_model_bios_confirm_cancel(LauncherModel *model);
int launcher_model_bios_applies(const LauncherModel *model);
int launcher_model_bios_missing(const LauncherModel *model);
int launcher_model_bios_blocks_play(const LauncherModel *model);
void launcher_model_bios_play_prompt(LauncherModel *model);
void launcher_model_bios_play_use_openbios(LauncherModel *model);
void launcher_model_bios_play_cancel(LauncherModel *model);
int launcher_model_bios_prepare_available(const LauncherModel *model);
const char *launcher_model_bios_prepare_title(const LauncherModel *model);
const char *launcher_model_bios_prepare_note(const LauncherModel *model);
const char *launcher_model_bios_prepare_button(const LauncherModel *model);
int launcher_model_setup_needs_bios_regen(const LauncherModel *model);
const char *launcher_model_setup_bios_regen_blocker(const LauncherModel *model);
int launcher_model_can_start_bios_regen(const LauncherModel *model);
int launcher_model_setup_media_confirm_only(const LauncherModel *model);

/* Gates and setup end. */
int launcher_model_can_launch(const LauncherModel *model);
int launcher_model_can_finish_setup(const LauncherModel *model);
void launcher_model_finish_setup(LauncherModel *model);
int launcher_model_netplay_disc_ok(const LauncherModel *model);

/* Settings the PlayStation host reads back at start-up. */
void launcher_model_set_renderer(LauncherModel *model, int renderer);
void launcher_model_set_internal_resolution(LauncherModel *model, int lines);
void launcher_model_set_memcard_path(LauncherModel *model, int slot, const char *path);

/* Display, renderer and audio choices of the settings page. Label texts of
   numbers live in one static buffer per operation. Renderers: the host's
   labels (with ids, an id for an empty label), else the profile's two, else
   "Software" and "OpenGL"; the note says what the build cannot honour. The
   internal-resolution list is the host's (labels and output lines). */
int launcher_model_renderer_offered(const LauncherModel *model);
int launcher_model_renderer_count(const LauncherModel *model);
const char *launcher_model_renderer_label_at(const LauncherModel *model, int index);
const char *launcher_model_renderer_label(const LauncherModel *model);
const char *launcher_model_renderer_note(const LauncherModel *model);
int launcher_model_internal_resolution_offered(const LauncherModel *model);
int launcher_model_internal_resolution_count(const LauncherModel *model);
const char *launcher_model_internal_resolution_label_at(const LauncherModel *model, int index);
int launcher_model_internal_resolution_value_at(const LauncherModel *model, int index);
/* The entry whose value is the current choice, else -1. */
int launcher_model_internal_resolution_index(const LauncherModel *model);
const char *launcher_model_internal_resolution_label(const LauncherModel *model);
const char *launcher_model_internal_resolution_note(const LauncherModel *model);
/* Set-up: a renderer outside the host's list becomes the first "OpenGL"
   one (without labels: 0 or 1; with ids, the stored id selects it, else the
   first); an internal resolution off the list becomes the list's first. */
void launcher_model_apply_renderer_settings(LauncherModel *model);
void launcher_model_apply_internal_resolution_settings(LauncherModel *model);
/* Window widths 960, 1280, 1600, 1920, 960 (any other: 1280); the label is
   "W × H" with the height of the aspect (4:3, 16:9, 21:9). */
void launcher_model_cycle_window_size(LauncherModel *model);
const char *launcher_model_window_size_label(const LauncherModel *model);
void launcher_model_set_fullscreen(LauncherModel *model, int value);
const char *launcher_model_fullscreen_label(const LauncherModel *model);
void launcher_model_toggle_texture_filter(LauncherModel *model);
const char *launcher_model_texture_filter_label(const LauncherModel *model);
/* Off, 2x, 4x, 8x, Off. */
void launcher_model_cycle_aa(LauncherModel *model);
const char *launcher_model_aa_label(const LauncherModel *model);
/* Nearest, Bilinear, Sharp, Bicubic, Nearest. */
void launcher_model_cycle_fmv_filter(LauncherModel *model);
const char *launcher_model_fmv_filter_label(const LauncherModel *model);
void launcher_model_toggle_perspective_texturing(LauncherModel *model);
/* Flips precise geometry; returns the new value. */
int launcher_model_toggle_geometry_correction(LauncherModel *model);
/* 1 while geometry correction is on but cannot show: at the native internal
   resolution (or, without a resolution list, below 2x supersampling). */
int launcher_model_geometry_correction_inert(const LauncherModel *model);
/* The profile's screen kinds, else Raw, CRT, Composite, Trinitron. */
void launcher_model_cycle_screen_kind(LauncherModel *model);
const char *launcher_model_screen_kind_label(const LauncherModel *model);
/* Switching scanlines on with no strength sets 50 %; strengths 1..100. */
void launcher_model_toggle_scanlines(LauncherModel *model);
void launcher_model_set_scanline_strength_pct(LauncherModel *model, int pct);
int launcher_model_scanline_strength_pct(const LauncherModel *model);
/* 1 on, 2 off, 3 adaptive. */
void launcher_model_set_vsync(LauncherModel *model, int value);
const char *launcher_model_vsync_label(const LauncherModel *model);
void launcher_model_toggle_skip_fmv(LauncherModel *model);
/* Rewind: snapshots kept 50, 100, 150, 200; frames between them 1, 4, 8,
   12, 15 (labels show 50 and 15 for values off the lists). */
void launcher_model_toggle_rewind_enabled(LauncherModel *model);
void launcher_model_cycle_rewind_depth(LauncherModel *model);
const char *launcher_model_rewind_depth_label(const LauncherModel *model);
void launcher_model_cycle_rewind_interval(LauncherModel *model);
const char *launcher_model_rewind_interval_label(const LauncherModel *model);
void launcher_model_toggle_spu_hq(LauncherModel *model);
/* 32000, 44100, 48000, 32040, 32000 Hz. */
void launcher_model_cycle_freq(LauncherModel *model);
const char *launcher_model_freq_label(const LauncherModel *model);
/* The presentation shader or preset file (empty: none); one being set
   also selects the OpenGL presenter (renderer 1, the host's second id). */
void launcher_model_set_shader_path(LauncherModel *model, const char *path);
void launcher_model_clear_shader_path(LauncherModel *model);
/* Volume moved by `delta`, kept within 0..100. */
void launcher_model_volume_delta(LauncherModel *model, int delta);

/* Settings the host keeps by their settings-table key (the record's
   `table`): a key the host did not hand over is not offered and every
   change to it does nothing. Switches flip, choices step to the next word
   (after the last, the first), numbers are kept within their range. */
int launcher_model_table_offered(const LauncherModel *model, const char *key);
int launcher_model_table_value(const LauncherModel *model, const char *key);
void launcher_model_toggle_table(LauncherModel *model, const char *key);
void launcher_model_cycle_table(LauncherModel *model, const char *key);
void launcher_model_set_table(LauncherModel *model, const char *key, int value);
/* A choice's word, a number in decimal; an empty text when not offered. */
const char *launcher_model_table_label(const LauncherModel *model, const char *key);

/* Memory cards (slots 0 and 1): the used-block mask (a fixed preview for a
   host without card support), a new blank card at a path no file has yet,
   formatted on the job worker and put in the slot when the job ends (else
   `job_error` says why and nothing changes), the slot's switch. */
uint16_t launcher_model_memcard_blocks_used(const LauncherModel *model, int slot);
void launcher_model_new_memcard(LauncherModel *model, int slot, const char *path);
void launcher_model_toggle_memcard(LauncherModel *model, int slot);

/* Controller page. Players 0..7 (clamped). Sources: 0 none, 1 keyboard,
   2 gamepad (its instance id, name and GUID kept; cleared for the others). */
void launcher_model_set_source(LauncherModel *model, int player, int source, int instance, const char *name,
                               const char *guid);
const char *launcher_model_player_src_label(const LauncherModel *model, int player);
/* Pad modes: player 1 has its own, players 2 to 8 share one (an index above
   0 is player 2's). With the profile's table only its ids are taken; without
   one a keyboard player takes only 2 (digital), others 1..2. */
void launcher_model_set_pad_mode(LauncherModel *model, int player, int mode);
/* A player's stick dead zone, in percent clamped to 0..100. */
void launcher_model_set_deadzone(LauncherModel *model, int player, int percent);
/* Mouse input (hosts that offer it): sensitivity clamped to 0.01..0.5, the
   axes' inversion flipped, and the control mouse button 0..2 (left, right,
   middle) presses (negative: none). */
void launcher_model_set_mouse_sensitivity(LauncherModel *model, float sensitivity);
void launcher_model_toggle_mouse_invert_x(LauncherModel *model);
void launcher_model_toggle_mouse_invert_y(LauncherModel *model);
void launcher_model_set_mouse_bind(LauncherModel *model, int button, int control);
/* Motion input (hosts that offer it): the gyroscope's gain, clamped to 0.25..4. */
void launcher_model_set_gyro_sensitivity(LauncherModel *model, float sensitivity);
/* The capture of 3D-camera action `key` (0..11, others ignored): every
   other capture ends. */
void launcher_model_begin_camera_capture(LauncherModel *model, int key);
void launcher_model_cancel_camera_capture(LauncherModel *model);
/* The light-gun switches (hosts that offer a light gun), each flip stored
   with the other at once in the binding file. */
void launcher_model_toggle_zapper_mouse(LauncherModel *model);
void launcher_model_toggle_zapper_crosshair(LauncherModel *model);
/* The controls a player binds: the profile's count, at most 24 (12 without one). */
int launcher_model_active_button_count(const LauncherModel *model, int player);
/* A key capture (slot 0 primary, 1 alternative) of the current player's
   control (nothing outside the profile's controls). */
void launcher_model_begin_capture_slot(LauncherModel *model, int control, int slot);
/* A capture of a gamepad input; with an invalid control it turns a running
   capture into one. */
void launcher_model_begin_pad_capture(LauncherModel *model, int control);
void launcher_model_cancel_capture(LauncherModel *model);
/* "Auto Map All" (PlayStation): a capture of each control in the bind order
   (of gamepad inputs for a player whose source is a known gamepad); the
   advance after the last one ends the walk. */
void launcher_model_begin_map_all(LauncherModel *model);
void launcher_model_map_all_advance(LauncherModel *model);

/* Host shortcuts (hosts that keep the bindings in the settings record):
   the capture of shortcut `shortcut`'s keyboard (`pad` 0) or gamepad chord;
   a captured key (SDL scancode, 0 unbinds) or pad chord is stored for the
   running capture of its kind (a host shortcut's chord, else the current
   player's control binding), the capture going on; the default chords of
   every shortcut back. */
void launcher_model_begin_assist_capture(LauncherModel *model, int shortcut, int pad);
void launcher_model_set_captured_key(LauncherModel *model, int key);
void launcher_model_set_captured_pad(LauncherModel *model, int input);
void launcher_model_reset_assist_bindings(LauncherModel *model);

/* Hotkeys 0..17: the display name ("?" outside), and the capture of a
   chord (one capture of any kind runs at a time). */
const char *launcher_hotkey_name(int hotkey);
void launcher_model_begin_hk_capture(LauncherModel *model, int hotkey);
void launcher_model_cancel_hk_capture(LauncherModel *model);

/* Multitap (PlayStation games of more than two players) and the player
   columns it opens. */
int launcher_model_multitap_available(const LauncherModel *model);
int launcher_model_multitap_enabled(const LauncherModel *model);
void launcher_model_toggle_multitap(LauncherModel *model);
int launcher_model_visible_player_count(const LauncherModel *model);
int launcher_model_multitap_analog_available(const LauncherModel *model);
int launcher_model_multitap_analog_enabled(const LauncherModel *model);
void launcher_model_toggle_multitap_analog(LauncherModel *model);
/* Players a netplay room holds (`kind` non-zero: a LAN room), 2 to 8. */
int launcher_model_netplay_room_max_players(const LauncherModel *model, int kind);

/* Accessories the game information offers. */
int launcher_model_virtual_stylus_available(const LauncherModel *model);
int launcher_model_virtual_stylus_enabled(const LauncherModel *model);
void launcher_model_toggle_virtual_stylus(LauncherModel *model);
int launcher_model_pak_ports(const LauncherModel *model);
void launcher_model_set_tpak_rom(LauncherModel *model, int port, const char *path);
void launcher_model_set_tpak_save(LauncherModel *model, int port, const char *path);
void launcher_model_clear_tpak(LauncherModel *model, int port);
int launcher_model_tpak_enabled(const LauncherModel *model, int port);
void launcher_model_toggle_tpak(LauncherModel *model, int port);
void launcher_model_set_audio_device(LauncherModel *model, const char *name);
const char *launcher_model_audio_device_label(const LauncherModel *model);
/* The battery save: an import keeps the old file as "<save>.bak" first; a
   clear removes the save only once that backup is written. */
void launcher_model_import_sram(LauncherModel *model, const char *path);
void launcher_model_clear_sram(LauncherModel *model);
void launcher_model_toggle_msu1(LauncherModel *model);
void launcher_model_set_msu1_dir(LauncherModel *model, const char *dir);
void launcher_model_set_solar_zip(LauncherModel *model, const char *text);
void launcher_model_set_solar_country(LauncherModel *model, const char *text);
void launcher_model_set_solar_source(LauncherModel *model, int value);
void launcher_model_set_solar_manual_step(LauncherModel *model, int step);
void launcher_model_set_solar_full_sun(LauncherModel *model, int value);
void launcher_model_toggle_integer_scale(LauncherModel *model);
void launcher_model_toggle_hdpack(LauncherModel *model);
void launcher_model_set_hdpack_dir(LauncherModel *model, const char *dir);

/* The executable's folder the sidecars are written beside and read from
   (null or empty: the folder of the running executable). */
void launcher_set_exe_dir(const char *dir);
/* That folder (empty when it cannot be told); valid until the thread's next call. */
const char *launcher_exe_dir(void);

/* Game passwords: reload fills `password_text` from the text file's first
   line or the save file's record (empty when there is none or it does not
   check); commit stores a text (save files: twelve digits 1..8, blanks and
   "-" skipped) by writing a new file and renaming it over the old one, then
   reloads; 1 when it was stored. Failures change nothing; a file that cannot
   be written says why in `job_error`, as the field shows the stored text
   again. */
void launcher_model_password_reload(LauncherModel *model);
int launcher_model_password_commit(LauncherModel *model, const char *text);

/* The ROM patch of cartridge profiles: the file (enabled exactly when one
   is set), switched off and cleared, or toggled. Preparing applies it to
   the verified ROM and publishes the result in the cache folder as
   "<rom sha1>-<patch sha1><ext>" (written whole, then renamed); 1 when
   Play may go on, else 0 with `rom_patch_message` saying why. */
void launcher_model_set_rom_patch(LauncherModel *model, const char *path);
void launcher_model_clear_rom_patch(LauncherModel *model);
void launcher_model_toggle_rom_patch(LauncherModel *model);
int launcher_model_prepare_rom_patch(LauncherModel *model);

/* Internal operations shared by the model's parts. */
void lm_persist_setup_sidecars(LauncherModel *model);
/* A verified cartridge ROM into the ROM cache file (commit; not for disc profiles). */
void lm_persist_cart_rom(LauncherModel *model);
int lm_write_sidecar_in_dir(const char *dir, const char *name, const char *text);
int lm_read_whole_file(const char *path, uint8_t **out, size_t *out_size);
/* A slot's card file described by the host (flags and mask cleared first). */
void lm_inspect_memcard(LauncherModel *model, int slot);
void lm_inspect_tpak(LauncherModel *model, int port);
/* 1 when the file opens for reading. */
int lm_file_opens(const char *path);
/* The first line (CR/LF removed, at most 1,023 characters); 1 when not empty. */
int lm_read_first_line(const char *path, char *out, size_t size);
int lm_same_cache_name(const char *a, const char *b);
/* The cached medium named in sidecar `name` (a relative name beside the executable) when it opens. */
int lm_try_cached_rom_name(const char *name, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
