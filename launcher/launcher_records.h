/* The records the host front end hands the launcher (the game description
   with the host's callbacks) and the small result records its callbacks fill.
   The host zeroes the game information before filling it: a zero or null
   field means "not offered" or the launcher's default. Texts are NUL-ended
   UTF-8 owned by the host and live for the whole launcher run. */
#ifndef MORV_LAUNCHER_LAUNCHER_RECORDS_H
#define MORV_LAUNCHER_LAUNCHER_RECORDS_H

#include <stdint.h>

#include "mods/mod_launcher_provider.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PelmoraLauncherCSettings PelmoraLauncherCSettings;
typedef struct PelmoraLauncherCNetplayCallbacks PelmoraLauncherCNetplayCallbacks;

/* The progress callback handed to the job callbacks: fraction 0..1, or
   negative for unknown. */
typedef void (*PelmoraLauncherCProgress)(void *user, float fraction, const char *text);

typedef struct PelmoraLauncherCDisc {
  int number; /* below 1: position + 1 */
  const char *label;
  const char *path;
} PelmoraLauncherCDisc;

typedef struct PelmoraLauncherCDiscVerify {
  char serial[16];
  char region[8];
  uint8_t header_ok;
  int verdict; /* 0 not judged, 1 usable, 2 usable with warnings, 3 not usable */
  int track_count;
  int netplay_ok;
  char toc_fingerprint[65];
  char detail[160];
} PelmoraLauncherCDiscVerify;

typedef struct PelmoraLauncherCBiosVerify {
  int usable;
  int warning;
  char message[160];
  int needs_regen;
  int not_required;
} PelmoraLauncherCBiosVerify;

typedef struct PelmoraLauncherCMemcard {
  int formatted;
  int blocks_used;
  uint8_t block_used[15];
} PelmoraLauncherCMemcard;

typedef int (*PelmoraLauncherCJobFn)(const char *input, char *result, int result_size, char *message,
                                     int message_size, PelmoraLauncherCProgress progress, void *progress_user);

typedef struct PelmoraLauncherCGameInfo {
  const char *title;
  const char *region;
  uint32_t rom_crc32;
  int rom_crc32_known;
  const uint8_t (*rom_sha256)[32];
  uint64_t rom_sha256_count;
  const char *const *rom_sha1;
  uint64_t rom_sha1_count;
  int widescreen_offered;
  int max_players;
  int msu1_offered;
  const char *msu1_help;
  const char *msu1_patch_path;
  const char *sram_path;
  const char *system_name;
  const char *system_id;
  const char *config_ini_path;
  const char *keybinds_ini_path;
  int pad_modes_offered;
  int per_player_pad_modes;
  int default_pad_mode;
  int controller_panel_hidden;
  int aspect_flags;
  int window_size_offered;
  int renderer_offered;
  int internal_resolution_offered;
  int antialiasing_offered;
  int texture_filter_offered;
  int screen_kind_offered;
  int frame_interpolation_offered;
  int spu_hq_offered;
  int skip_fmv_offered;
  int reserved_a;
  int bios_offered;
  int deadzone_step;
  const char *media_noun;
  const char *const *languages;
  int language_count;
  int (*disc_verify)(const char *path, PelmoraLauncherCDiscVerify *out);
  int (*memcard_inspect)(const char *path, PelmoraLauncherCMemcard *out);
  const void *reserved_c;
  const char *const *aspect_labels;
  int aspect_count;
  int aspect_row_offered;
  const char *const *audio_devices;
  int audio_device_count;
  const char *const *renderer_labels;
  int renderer_count;
  const char *const *renderer_ids;
  const char *renderer_note;
  int pak_port_count;
  int (*tpak_inspect)(const char *rom, const char *save, uint8_t out[152], int reserved);
  int controller_config_offered;
  int mouse_offered;
  int integer_scale_offered;
  int hdpack_offered;
  const char *password_text_path;
  const char *password_label;
  const char *password_save_path;
  const char *save_row_label;
  int password_save_min_size;
  int password_save_offset;
  int light_gun_offered;
  int solar_offered;
  int adaptive_view_offered;
  int netplay_available;
  const PelmoraLauncherCNetplayCallbacks *netplay;
  int netplay_return;
  const char *netplay_return_lobby;
  int setup_wizard_required;
  int (*bios_verify)(const char *path, PelmoraLauncherCBiosVerify *out);
  int (*prepare_disc)(const char *input, char *result, int result_size, char *message, int message_size);
  const char *setup_action_label;
  const char *setup_action_note;
  const char *rom_cache_name;
  int (*persist_setup)(void *user, const char *medium, const char *bios);
  void *persist_user;
  PelmoraLauncherCModProvider *mods;
  int gyro_offered;
  int scaling_filter_offered;
  int affine_filter_offered;
  const char *const *layout_labels;
  int layout_count;
  int generate_offered;
  const char *generate_label;
  const char *generate_progress_text;
  const char *generate_done_text;
  PelmoraLauncherCJobFn prepare_generate;
  PelmoraLauncherCJobFn rebuild;
  int rebuild_offered;
  int rebuild_after_generate;
  const char *rebuild_progress_text;
  const char *rebuild_done_text;
  PelmoraLauncherCJobFn pgo_optimize;
  const char *pgo_progress_text;
  const char *pgo_done_text;
  PelmoraLauncherCJobFn fmv_timing;
  const char *fmv_timing_progress_text;
  const char *fmv_timing_done_text;
  int sources_required;
  int toolchain_offered;
  int (*toolchain_ready)(void);
  int (*ensure_toolchain)(int argument, const char *archive, char *message, int message_size,
                          PelmoraLauncherCProgress progress, void *progress_user);
  int perspective_offered;
  int rewind_offered;
  int vsync_offered;
  int setup_host;
  int (*toolchain_update_available)(char *installed, int installed_size, char *newest, int newest_size);
  const char *(*toolchain_repair_note)(void);
  const char *aspect_note;
  const char *aspect_warning;
  const PelmoraLauncherCSettings *defaults;
  int assist_offered;
  const char *assist_note;
  const char *credits;
  int bindings_host_managed;
  const char *const *shortcut_labels;
  int shortcut_count;
  int identity_offered;
  const char *identity_default_name;
  int shader_offered;
  int fmv_filter_offered;
  const int *shortcut_default_keys; /* 8 chords */
  const int *shortcut_default_pads; /* 8 chords */
  int fast_forward_min;
  int fast_forward_max;
  int rom_patch_offered;
  const char *rom_patch_label;
  const char *rom_patch_cache_dir;
  const char *rom_patch_expected;
  const PelmoraLauncherCDisc *discs;
  int disc_count;
  const char *icon_path;
  int (*persist_setup_discs)(void *user, const char *const *discs, int count, const char *bios);
  int virtual_stylus_offered;
  int frame_blend_offered;
  int run_ahead_offered;
  int resume_mode;
  int open_launcher_hotkey_offered;
  int scanlines_offered;
  const char *const *netplay_modes;
  int netplay_mode_count;
  const char *const *media_patterns;
  int media_pattern_count;
  const char *media_filter_label;
  const char *required_bios_label;
  const char *const *bios_patterns;
  int bios_pattern_count;
  const char *bios_filter_label;
  int (*bios_verify_ex)(void *user, const char *bios, const char *medium, PelmoraLauncherCBiosVerify *out);
  void *bios_verify_user;
  int host_keeps_sidecars;
  const char *const *ir_labels;
  const int *ir_values; /* output lines; 1 native, -1 match display */
  int ir_count;
  const char *ir_note;
  void (*netplay_page_active)(int active);
  int (*bios_prepare)(const char *bios, char *message, int message_size, PelmoraLauncherCProgress progress,
                      void *progress_user);
  const char *bios_prepare_title;
  const char *bios_prepare_note;
  const char *bios_prepare_button;
  const char *bios_prepare_progress_text;
  const char *bios_prepare_done_text;
  /* Pages the setup wizard links to (null: no link). */
  const char *toolchain_release_url;
  const char *disc_dump_tool_url;
  /* The save file's password record: its 7-letter tag and checksum seed
     (values of the game that writes it). */
  const char *password_record_tag;
  int password_checksum_seed;
  /* The game's cover picture (TGA; a relative path lies under the
     executable's directory); null or empty: "assets/img/boxart.tga". */
  const char *boxart_path;
  /* Where the choices PLAY saves go when that is not beside the program, or
     that they cannot be saved; null: nothing to say. Shown in the footer. */
  const char *save_note;
} PelmoraLauncherCGameInfo;

#ifdef __cplusplus
}
#endif

#endif
