/* The one record of user choices that crosses between the host and the
   launcher: the host fills it, the launcher edits its own copy and copies it
   back on commit. Plain data; texts are NUL-ended arrays cut to size - 1.
   The cartridge profile alone also keeps part of it in its "config.ini". */
#ifndef MORV_LAUNCHER_LAUNCHER_SETTINGS_H
#define MORV_LAUNCHER_LAUNCHER_SETTINGS_H

#include "lobby/netplay_launch_record.h"
#include "launcher/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { LAUNCHER_MAX_PLAYERS = 8, LAUNCHER_MAX_CONTROLS = 24, LAUNCHER_MAX_SHORTCUTS = 8 };
enum { LAUNCHER_MAX_TABLE_SETTINGS = 24, LAUNCHER_MAX_TABLE_CHOICES = 8 };

/* A setting the host keeps by its settings-table key and the record has no
   field for: a switch (0 or 1), a choice among `choice_count` words (the
   index) or a number within lo..hi. The texts are the host's and outlive
   the launcher run. */
typedef enum { LAUNCHER_TABLE_SWITCH, LAUNCHER_TABLE_CHOICE, LAUNCHER_TABLE_NUMBER } PelmoraLauncherCTableKind;
typedef struct PelmoraLauncherCTableSetting {
  const char *key; /* "video.low_latency_input" */
  PelmoraLauncherCTableKind kind;
  int value;
  int lo, hi;
  const char *choices[LAUNCHER_MAX_TABLE_CHOICES];
  int choice_count;
} PelmoraLauncherCTableSetting;

struct PelmoraLauncherCSettings {
  int output_method; /* 0 "SDL", 1 "SDL-Software", 2 "OpenGL" */
  int window_scale;
  int fullscreen; /* 0 off, 1 borderless, 2 exclusive */
  int ignore_aspect_ratio;
  int linear_filter;
  int widescreen;
  int widescreen_mirror;
  int audio_enabled;
  int audio_frequency;
  int volume;
  int player_source[LAUNCHER_MAX_PLAYERS]; /* 0 none, 1 keyboard, 2 gamepad */
  int deadzone_pct[LAUNCHER_MAX_PLAYERS];
  int skip_launcher;
  int msu1_enabled;
  char msu1_dir[512];
  int pad_mode[LAUNCHER_MAX_PLAYERS]; /* PlayStation: 1 analog, 2 digital */
  int aspect;
  int window_width;
  int renderer; /* PlayStation: 0 software, 1 OpenGL, 2 Vulkan */
  int supersampling;
  int antialiasing;
  int texture_filter;
  int screen_kind;
  int frame_interpolation;
  int frame_interpolation_fps;
  int spu_hq;
  int skip_fmv;
  int turbo_loads;
  int language;
  char bios_path[512]; /* empty: the built-in open BIOS */
  char memcard_path[2][512];
  int memcard_enabled[2]; /* on when greater than 0 */
  char audio_device[128];
  char tpak_rom[4][512];
  char tpak_save[4][512];
  int tpak_enabled[4];
  int mouse_source;
  float mouse_sensitivity;
  int mouse_invert_x;
  int mouse_invert_y;
  int mouse_bind[3];
  int integer_scale;
  int hdpack_enabled;
  char hdpack_dir[512];
  int ws_cells;
  int adaptive_view;
  char player_name[64];
  PelmoraLauncherCNetplayLaunch netplay_launch;
  char pad_guid[LAUNCHER_MAX_PLAYERS][40];
  float gyro_sensitivity;
  int sharp_fractional;
  int affine_filter;
  char solar_zip[16];
  char solar_country[8];
  int solar_source;
  int solar_manual_step;
  int solar_full_sun;
  int display_layout;
  int geometry_correction;
  int perspective_texturing;
  int multitap;
  int multitap_analog;
  int assist_enabled;
  int key_bind[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_CONTROLS];
  int pad_bind[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_CONTROLS];
  int fast_forward_speed;
  int assist_key_chord[LAUNCHER_MAX_SHORTCUTS];
  int assist_pad_chord[LAUNCHER_MAX_SHORTCUTS];
  int rewind_depth;
  int rewind_interval;
  char identity_name[64];
  char shader_path[512];
  int fmv_filter; /* 1 nearest, 2 bilinear, 3 sharp, 4 bicubic */
  int vsync;      /* 1 on, 2 off, 3 adaptive */
  int rom_patch_enabled;
  char rom_patch_path[512];
  char rom_patch_source[512];
  char rom_patch_sha1[41];
  char rom_patch_crc32[9];
  int rewind_enabled;
  int disc_number; /* 1-based; 0 none */
  int virtual_stylus;
  int frame_blend;
  int run_ahead;
  char renderer_id[64];
  int pad_instance[LAUNCHER_MAX_PLAYERS];
  int scanlines;
  int scanline_strength_pct;
  int netplay_mode;
  int internal_resolution; /* lines of the host's table; below 2 native */
  PelmoraLauncherCTableSetting table[LAUNCHER_MAX_TABLE_SETTINGS];
  int table_count;
};

/* 1 when the profile keeps settings in its own "config.ini" (the system name
   "SUPER NINTENDO" in any case). */
int launcher_settings_supported(const PelmoraLauncherCGameInfo *game_info);
/* Reads that config.ini into `settings`; a missing file changes nothing. */
void launcher_settings_load(PelmoraLauncherCSettings *settings, const PelmoraLauncherCGameInfo *game_info);
/* Writes every key whose field differs between `current` and `snapshot`. */
void launcher_settings_save(const PelmoraLauncherCSettings *current, const PelmoraLauncherCSettings *snapshot,
                            const PelmoraLauncherCGameInfo *game_info);

#ifdef __cplusplus
}
#endif

#endif
